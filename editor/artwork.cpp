#include "editor/artwork.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <cmath>
#include <utility>

static void InitEditorResources() {
    Q_INIT_RESOURCE(editor);
}

namespace morva {

namespace {

constexpr int kToolSide = 32;

// One renderer per file for the life of the application; it goes with the application.
QSvgRenderer* RendererOf(const QString& file) {
    static QHash<QString, QPointer<QSvgRenderer>> renderers;
    QPointer<QSvgRenderer>& renderer = renderers[file];
    if (renderer.isNull()) {
        InitEditorResources();
        renderer = new QSvgRenderer(file, QCoreApplication::instance());
    }
    return renderer.data();
}

QSize DeviceSize(QSize logical, qreal ratio) {
    return QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                 static_cast<int>(std::lround(logical.height() * ratio)));
}

QPixmap RenderNormal(const QString& file, QSize deviceSize) {
    const QString key =
        QStringLiteral("morva:%1:%2x%3").arg(file).arg(deviceSize.width()).arg(deviceSize.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    pixmap = QPixmap(deviceSize);
    pixmap.fill(Qt::transparent);
    if (QSvgRenderer* renderer = RendererOf(file)) {
        QPainter painter(&pixmap);
        renderer->render(&painter);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// An icon drawn from one SVG file at whatever size and pixel ratio it is asked for.
class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(QString file) : file_(std::move(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pixmap = this->pixmap(DeviceSize(rect.size(), ratio), mode, state);
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pixmap);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // QIcon asks in device pixels and sets the ratio itself; QIconEngine's scaledPixmap
    // comes here with the device size, so it needs no override.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty()) {
            return QPixmap();
        }
        QPixmap normal = RenderNormal(file_, size);
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            return normal;
        }
        // Disabled and selected looks come from the style, as for any other icon.
        QStyleOption option;
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            option.palette = QApplication::palette();
            const QPixmap styled = app->style()->generatedIconPixmap(mode, normal, &option);
            if (!styled.isNull()) {
                return styled;
            }
        }
        return normal;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return WindowIconSizes(); }
    QString key() const override { return QStringLiteral("morva-svg"); }
    QIconEngine* clone() const override { return new SvgIconEngine(file_); }
    bool isNull() override { return file_.isEmpty(); }

private:
    QString file_;
};

QIcon IconOf(const QString& file) {
    return QIcon(new SvgIconEngine(file));
}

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

QString TitleFile(TitlePicture picture) {
    switch (picture) {
    case TitlePicture::New:
        return QStringLiteral(":/editor/title_new.svg");
    case TitlePicture::Edit:
        return QStringLiteral(":/editor/title_edit.svg");
    case TitlePicture::Exit:
        return QStringLiteral(":/editor/title_exit.svg");
    case TitlePicture::Title:
        break;
    }
    return QStringLiteral(":/editor/title.svg");
}

qreal RatioOrOne(qreal ratio) {
    return ratio > 0 ? ratio : 1.0;
}

} // namespace

QIcon ApplicationIcon() {
    return IconOf(QStringLiteral(":/editor/app_icon.svg"));
}

QList<QSize> WindowIconSizes() {
    // At the screen's pixel ratio. X11 hands every size to the window manager, which reads
    // them all again at each showing of a window: 256 pixels down to 16 made it 350 KB, and the
    // switch from the title window to the main window about 1 ms slower.
    return {QSize(16, 16), QSize(32, 32)};
}

QIcon ToolIcon(int index) {
    return IconOf(ToolFile(index));
}

QPixmap ToolPixmap(int index, qreal devicePixelRatio) {
    return ToolIcon(index).pixmap(QSize(kToolSide, kToolSide), RatioOrOne(devicePixelRatio));
}

QCursor ToolCursor(int index, qreal devicePixelRatio) {
    const QPixmap pixmap = ToolPixmap(index, devicePixelRatio);
    // The X11 backend places a picture cursor's hot spot in the picture's own pixels; the
    // others, like QCursor's default, in logical pixels.
    const bool devicePixels = QGuiApplication::platformName() == QLatin1String("xcb");
    const QSize side = devicePixels ? pixmap.size() : pixmap.deviceIndependentSize().toSize();
    return QCursor(pixmap, side.width() / 2, side.height() / 2);
}

QSize TitlePictureSize(TitlePicture picture) {
    return picture == TitlePicture::Title ? QSize(346, 139) : QSize(148, 148);
}

QIcon TitlePictureIcon(TitlePicture picture) {
    return IconOf(TitleFile(picture));
}

QPixmap TitlePixmap(TitlePicture picture, qreal devicePixelRatio) {
    return TitlePictureIcon(picture).pixmap(TitlePictureSize(picture),
                                            RatioOrOne(devicePixelRatio));
}

} // namespace morva
