#pragma once

#include <Qt>

namespace morva {

// A fixed single border: a title bar with a close box and no minimize or maximize button.
// Combine with Qt::Window or Qt::Dialog; the window also takes a fixed size.
inline constexpr Qt::WindowFlags kFixedBorder =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

} // namespace morva
