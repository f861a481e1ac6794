#include "platform/kept_frame_group_box.h"
#include "tests/platform/counting_style.h"
#include "tests/platform/same_look.h"

#include <QBackingStore>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPalette>
#include <QtTest>
#include <functional>

using namespace morva;
using morva::test::ActivateElsewhere;
using morva::test::CountingStyle;
using morva::test::Look;
using morva::test::SameLook;

namespace {

// The two boxes side by side in one window, so that both take the same font and palette.
struct Pair {
    QWidget parent;
    QGroupBox* plain;
    KeptFrameGroupBox* kept;

    Pair() {
        parent.resize(900, 440);
        plain = new QGroupBox(QStringLiteral("プレイエリア"), &parent);
        kept = new KeptFrameGroupBox(QStringLiteral("プレイエリア"), &parent);
        plain->setGeometry(0, 0, 433, 433);
        kept->setGeometry(450, 0, 433, 433);
        kept->SetStandsOnBackground(true);
    }
    void Both(const std::function<void(QGroupBox*)>& change) {
        change(plain);
        change(kept);
    }
};

// What the window shows in the box's place.
QImage Shown(QGroupBox* box) {
    return box->parentWidget()
        ->grab(box->geometry())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class PaintCount final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// What the window shows in the box's place, read from its backing store once the window has
// drawn itself again as it does when anything in it changes.
QImage OnScreen(QGroupBox* box) {
    QWidget* window = box->window();
    PaintCount count;
    window->installEventFilter(&count);
    window->update();
    [&] { QVERIFY(QTest::qWaitFor([&] { return count.paints > 0; })); }();
    QPaintDevice* device = window->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image) {
        return {};
    }
    const auto& store = *static_cast<const QImage*>(device);
    const qreal ratio = store.devicePixelRatio();
    const QRect place(box->mapTo(window, QPoint()) * ratio, box->size() * ratio);
    return store.copy(place).convertToFormat(QImage::Format_RGB32);
}

// A window background that is the same along every row, so that both boxes stand on the same.
QBrush RowsGradient() {
    QLinearGradient gradient(0, 0, 0, 440);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::darkGreen);
    return QBrush(gradient);
}

} // namespace

class TestKeptFrameGroupBox : public QObject {
    Q_OBJECT

private slots:
    // Drawn once, then changed: each repaint looks as the style draws the box now, never as
    // it was when the picture was kept.
    void looksAsThePlainBox_data() {
        QTest::addColumn<std::function<void(QGroupBox*)>>("change");
        using Change = std::function<void(QGroupBox*)>;
        QTest::newRow("unchanged") << Change([](QGroupBox*) {});
        QTest::newRow("another title")
            << Change([](QGroupBox* b) { b->setTitle(QStringLiteral("ステップ")); });
        QTest::newRow("no title") << Change([](QGroupBox* b) { b->setTitle(QString()); });
        QTest::newRow("a title with placeholders")
            << Change([](QGroupBox* b) { b->setTitle(QStringLiteral("%1 %2 %9")); });
        QTest::newRow("smaller") << Change([](QGroupBox* b) { b->resize(280, 145); });
        QTest::newRow("disabled") << Change([](QGroupBox* b) { b->setEnabled(false); });
        QTest::newRow("larger font") << Change([](QGroupBox* b) {
            QFont font = b->font();
            font.setPointSizeF(font.pointSizeF() * 2);
            b->setFont(font);
        });
        QTest::newRow("other colours") << Change([](QGroupBox* b) {
            QPalette palette = b->palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            palette.setColor(QPalette::Window, Qt::yellow);
            b->setPalette(palette);
        });
        QTest::newRow("title on the right")
            << Change([](QGroupBox* b) { b->setAlignment(Qt::AlignRight); });
    }
    void looksAsThePlainBox() {
        QFETCH(std::function<void(QGroupBox*)>, change);
        Pair boxes;
        // Drawn straight, then kept, then from the kept picture.
        for (int painting = 0; painting < 3; ++painting) {
            QVERIFY(SameLook(Shown(boxes.kept), Shown(boxes.plain)));
        }
        boxes.Both(change);
        for (int painting = 0; painting < 2; ++painting) {
            QVERIFY(SameLook(Shown(boxes.kept), Shown(boxes.plain)));
        }
    }

    // Looks kept ahead while the window is still hidden are what it shows on the screen at
    // its first paintings, inactive and then active, opaque over the window's colour or
    // blended over a gradient: as the plain box shows, with nothing more drawn by the style.
    void looksKeptAheadServeTheFirstPaintings_data() {
        QTest::addColumn<QBrush>("window");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain window") << QBrush(QColor(0x40, 0x80, 0xc0)) << true;
        QTest::newRow("disabled") << QBrush(QColor(0x40, 0x80, 0xc0)) << false;
        QTest::newRow("a gradient window") << RowsGradient() << true;
    }
    void looksKeptAheadServeTheFirstPaintings() {
        QFETCH(QBrush, window);
        QFETCH(bool, enabled);
        QWidget elsewhere;
        QVERIFY(ActivateElsewhere(elsewhere));
        Pair boxes;
        QPalette palette = boxes.parent.palette();
        palette.setBrush(QPalette::Window, window);
        // An inactive window's title in another colour, so that a look shows which it is.
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0x90, 0x10, 0x10));
        boxes.parent.setPalette(palette);
        CountingStyle plainStyle;
        CountingStyle keptStyle;
        boxes.plain->setStyle(&plainStyle);
        boxes.kept->setStyle(&keptStyle);
        boxes.Both([enabled](QGroupBox* b) { b->setEnabled(enabled); });
        boxes.kept->KeepLooksAhead();
        QVERIFY(keptStyle.draws > 0);
        keptStyle.draws = 0;
        boxes.parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxes.parent));
        QVERIFY(ActivateElsewhere(elsewhere));
        QVERIFY(SameLook(OnScreen(boxes.kept), OnScreen(boxes.plain)));
        boxes.parent.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&boxes.parent));
        QVERIFY(SameLook(OnScreen(boxes.kept), OnScreen(boxes.plain)));
        QCOMPARE(keptStyle.draws, 0);
    }

    // In its window: drawn opaque over a plain window colour, and blended over anything else,
    // the box shows on the screen what the plain box shows there, across a change of what is
    // beneath, both ways.
    void showsInItsWindowAsThePlainBox_data() {
        QTest::addColumn<std::function<void(Pair&)>>("change");
        QTest::addColumn<bool>("opaque");
        using Change = std::function<void(Pair&)>;
        const auto windowBrush = [](const QBrush& brush) {
            return Change([brush](Pair& p) {
                QPalette palette = p.parent.palette();
                palette.setBrush(QPalette::Window, brush);
                p.parent.setPalette(palette);
            });
        };
        QTest::newRow("plain window") << Change([](Pair&) {}) << true;
        QTest::newRow("another window colour") << windowBrush(QColor(0x40, 0x80, 0xc0)) << true;
        QTest::newRow("a gradient window") << windowBrush(RowsGradient()) << false;
        QTest::newRow("a see-through window colour")
            << windowBrush(QColor(0x40, 0x80, 0xc0, 0x80)) << false;
        QTest::newRow("the box's own colours") << Change([](Pair& p) {
            QPalette palette = p.kept->palette();
            palette.setColor(QPalette::Window, Qt::yellow);
            p.kept->setPalette(palette);
            p.plain->setPalette(palette);
        }) << true;
        QTest::newRow("in a plain container") << Change([](Pair& p) {
            for (QGroupBox* box : {p.plain, static_cast<QGroupBox*>(p.kept)}) {
                auto* container = new QWidget(&p.parent);
                container->setGeometry(box->geometry());
                box->setParent(container);
                box->move(0, 0);
                container->show();
                box->show();
            }
        }) << true;
        QTest::newRow("in a filled frame") << Change([](Pair& p) {
            for (QGroupBox* box : {p.plain, static_cast<QGroupBox*>(p.kept)}) {
                auto* frame = new QFrame(&p.parent);
                frame->setFrameShape(QFrame::Box);
                frame->setGeometry(box->geometry());
                box->setParent(frame);
                box->setGeometry(4, 4, 425, 425);
                frame->show();
                box->show();
            }
        }) << false;
    }
    void showsInItsWindowAsThePlainBox() {
        QFETCH(std::function<void(Pair&)>, change);
        QFETCH(bool, opaque);
        for (const bool changeBack : {false, true}) {
            Pair boxes;
            boxes.parent.show();
            QVERIFY(QTest::qWaitForWindowExposed(&boxes.parent));
            for (int painting = 0; painting < 3; ++painting) {
                QVERIFY(SameLook(OnScreen(boxes.kept), OnScreen(boxes.plain)));
            }
            QVERIFY(boxes.kept->testAttribute(Qt::WA_OpaquePaintEvent));
            change(boxes);
            for (int painting = 0; painting < 3; ++painting) {
                QVERIFY2(SameLook(OnScreen(boxes.kept), OnScreen(boxes.plain)),
                         qPrintable(QString::number(painting)));
            }
            QCOMPARE(boxes.kept->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
            if (changeBack) {
                // Back over a plain window, from a painting that was not opaque.
                QPalette palette = boxes.parent.palette();
                palette.setBrush(QPalette::Window, QColor(0x20, 0x30, 0x40));
                boxes.parent.setPalette(palette);
                for (int painting = 0; painting < 3; ++painting) {
                    QVERIFY(SameLook(OnScreen(boxes.kept), OnScreen(boxes.plain)));
                }
            }
        }
    }

    // A grab asks for no window repaint first: the opaque box that finds a gradient beneath
    // it now fills that gradient in itself at once.
    void aGrabSeesTheNewBackgroundAtOnce() {
        Pair boxes;
        for (int painting = 0; painting < 3; ++painting) {
            QVERIFY(SameLook(Shown(boxes.kept), Shown(boxes.plain)));
        }
        QVERIFY(boxes.kept->testAttribute(Qt::WA_OpaquePaintEvent));
        QPalette palette = boxes.parent.palette();
        palette.setBrush(QPalette::Window, RowsGradient());
        boxes.parent.setPalette(palette);
        QVERIFY(SameLook(Shown(boxes.kept), Shown(boxes.plain)));
        QVERIFY(!boxes.kept->testAttribute(Qt::WA_OpaquePaintEvent));
    }

    // Two looks in turn, as a window shown again paints inactive, then active: each is kept,
    // and neither is shown for the other.
    void keepsTwoLooks() {
        Pair boxes;
        const QImage enabled = Look(boxes.plain);
        boxes.plain->setEnabled(false);
        const QImage disabled = Look(boxes.plain);
        QVERIFY(enabled != disabled);
        for (int round = 0; round < 3; ++round) {
            boxes.kept->setEnabled(true);
            QVERIFY(SameLook(Look(boxes.kept), enabled));
            boxes.kept->setEnabled(false);
            QVERIFY(SameLook(Look(boxes.kept), disabled));
        }
    }
};

QTEST_MAIN(TestKeptFrameGroupBox)
#include "tst_kept_frame_group_box.moc"
