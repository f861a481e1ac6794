#pragma once

#include "problem/live_shape.h"

#include <QWidget>

namespace morva {

// shpMain: the live shape, drawn as an outline inside the play area. It paints what it is
// told and holds no state of the document. The widget covers its whole parent and paints the
// figure in the parent's coordinates, so a fractional or far-away position never turns into a
// widget geometry. It takes no mouse input: a click on the shape is a click on the play area.
class ShapeWidget final : public QWidget {
    Q_OBJECT

public:
    explicit ShapeWidget(QWidget* parent);

    // Draws values from now on; repaints only where the figure was and where it is.
    void Show(const PlainLiveShape& values);
    const PlainLiveShape& Shown() const { return values_; }

    // The figure's box in logical pixels of the parent, or an empty rect when nothing
    // can be drawn (no area, or values that are not numbers).
    QRectF FigureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The box the figure is drawn in: FigureRect, or the square centred in it for a square
    // kind; empty when nothing is drawn.
    QRectF DrawnBox() const;
    // The pixels a painting of the present values can touch, in this widget.
    QRect DrawnPixels() const;

    PlainLiveShape values_;
    // The figure's pixels at the last painting, and what has been asked to paint since.
    QRect shown_;
    QRect asked_;
};

// "正方形、縦幅500、横幅500、左120、上240": what a screen reader says of the shape.
QString DescribeShape(const LiveShape& shape);

// A kind's name as the editor shows it, "図形" for a kind it does not draw.
QString ShapeKindName(int kind);

} // namespace morva
