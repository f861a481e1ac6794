// Every window at any desktop font from 8 to 16 points: the layout grows with the font, as
// the twips follow it, and no caption, label or list row is cut or runs into its neighbour.
#include "editor_fixture.h"
#include "platform/twips.h"
#include "support/text_fits.h"

#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

using namespace morva;

class TestFontSizes : public QObject {
    Q_OBJECT

private slots:
    void windowsGrowWithTheFont_data() {
        QTest::addColumn<qreal>("points");
        for (const qreal points : {8.0, 9.0, 10.0, 11.0, 12.0, 14.0, 16.0}) {
            QTest::newRow(qPrintable(u"%1 pt"_s.arg(points))) << points;
        }
    }
    void windowsGrowWithTheFont() {
        QFETCH(qreal, points);
        {
            const test::DesktopFontSize size(points);
            Editor e(Editor::Start::TitleWindow);
            // The title window at its place, and as large as the font is, the main window too.
            QCOMPARE(e.frmTitle.size(), QSize(TwipsToPixels(6900), TwipsToPixels(9780)));
            QCOMPARE(e.frmTitle.geometry().topLeft(),
                     QPoint(TwipsToPixels(615), TwipsToPixels(810)));
            e.module.NewFromTitle();
            QVERIFY(QTest::qWaitForWindowExposed(&e.frmMain));
            QCOMPARE(e.frmMain.centralWidget()->size(),
                     QSize(TwipsToPixels(6780), TwipsToPixels(8430)));
            QVERIFY(e.frmMain.menuBar()->sizeHint().width() <= e.frmMain.width());
            for (QWidget* window : std::initializer_list<QWidget*>{
                     &e.frmTitle, &e.frmMain, &e.windows.frmAbout, &e.frmSelectShape, &e.frmSize}) {
                window->ensurePolished();
                // The dialogs lay out their texts as they are shown.
                if (window != &e.frmTitle && window != &e.frmMain) {
                    QWidget* seen = nullptr;
                    RunModal([window] { static_cast<QDialog*>(window)->exec(); },
                             [&seen](QWidget* modal) { seen = modal; });
                    QCOMPARE(seen, window);
                }
                const QString cut = test::TextsCut(window);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
        }
    }
};

QTEST_MAIN(TestFontSizes)
#include "tst_editor_font_sizes.moc"
