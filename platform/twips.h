#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cmath>

namespace morva {

// Layout and logic work in twips; widgets in logical pixels, which Qt scales for HiDPI.
// At the 9-point desktop font the layouts were drawn for, a pixel is 15 twips; a larger
// desktop font makes every window, control and picture larger in proportion, as twips follow
// a larger system font on the desktop the layouts come from.
inline constexpr double kTwipsPerPixel = 15.0;
inline constexpr double kLayoutFontPoints = 9.0;

namespace twips_internal {
inline double gScale = 1.0;
} // namespace twips_internal

// The size of the desktop's font from now on: call once, before any window is made.
inline void FollowDesktopFontSize(double points) {
    twips_internal::gScale = points > 0 ? points / kLayoutFontPoints : 1.0;
}
inline double TwipsScale() {
    return twips_internal::gScale;
}

inline int TwipsToPixels(int twips) {
    return static_cast<int>(std::lround(twips * TwipsScale() / kTwipsPerPixel));
}
inline qreal TwipsToPixelsF(double twips) {
    return twips * TwipsScale() / kTwipsPerPixel;
}
inline float PixelsToTwips(qreal pixels) {
    return static_cast<float>(pixels * kTwipsPerPixel / TwipsScale());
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
