#include "editor/shape_widget.h"

#include <QtTest>
#include <limits>

using namespace Qt::StringLiterals;

using namespace morva;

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
        QTest::newRow("huge") << 0 << -1e30f << -1e30f << 1e30f << 1e30f << true;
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
        shape.SetShape(static_cast<std::int16_t>(kind));
        shape.SetLeft(left);
        shape.SetTop(top);
        shape.SetWidth(width);
        shape.SetHeight(height);
        QCOMPARE(shape.Left(), left); // kept exactly, NaN aside
        QCOMPARE(shape.geometry(), area.rect());
        QCOMPARE(!shape.FigureRect().isEmpty(), drawn);
        const QImage image = area.grab().toImage();
        QVERIFY(!image.isNull());
    }

    void squareKindsUseTheLargestCentredSquare() {
        QWidget area;
        area.resize(433, 433);
        area.setStyleSheet(u"background: white"_s);
        ShapeWidget shape(&area);
        shape.SetLeft(0);
        shape.SetTop(0);
        shape.SetWidth(3000); // 200 x 100 pixels: the square is 100 wide, from x 50
        shape.SetHeight(1500);
        shape.SetShape(1);
        QImage image = area.grab().toImage();
        QVERIFY(image.pixelColor(50, 50) != image.pixelColor(40, 50));
        QCOMPARE(image.pixelColor(10, 0), image.pixelColor(10, 50));
        shape.SetShape(0);
        image = area.grab().toImage();
        QVERIFY(image.pixelColor(10, 0) != image.pixelColor(10, 50));
        QVERIFY(shape.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(TestShapeWidget)
#include "tst_editor_shape_widget.moc"
