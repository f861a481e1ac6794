#pragma once

#include <QCursor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

namespace morva {

// The editor's own pictures, drawn as SVG. Each icon renders its file when a size is first
// painted, at that size and at the pixel ratio of the screen it is painted on, and keeps the
// result; each file is read once per process. Nothing is rendered before it is shown, and
// no picture is ever scaled from another picture.

// The window icon, at every size of WindowIconSizes().
QIcon ApplicationIcon();
QList<QSize> WindowIconSizes();

// The four click tools by their index, 0, 2, 3 and 4.
QIcon ToolIcon(int index);
// A tool's 32 x 32 logical-pixel picture, for the play area's cursor.
QPixmap ToolPixmap(int index, qreal devicePixelRatio);
// The play area's cursor for a tool, its hot spot at the picture's centre at any ratio.
QCursor ToolCursor(int index, qreal devicePixelRatio);

// The title window's pictures.
enum class TitlePicture { Title, New, Edit, Exit };
// In logical pixels (at 96 dots per inch): 346 x 139 for the title, 148 x 148 for a button.
QSize TitlePictureSize(TitlePicture picture);
QIcon TitlePictureIcon(TitlePicture picture);
QPixmap TitlePixmap(TitlePicture picture, qreal devicePixelRatio);

} // namespace morva
