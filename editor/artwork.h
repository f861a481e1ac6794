#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace morva {

// The editor's own pictures, drawn as SVG and rendered at the screen's pixel ratio.
QIcon ApplicationIcon();
QIcon ToolIcon(int index);
// A 32 x 32 logical-pixel picture of a tool, for the play area's cursor.
QPixmap ToolPixmap(int index, qreal devicePixelRatio);

} // namespace morva
