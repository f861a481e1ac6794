#include "platform/kept_frame_group_box.h"
#include "tests/platform/same_look.h"

#include <QGroupBox>
#include <QPalette>
#include <QtTest>
#include <functional>

using namespace morva;
using morva::test::Look;
using morva::test::SameLook;

namespace {

// The two boxes side by side in one parent, so that both take the same font and palette.
struct Pair {
    QWidget parent;
    QGroupBox* plain;
    KeptFrameGroupBox* kept;

    Pair() {
        plain = new QGroupBox(QStringLiteral("プレイエリア"), &parent);
        kept = new KeptFrameGroupBox(QStringLiteral("プレイエリア"), &parent);
        for (QGroupBox* box : {plain, static_cast<QGroupBox*>(kept)}) {
            box->resize(433, 433);
        }
    }
    void Both(const std::function<void(QGroupBox*)>& change) {
        change(plain);
        change(kept);
    }
};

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
            QVERIFY(SameLook(Look(boxes.kept), Look(boxes.plain)));
        }
        boxes.Both(change);
        for (int painting = 0; painting < 2; ++painting) {
            QVERIFY(SameLook(Look(boxes.kept), Look(boxes.plain)));
        }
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
