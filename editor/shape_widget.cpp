#include "editor/shape_widget.h"

#include "platform/twips.h"
#include "platform/typed_number.h"
#include "problem/step_record.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace morva {

namespace {

// Far enough outside any play area to look unbounded, near enough for the rasteriser.
constexpr double kFarPixels = 100000.0;

double ClampPixels(double v) {
    return std::clamp(v, -kFarPixels, kFarPixels);
}

} // namespace

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shpMain"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QStringLiteral("プレイエリアの図形"));
    setAccessibleName(DescribeShape(values_));
    if (parent != nullptr) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

void ShapeWidget::Show(const PlainLiveShape& values) {
    values_ = values;
    setAccessibleName(DescribeShape(values_));
    // The widget covers the whole play area and is not opaque: a whole update would have the
    // play area beneath drawn again in full for a figure a fraction of its size. One growing
    // rectangle, not the region of each change: a painting clipped to a region of several
    // rectangles costs more than the pixels it saves.
    asked_ |= shown_ | DrawnPixels();
    update(asked_);
}

QString ShapeKindName(int kind) {
    static const char16_t* const kNames[] = {u"長方形", u"正方形",           u"楕円",
                                             u"円",     u"丸みのある長方形", u"丸みのある正方形"};
    return kind >= kFirstShapeKind && kind <= kLastShapeKind ? QString::fromUtf16(kNames[kind])
                                                             : QStringLiteral("図形");
}

QString DescribeShape(const LiveShape& shape) {
    return ShapeKindName(shape.Shape()) + QStringLiteral("、縦幅") +
           ShortestDecimal(shape.Height()) + QStringLiteral("、横幅") +
           ShortestDecimal(shape.Width()) + QStringLiteral("、左") + ShortestDecimal(shape.Left()) +
           QStringLiteral("、上") + ShortestDecimal(shape.Top());
}

QRectF ShapeWidget::FigureRect() const {
    const double left = TwipsToPixelsF(values_.Left());
    const double top = TwipsToPixelsF(values_.Top());
    const double width = TwipsToPixelsF(values_.Width());
    const double height = TwipsToPixelsF(values_.Height());
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) ||
        !std::isfinite(height) || !(width > 0) || !(height > 0)) {
        return {};
    }
    const double x1 = ClampPixels(left);
    const double y1 = ClampPixels(top);
    const double x2 = ClampPixels(left + width);
    const double y2 = ClampPixels(top + height);
    return QRectF(QPointF(x1, y1), QPointF(x2, y2));
}

QRectF ShapeWidget::DrawnBox() const {
    const QRectF box = FigureRect();
    if (box.isEmpty() || !IsSquareKind(values_.Shape())) {
        return box;
    }
    const double side = std::min(box.width(), box.height());
    const QPointF centre = box.center();
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

QRect ShapeWidget::DrawnPixels() const {
    const QRectF box = DrawnBox();
    if (box.isEmpty()) {
        return {};
    }
    // The outline lies inside the box; a pixel more on each side for the antialiasing.
    return box.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    shown_ = DrawnPixels();
    asked_ = QRect();
    const QRectF box = DrawnBox();
    if (box.isEmpty()) {
        return;
    }
    const auto kind = static_cast<ShapeKind>(values_.Shape());
    // A one-pixel outline just inside the box, as the figure's own edge.
    const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (outline.width() < 0 || outline.height() < 0) {
        return;
    }
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(Qt::NoBrush);
    const double radius = std::min(outline.width(), outline.height()) / 6;
    switch (kind) {
    case ShapeKind::Oval:
    case ShapeKind::Circle:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(outline);
        break;
    case ShapeKind::RoundedRectangle:
    case ShapeKind::RoundedSquare:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(outline, radius, radius);
        break;
    default:
        // Rectangle and Square; an unknown kind from a file is drawn as a rectangle.
        painter.drawRect(outline);
        break;
    }
}

bool ShapeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace morva
