/*
 * Checks the pixels that the live shape's widget leaves behind. One test feeds it extreme values,
 * one checks where square kinds land in their box, and one compares the repaint after a change
 * with a whole repaint. Each test puts a ShapeWidget in a 433 pixel parent and sends its numbers
 * through Values to Show. Positions and sizes count 15 to a pixel, so a width of 3000 is 200
 * pixels.
 */
#include "editor/shape_widget.h"

#include <QtTest>
#include <limits>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// Narrows the kind to 16 bits, which the kinds used here, -7 to 99, fit unchanged. The floats go
// in as given, NaN and infinity included.
PlainLiveShape Values(int kind, float left, float top, float width, float height) {
    PlainLiveShape values;
    values.SetShape(static_cast<std::int16_t>(kind));
    values.SetLeft(left);
    values.SetTop(top);
    values.SetWidth(width);
    values.SetHeight(height);
    return values;
}

} // namespace

// The live shape takes whatever a file or a drag gives it and still draws, or draws
// nothing, without ending the editor.
class TestShapeWidget : public QObject {
    Q_OBJECT

private slots:
    void drawsAnyValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<bool>("drawn");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("square") << 1 << 120.f << 240.f << 500.f << 500.f << true;
        QTest::newRow("fractional") << 2 << 662.5f << -337.5f << 675.f << 675.f << true;
        // Left plus width comes to 0, so the box ends at the area's corner, yet the figure's
        // rectangle must not be empty.
        QTest::newRow("huge") << 0 << -1e30f << -1e30f << 1e30f << 1e30f << true;
        // The size is ordinary, but the box starts so far out that the figure's rectangle must be
        // empty.
        QTest::newRow("far away") << 3 << 1e30f << 1e30f << 500.f << 500.f << false;
        QTest::newRow("zero size") << 4 << 0.f << 0.f << 0.f << 0.f << false;
        QTest::newRow("negative size") << 5 << 100.f << 100.f << -500.f << 500.f << false;
        QTest::newRow("NaN") << 1 << nan << 0.f << 500.f << 500.f << false;
        QTest::newRow("infinite") << 1 << 0.f << 0.f << inf << 500.f << false;
        QTest::newRow("unknown kind") << 99 << 100.f << 100.f << 500.f << 300.f << true;
        QTest::newRow("negative kind") << -7 << 100.f << 100.f << 500.f << 300.f << true;
    }
    void drawsAnyValues() {
        QFETCH(int, kind);
        QFETCH(float, left);
        QFETCH(float, top);
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(bool, drawn);
        QWidget area;
        area.resize(433, 433);
        ShapeWidget shape(&area);
        shape.Show(Values(kind, left, top, width, height));
        // QCOMPARE takes two NaN floats as equal, so the NaN row passes this line as well.
        QCOMPARE(shape.Shown().Left(), left); // kept exactly, NaN aside
        // The widget covers its whole parent whatever the values are; only the figure inside it
        // changes place.
        QCOMPARE(shape.geometry(), area.rect());
        QCOMPARE(!shape.FigureRect().isEmpty(), drawn);
        // grab() renders the parent with its children although it was never shown, so every row
        // goes through the painting.
        const QImage image = area.grab().toImage();
        QVERIFY(!image.isNull());
    }

    void squareKindsUseTheLargestCentredSquare() {
        QWidget area;
        area.resize(433, 433);
        area.setStyleSheet(u"background: white"_s);
        ShapeWidget shape(&area);
        // 200 x 100 pixels: the square is 100 wide, from x 50.
        shape.Show(Values(1, 0, 0, 3000, 1500));
        QImage image = area.grab().toImage();
        // x 50 is the square's left edge, and x 40 is still background.
        QVERIFY(image.pixelColor(50, 50) != image.pixelColor(40, 50));
        // Both points lie left of the square and must match; a figure filling the whole box would
        // have its top edge at y 0.
        QCOMPARE(image.pixelColor(10, 0), image.pixelColor(10, 50));
        shape.Show(Values(0, 0, 0, 3000, 1500));
        image = area.grab().toImage();
        QVERIFY(image.pixelColor(10, 0) != image.pixelColor(10, 50));
        // The widget covers the parent, so mouse events have to pass through it to reach what lies
        // below.
        QVERIFY(shape.testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A change repaints only where the figure was and where it is now: what the window then
    // shows must be what a whole repaint shows, with no trace of the figure before.
    void changesLeaveNoTraceInTheWindow_data() {
        QTest::addColumn<QList<double>>("from"); // kind, left, top, width, height; none: as made
        QTest::addColumn<QList<double>>("to");
        // An empty list makes the test skip the first Show.
        const QList<double> asMade;
        QTest::newRow("from the values it is made with")
            << asMade << QList<double>{0, 3000, 3000, 900, 600};
        QTest::newRow("moved clear")
            << QList<double>{0, 120, 240, 495, 495} << QList<double>{0, 4000, 3500, 495, 495};
        QTest::newRow("grown over its place")
            << QList<double>{0, 1000, 1000, 300, 300} << QList<double>{0, 900, 950, 2000, 1500};
        QTest::newRow("shrunk inside it")
            << QList<double>{4, 500, 500, 3000, 2000} << QList<double>{4, 1500, 1200, 300, 200};
        // Left goes from 1000.5 to 1008, which is 7.5 units or half a pixel, so edge pixels change
        // only in shade.
        QTest::newRow("an oval moved by half a pixel") << QList<double>{2, 1000.5, 1000, 1203, 777}
                                                       << QList<double>{2, 1008, 1007.5, 1203, 777};
        QTest::newRow("a circle in a wide box, moved")
            << QList<double>{3, 0, 0, 3000, 1500} << QList<double>{3, 15, 0, 3000, 1500};
        // The box is 200 x 60 pixels from x 20. The square covers x 90 to 150 and the rectangle x
        // 20 to 220, so the figure changes although its box does not.
        QTest::newRow("a square to a rectangle in the same box")
            << QList<double>{1, 300, 300, 3000, 900} << QList<double>{0, 300, 300, 3000, 900};
        QTest::newRow("to nothing")
            << QList<double>{5, 2000, 2000, 1500, 1500} << QList<double>{5, 2000, 2000, 0, 1500};
        QTest::newRow("from nothing")
            << QList<double>{1, 2000, 2000, 1500, -5} << QList<double>{1, 2000, 2000, 1500, 1500};
        QTest::newRow("partly outside, then inside")
            << QList<double>{0, -600, 6000, 1500, 1500} << QList<double>{0, 600, 600, 1500, 1500};
        QTest::newRow("from a huge box")
            << QList<double>{0, -1e30, -1e30, 1e30, 1e30} << QList<double>{2, 600, 600, 1500, 1500};
    }
    void changesLeaveNoTraceInTheWindow() {
        QFETCH(QList<double>, from);
        QFETCH(QList<double>, to);
        QWidget area;
        area.resize(433, 433);
        // The parent fills itself with the white set below, so a repainted part loses the old
        // figure before the new one is drawn.
        area.setAutoFillBackground(true);
        QPalette palette = area.palette();
        palette.setColor(QPalette::Window, Qt::white);
        area.setPalette(palette);
        // Made before area.show(), the child becomes visible together with its parent.
        ShapeWidget shape(&area);
        const auto set = [&shape](const QList<double>& v) {
            shape.Show(Values(static_cast<int>(v[0]), static_cast<float>(v[1]),
                              static_cast<float>(v[2]), static_cast<float>(v[3]),
                              static_cast<float>(v[4])));
        };
        if (!from.isEmpty()) {
            set(from);
        }
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // What the window holds, not a fresh rendering of the widgets.
        const auto shown = [&area] {
            // Runs the pending repaints first; without this the grab could still hold the previous
            // figure.
            QCoreApplication::processEvents();
            return area.screen()->grabWindow(area.winId()).toImage();
        };
        const QImage before = shown();
        set(to);
        const QImage changed = shown();
        area.repaint();
        const QImage whole = shown();
        QVERIFY(!whole.isNull());
        // Without this check a Show that changed nothing would pass, since the partial and whole
        // images would then agree.
        QVERIFY(changed != before || from == to);
        QCOMPARE(changed, whole);
    }
};

QTEST_MAIN(TestShapeWidget)
#include "tst_editor_shape_widget.moc"
