#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cmath>

namespace morva {

// Layout and logic work in twips; widgets in logical pixels, which Qt scales for HiDPI.
inline constexpr double kTwipsPerPixel = 15.0;

inline int TwipsToPixels(int twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline qreal TwipsToPixelsF(double twips) {
    return twips / kTwipsPerPixel;
}
inline float PixelsToTwips(qreal pixels) {
    return static_cast<float>(pixels * kTwipsPerPixel);
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

// One row of a window's layout table: left, top, width, height in twips, measured from the
// parent's outer top-left corner. Every window of both programs places its controls so.
struct TwipsPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect Pixels() const { return TwipsRect(left, top, width, height); }
    QPoint TopLeft() const { return Pixels().topLeft(); }
};

} // namespace morva
