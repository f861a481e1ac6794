// Every text of every window stays readable under the desktop's light palette and a dark one:
// a window that forces a colour forces its pair too.
#include "editor_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// Relative luminance, from 0 for black to 1 for white. Each channel is made linear before it is
// weighted, since sRGB values are not proportional to light.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, as the lighter colour always goes on top: equal
// colours give 1, black and white give 1.05 / 0.05 = 21. The 0.05 also keeps the divisor above
// zero.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a widget's text stands on: its own or its nearest filled ancestor's window.
QColor Behind(const QWidget* widget) {
    // A widget that does not fill its background lets its ancestor show through, so its own Window
    // colour may not be what is seen. The walk ends at a window, because nothing of a parent
    // beyond it lies behind the text.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow()) {
            return w->palette().color(QPalette::Window);
        }
    }
    return widget->palette().color(QPalette::Window);
}

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

} // namespace

class TestColours : public QObject {
    Q_OBJECT

private slots:
    void textsStandClear_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light Fusion") << false;
        QTest::newRow("dark Fusion") << true;
    }
    void textsStandClear() {
        QFETCH(bool, dark);
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        // The palette belongs to the whole application, so the desktop's is kept to be put back
        // once the windows are gone.
        const QPalette desktop = QApplication::palette();
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        {
            // Built after the palette is set, so that colours chosen during construction are
            // chosen under the palette being tested.
            Editor e(Editor::Start::TitleWindow);
            for (QWidget* window : std::initializer_list<QWidget*>{
                     &e.frmTitle, &e.frmMain, &e.windows.frmAbout, &e.frmSelectShape, &e.frmSize}) {
                // Polishing otherwise waits until a window is first shown, and it can still change
                // palettes.
                window->ensurePolished();
                QList<QWidget*> texts;
                for (QLabel* label : window->findChildren<QLabel*>()) {
                    texts.append(label);
                }
                for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
                    texts.append(box);
                }
                for (QWidget* text : texts) {
                    // White on the dark palette's grey of 53 gives about 12.3, against the 4.5
                    // asked for below.
                    const double ratio =
                        Contrast(text->palette().color(QPalette::WindowText), Behind(text));
                    QVERIFY2(
                        ratio >= 4.5,
                        qPrintable(u"%1 / %2: %3:1"_s.arg(window->objectName(), text->objectName())
                                       .arg(ratio, 0, 'f', 1)));
                }
            }
        }
        QApplication::setPalette(desktop);
    }
};

QTEST_MAIN(TestColours)
#include "tst_editor_colours.moc"
