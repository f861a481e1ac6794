#pragma once

#include <QImage>
#include <QTest>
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

// Makes a small window of its own the active one, showing it first, so that the windows
// under test stand inactive; true once it is active.
inline bool ActivateElsewhere(QWidget& elsewhere) {
    if (!elsewhere.isVisible()) {
        elsewhere.resize(60, 60);
        elsewhere.show();
    }
    elsewhere.activateWindow();
    return QTest::qWaitForWindowActive(&elsewhere);
}

} // namespace morva::test
