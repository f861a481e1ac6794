/*
 * Spares an unchanged menu bar Qt's layout work when it is shown again, and paints it from kept
 * pictures. A showing compares the layout marks in event(); actionEvent() and changeEvent() clear
 * them. A painting looks the bar's present key up in kept_: a hit is drawn as a picture, a miss is
 * drawn by Qt and queues Keep(), which renders the bar once more into a picture for later
 * paintings.
 */
#include "platform/kept_menu_bar.h"

#include <QAction>
#include <QActionEvent>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <utility>

namespace morva {

KeptMenuBar::KeptMenuBar(QWidget* parent) : QMenuBar(parent) {}

bool KeptMenuBar::event(QEvent* event) {
    if (event->type() != QEvent::Show) {
        return QMenuBar::event(event);
    }
    // QMenuBar lays the items out again on Show, so an unchanged bar goes straight to QWidget.
    // Size and ratio are compared here because no handler clears laidOut_ for them.
    if (laidOut_ && size() == laidOutSize_ && devicePixelRatioF() == laidOutRatio_) {
        return QWidget::event(event);
    }
    const bool handled = QMenuBar::event(event);
    MarkLaidOut();
    return handled;
}

void KeptMenuBar::actionEvent(QActionEvent* event) {
    laidOut_ = false;
    QMenuBar::actionEvent(event);
}

void KeptMenuBar::changeEvent(QEvent* event) {
    // These changes can move or resize items. A palette change only recolours them, and the keys
    // carry the palettes.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
        laidOut_ = false;
        break;
    default:
        break;
    }
    QMenuBar::changeEvent(event);
}

KeptMenuBar::Key KeptMenuBar::MakeKey(std::optional<bool> windowActive) const {
    QStyleOption bar;
    bar.initFrom(this);
    if (windowActive) {
        // Overrides the activity initFrom() read from the window, so that a hidden bar can be
        // keyed as it will be shown.
        bar.state.setFlag(QStyle::State_Active, *windowActive);
    }
    Key key{LookKey(*this, bar, {style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this)},
                    QString()),
            {}};
    const QList<QAction*> all = actions();
    key.items.reserve(static_cast<std::size_t>(all.size()));
    for (QAction* action : all) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        key.items.push_back(Item{actionGeometry(action), static_cast<qint64>(option.state),
                                 static_cast<int>(option.menuItemType),
                                 static_cast<int>(option.checkType), option.checked,
                                 option.menuHasCheckableItems, option.text, option.icon.cacheKey(),
                                 option.maxIconWidth, option.reservedShortcutWidth, option.font,
                                 option.palette.cacheKey(), option.menuRect});
    }
    return key;
}

void KeptMenuBar::paintEvent(QPaintEvent* event) {
    // DrawLook() is rendering: Qt's own drawing must reach the picture, with no lookup and no
    // further Keep() queued.
    if (keeping_) {
        QMenuBar::paintEvent(event);
        return;
    }
    if (const KeptPicture* look = kept_.Find(MakeKey())) {
        QPainter painter(this);
        look->Draw(painter);
        return;
    }
    // Drawn straight now, and kept once this painting is over: no frame waits for the keeping.
    QMenuBar::paintEvent(event);
    // keepAsked_ stays set until the queued call runs, so three misses before then lead to one
    // Keep(). The call is dropped if the bar is destroyed first.
    if (!std::exchange(keepAsked_, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                keepAsked_ = false;
                Keep();
            },
            Qt::QueuedConnection);
    }
}

void KeptMenuBar::KeepLooksAhead() {
    if (isVisible()) {
        return;
    }
    // Nothing else in the bar's drawing follows the window's activity.
    Key active = MakeKey(true);
    QImage look = DrawLook();
    // A hidden bar may be laid out by its first drawing: what was drawn is then not the look
    // the key names.
    if (!(MakeKey(true) == active)) {
        return;
    }
    if (palette().isEqual(QPalette::Active, QPalette::Inactive)) {
        kept_.Keep(MakeKey(false), look);
    }
    kept_.Keep(std::move(active), std::move(look));
    // The drawing laid the items out for this size: the first showing need not again.
    MarkLaidOut();
}

void KeptMenuBar::Keep() {
    // The key is made anew, since the bar may have changed between the painting and this queued
    // call.
    Key key = MakeKey();
    if (kept_.Find(key) != nullptr) {
        return;
    }
    kept_.Keep(std::move(key), DrawLook());
}

QImage KeptMenuBar::DrawLook() {
    QImage look = ClearPicture(*this);
    keeping_ = true;
    // Empty flags leave out the window background and child widgets that render() draws by
    // default.
    render(&look, QPoint(), QRegion(), RenderFlags());
    keeping_ = false;
    return look;
}

void KeptMenuBar::MarkLaidOut() {
    laidOut_ = true;
    laidOutSize_ = size();
    laidOutRatio_ = devicePixelRatioF();
}

} // namespace morva
