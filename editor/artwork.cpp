#include "editor/artwork.h"

#include <QPainter>
#include <QSvgRenderer>

static void InitEditorResources() {
    Q_INIT_RESOURCE(editor);
}

namespace morva {

namespace {

QString ToolFile(int index) {
    switch (index) {
    case 2:
        return QStringLiteral(":/editor/tool_enlarge.svg");
    case 3:
        return QStringLiteral(":/editor/tool_shrink.svg");
    case 4:
        return QStringLiteral(":/editor/tool_size.svg");
    default:
        break;
    }
    return QStringLiteral(":/editor/tool_change_shape.svg");
}

QPixmap Render(const QString& file, int logicalSide, qreal ratio) {
    InitEditorResources();
    const int side = static_cast<int>(logicalSide * ratio + 0.5);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon IconOf(const QString& file) {
    QIcon icon;
    for (int side : {16, 32}) {
        icon.addPixmap(Render(file, side, 1.0));
        icon.addPixmap(Render(file, side, 2.0));
    }
    return icon;
}

} // namespace

QIcon ApplicationIcon() {
    return IconOf(QStringLiteral(":/editor/app_icon.svg"));
}

QIcon ToolIcon(int index) {
    return IconOf(ToolFile(index));
}

QPixmap ToolPixmap(int index, qreal devicePixelRatio) {
    return Render(ToolFile(index), 32, devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

} // namespace morva
