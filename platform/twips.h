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
inline qreal TwipsToPixelsF(double twips) { return twips / kTwipsPerPixel; }
inline float PixelsToTwips(qreal pixels) { return static_cast<float>(pixels * kTwipsPerPixel); }

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

} // namespace morva
