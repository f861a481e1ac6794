#pragma once

#include <QLabel>

namespace morva {

// A label sized to its text that must stay inside its window: where the desktop's font is
// wider than the layout allows, the label's font shrinks until the text fits.
inline void FitLabel(QLabel* label, int maxWidth) {
    label->adjustSize();
    QFont font = label->font();
    while (label->width() > maxWidth && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
        label->adjustSize();
    }
}

} // namespace morva
