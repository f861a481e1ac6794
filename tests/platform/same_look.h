#pragma once

#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace morva::test {

// Every channel within one step: text drawn onto a kept picture and then onto the window may
// round once more than text drawn onto the window directly.
inline bool SameLook(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                std::abs(qBlue(p) - qBlue(q)) > 1) {
                return false;
            }
        }
    }
    return true;
}

// The widget as it paints itself now, over its window's background.
inline QImage Look(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace morva::test
