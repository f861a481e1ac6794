/*
 * Checks that the editor's pictures, tool cursors and application icon are drawn afresh from their
 * SVG files at the pixel ratio asked for, not stretched from the 1x size. Pictures() ties an SVG
 * file to the call that renders it; a test makes the pixmap through that call, flattens it and
 * compares it with what DirectRender draws from the same file. Further tests cover logical sizes,
 * the cursor's hot spot and SVGs free of text. Qt Test runs a _data method first, then its partner
 * once per row.
 */
#include "editor/artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>
#include <cmath>

using namespace morva;

namespace {

struct Picture {
    const char* name;
    QString file;
    // Size at ratio 1, in device-independent pixels; Scaled turns it into device pixels.
    QSize logical;
    // Calls the artwork code under test with a pixel ratio; file is the reference its result is
    // held against.
    std::function<QPixmap(qreal)> rendered;
};

QList<Picture> Pictures() {
    // The inner lambdas capture index and p by value, because they are called after this function
    // has returned.
    auto tool = [](int index) { return [index](qreal r) { return ToolPixmap(index, r); }; };
    auto title = [](TitlePicture p) { return [p](qreal r) { return TitlePixmap(p, r); }; };
    const QSize toolSize(32, 32);
    const QSize button(148, 148);
    return {
        {"change shape", QStringLiteral(":/editor/tool_change_shape.svg"), toolSize, tool(0)},
        {"enlarge", QStringLiteral(":/editor/tool_enlarge.svg"), toolSize, tool(2)},
        {"shrink", QStringLiteral(":/editor/tool_shrink.svg"), toolSize, tool(3)},
        {"size", QStringLiteral(":/editor/tool_size.svg"), toolSize, tool(4)},
        {"title", QStringLiteral(":/editor/title.svg"), QSize(346, 139),
         title(TitlePicture::Title)},
        {"new", QStringLiteral(":/editor/title_new.svg"), button, title(TitlePicture::New)},
        {"edit", QStringLiteral(":/editor/title_edit.svg"), button, title(TitlePicture::Edit)},
        {"exit", QStringLiteral(":/editor/title_exit.svg"), button, title(TitlePicture::Exit)},
        {"application", QStringLiteral(":/editor/app_icon.svg"), QSize(48, 48),
         [](qreal r) { return ApplicationIcon().pixmap(QSize(48, 48), r); }},
    };
}

// Halves round away from zero: 346 x 139 at 1.25 is 432.5 x 173.75 and becomes 433 x 174. The
// tests compare sizes exactly, so the artwork must round the same way.
QSize Scaled(QSize logical, qreal ratio) {
    return QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                 static_cast<int>(std::lround(logical.height() * ratio)));
}

QImage DirectRender(const QString& file, QSize deviceSize) {
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, whatever the SVG leaves unpainted
    // would differ from run to run.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    QPainter painter(&image);
    // With no bounds given, the drawing is stretched over the whole image, so deviceSize alone
    // sets the scale.
    renderer.render(&painter);
    return image;
}

// The pixels alone, without the ratio they are tagged with.
QImage Flat(const QPixmap& pixmap) {
    // The same format as DirectRender's, so that comparing the two images compares like with like.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace

class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    void renderedAtTheRatioInUse_data() {
        QTest::addColumn<int>("picture");
        QTest::addColumn<qreal>("ratio");
        const QList<Picture> pictures = Pictures();
        for (int i = 0; i < pictures.size(); ++i) {
            for (qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
                // The row carries an index into Pictures(), which the test calls again, so the
                // list must come out in the same order each time.
                QTest::addRow("%s at %g", pictures[i].name, ratio) << i << ratio;
            }
        }
    }
    void renderedAtTheRatioInUse() {
        QFETCH(int, picture);
        QFETCH(qreal, ratio);
        const Picture p = Pictures().at(picture);
        const QPixmap pixmap = p.rendered(ratio);
        const QSize device = Scaled(p.logical, ratio);
        QCOMPARE(pixmap.size(), device);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // Rounding to whole device pixels leaves a fraction here: 433 / 1.25 is 346.4, which
        // toSize brings back to 346.
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), p.logical);
        // Drawn from the SVG at that size, pixel for pixel.
        const QImage direct = DirectRender(p.file, device);
        QCOMPARE(Flat(pixmap), direct);
        // At ratio 1 the scaled copy is the direct render itself, so the two could not differ.
        if (ratio != 1.0) {
            // The check above tells a scaled copy of the 1x picture from a true render.
            const QImage scaled =
                DirectRender(p.file, p.logical)
                    .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY(scaled != direct);
        }
    }

    // Styles and picture boxes paint an icon through a painter; it renders at the painter's
    // ratio too.
    void paintedAtThePaintersRatio_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void paintedAtThePaintersRatio() {
        QFETCH(qreal, ratio);
        QPixmap target(Scaled(QSize(32, 32), ratio));
        // Set before the painter begins, so that it works in logical units: at 1.25 the 32 x 32
        // rectangle below covers all 40 x 40 pixels.
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        {
            // The inner scope ends the painting before target is read back.
            QPainter painter(&target);
            ApplicationIcon().paint(&painter, QRect(0, 0, 32, 32));
        }
        QCOMPARE(Flat(target),
                 DirectRender(QStringLiteral(":/editor/app_icon.svg"), target.size()));
    }

    void cursorHotSpotAtTheCentre_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<qreal>("ratio");
        for (int tool : {0, 2, 3, 4}) {
            for (qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
                QTest::addRow("tool %d at %g", tool, ratio) << tool << ratio;
            }
        }
    }
    void cursorHotSpotAtTheCentre() {
        QFETCH(int, tool);
        QFETCH(qreal, ratio);
        const QCursor cursor = ToolCursor(tool, ratio);
        const QPixmap pixmap = cursor.pixmap();
        QCOMPARE(pixmap.size(), Scaled(QSize(32, 32), ratio));
        QCOMPARE(Flat(pixmap), Flat(ToolPixmap(tool, ratio)));
        // X11 reads the hot spot in the picture's pixels, the other platforms in logical ones.
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        // At 1.25 the picture is 40 pixels wide with its centre at 20: X11 must report 20 itself,
        // the others 16, which times 1.25 is 20.
        const QPointF inPicture = x11 ? QPointF(cursor.hotSpot()) : cursor.hotSpot() * ratio;
        QCOMPARE(inPicture, QPointF(pixmap.width() / 2.0, pixmap.height() / 2.0));
    }

    void windowIconCarriesEverySize() {
        const QIcon icon = ApplicationIcon();
        const QList<QSize> sizes{QSize(16, 16), QSize(32, 32)};
        // The comparison covers order as well as content. Sizes outside this list must still
        // render: Pictures() asks the same icon for 48 x 48.
        QCOMPARE(icon.availableSizes(), sizes);
        QCOMPARE(WindowIconSizes(), sizes);
        // A screen of a higher pixel ratio gets each size drawn afresh at its own pixels.
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            for (const QSize& size : sizes) {
                const QPixmap pixmap = icon.pixmap(size, ratio);
                QCOMPARE(pixmap.size(), Scaled(size, ratio));
                QCOMPARE(Flat(pixmap), DirectRender(QStringLiteral(":/editor/app_icon.svg"),
                                                    Scaled(size, ratio)));
            }
        }
    }

    void titlePictureSizes() {
        // The same logical sizes are written out in Pictures(), so a change of size has to be made
        // in both places.
        QCOMPARE(TitlePictureSize(TitlePicture::Title), QSize(346, 139));
        for (TitlePicture p : {TitlePicture::New, TitlePicture::Edit, TitlePicture::Exit}) {
            QCOMPARE(TitlePictureSize(p), QSize(148, 148));
        }
    }

    // Text in a picture would depend on the fonts installed; every letter is drawn.
    void noPictureNeedsAFont_data() {
        QTest::addColumn<QString>("file");
        for (const Picture& p : Pictures()) {
            QTest::newRow(p.name) << p.file;
        }
    }
    void noPictureNeedsAFont() {
        QFETCH(QString, file);
        QFile svg(file);
        // Checked first, because an unopened file would read as empty and pass both searches
        // below.
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray content = svg.readAll();
        QVERIFY(!content.contains("<text"));
        QVERIFY(!content.contains("font-"));
        // A damaged file may also lack text, so the content must still parse as an SVG.
        QVERIFY(QSvgRenderer(content).isValid());
    }
};

// Pixmaps, cursors and icons need a GUI application object, which this main creates before the
// tests run.
QTEST_MAIN(TestArtwork)
#include "tst_editor_artwork.moc"
