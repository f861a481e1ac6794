/*
 * Holds the kept push and tool buttons against plain Qt buttons given the same setup, parent and
 * changes, and compares grabbed images of the two. The data functions pass factories and changes
 * as functions, so one test body serves both kinds of button. Where it matters that a look was
 * kept and not drawn again, a counting style on the kept button must report no draws. The last
 * test leaves buttons aside and compares a KeptPicture with a single blit, pixel for pixel.
 */
#include "platform/kept_look.h"
#include "tests/platform/counting_style.h"
#include "tests/platform/same_look.h"

#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace morva;
using morva::test::ActivateElsewhere;
using morva::test::CountingStyle;
using morva::test::Look;
using morva::test::SameLook;

namespace {

using Change = std::function<void(QAbstractButton*)>;
using Make = std::function<QAbstractButton*(QWidget*)>;

QIcon Swatch(Qt::GlobalColor colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Gives a plain button and its kept counterpart the same text, size and icon. The size is fixed
// here because SameLook fails at once on images of different sizes.
QAbstractButton* SetUp(QAbstractButton* button, bool tool) {
    button->setText(QStringLiteral("前のステップ"));
    button->resize(tool ? 66 : 140, tool ? 60 : 30);
    // A push button's icon goes beside its text, on the side the direction gives.
    button->setIcon(Swatch(Qt::blue));
    button->setIconSize(tool ? QSize(32, 32) : QSize(16, 16));
    if (auto* t = qobject_cast<QToolButton*>(button)) {
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    // Tool buttons start out checkable and push buttons do not, so a change that checks a push
    // button has to make it checkable first.
    button->setCheckable(tool);
    return button;
}

QAbstractButton* PlainPush(QWidget* parent) {
    return SetUp(new QPushButton(parent), false);
}
QAbstractButton* KeptPush(QWidget* parent) {
    // The empty text is only there for the constructor; SetUp sets the real one.
    return SetUp(new KeptPushButton(QString(), parent), false);
}
QAbstractButton* PlainTool(QWidget* parent) {
    return SetUp(new QToolButton(parent), true);
}
QAbstractButton* KeptTool(QWidget* parent) {
    return SetUp(new KeptToolButton(parent), true);
}

// A plain button and a kept one side by side in one parent, so that both take the same font
// and palette.
struct Pair {
    // Declared before the buttons because members are initialised in that order and both factories
    // take its address. It owns the buttons and deletes them with itself.
    QWidget parent;
    QAbstractButton* plain;
    QAbstractButton* kept;

    Pair(const Make& makePlain, const Make& makeKept)
        : plain(makePlain(&parent)), kept(makeKept(&parent)) {}
    void Both(const Change& change) {
        change(plain);
        change(kept);
    }
};

} // namespace

class TestKeptLook : public QObject {
    Q_OBJECT

private slots:
    // Painted, then changed: each repaint looks as the style draws the button now, never as it
    // was when its look was kept.
    void looksAsThePlainButton_data() {
        QTest::addColumn<Make>("makePlain");
        QTest::addColumn<Make>("makeKept");
        QTest::addColumn<Change>("change");
        // Each change is run on both kinds of button, so the 14 entries give 28 rows. A change
        // meant for one kind finds a null cast on the other and leaves it as it was, which then
        // repeats the unchanged case.
        const struct {
            const char* name;
            Change change;
        } changes[] = {
            {"unchanged", [](QAbstractButton*) {}},
            {"another text", [](QAbstractButton* b) { b->setText(QStringLiteral("次の%1")); }},
            {"pressed", [](QAbstractButton* b) { b->setDown(true); }},
            {"disabled", [](QAbstractButton* b) { b->setEnabled(false); }},
            {"checked",
             [](QAbstractButton* b) {
                 b->setCheckable(true);
                 b->setChecked(true);
             }},
            {"another icon", [](QAbstractButton* b) { b->setIcon(Swatch(Qt::red)); }},
            {"larger icon", [](QAbstractButton* b) { b->setIconSize(QSize(24, 24)); }},
            {"smaller", [](QAbstractButton* b) { b->resize(50, 26); }},
            {"larger font",
             [](QAbstractButton* b) {
                 QFont font = b->font();
                 font.setPointSizeF(font.pointSizeF() * 1.5);
                 b->setFont(font);
             }},
            {"other colours",
             [](QAbstractButton* b) {
                 QPalette palette = b->palette();
                 palette.setColor(QPalette::ButtonText, Qt::red);
                 palette.setColor(QPalette::Button, Qt::yellow);
                 b->setPalette(palette);
             }},
            {"under the mouse, raised only then",
             [](QAbstractButton* b) {
                 if (auto* t = qobject_cast<QToolButton*>(b)) {
                     t->setAutoRaise(true);
                 }
                 // Set by hand, so the style is told the mouse is over the button without a real
                 // pointer having to be there.
                 b->setAttribute(Qt::WA_UnderMouse, true);
             }},
            {"default button",
             [](QAbstractButton* b) {
                 if (auto* p = qobject_cast<QPushButton*>(b)) {
                     p->setDefault(true);
                 }
             }},
            {"text beside the icon",
             [](QAbstractButton* b) {
                 if (auto* t = qobject_cast<QToolButton*>(b)) {
                     t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                 }
             }},
            {"right to left", [](QAbstractButton* b) { b->setLayoutDirection(Qt::RightToLeft); }},
        };
        for (const auto& c : changes) {
            QTest::addRow("push button, %s", c.name)
                << Make(PlainPush) << Make(KeptPush) << c.change;
            QTest::addRow("tool button, %s", c.name)
                << Make(PlainTool) << Make(KeptTool) << c.change;
        }
    }
    void looksAsThePlainButton() {
        QFETCH(Make, makePlain);
        QFETCH(Make, makeKept);
        QFETCH(Change, change);
        Pair buttons(makePlain, makeKept);
        // Drawn straight, then kept, then from the kept look.
        for (int painting = 0; painting < 3; ++painting) {
            QVERIFY(SameLook(Look(buttons.kept), Look(buttons.plain)));
        }
        // The first painting after this would show an old look that was wrongly kept, and the
        // second a wrong one kept since the change.
        buttons.Both(change);
        for (int painting = 0; painting < 2; ++painting) {
            QVERIFY(SameLook(Look(buttons.kept), Look(buttons.plain)));
        }
    }

    // Looks kept ahead while the window is still hidden are what its first paintings show,
    // inactive and then active, with the focus where it was said to go: each looks as the
    // plain button does, and the style draws nothing more for it.
    void looksKeptAheadServeTheFirstPaintings_data() {
        QTest::addColumn<Make>("makePlain");
        QTest::addColumn<Make>("makeKept");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("focused");
        // The focus is a column of its own because it is not a change made to the button: it is
        // told to KeepLooksAhead and set on the window later.
        const struct {
            const char* name;
            Change change;
            bool focused;
        } states[] = {
            {"as made", [](QAbstractButton*) {}, false},
            {"with the focus", [](QAbstractButton*) {}, true},
            {"disabled", [](QAbstractButton* b) { b->setEnabled(false); }, false},
            {"checked",
             [](QAbstractButton* b) {
                 b->setCheckable(true);
                 b->setChecked(true);
             },
             false},
        };
        for (const auto& c : states) {
            QTest::addRow("push button, %s", c.name)
                << Make(PlainPush) << Make(KeptPush) << c.change << c.focused;
            QTest::addRow("tool button, %s", c.name)
                << Make(PlainTool) << Make(KeptTool) << c.change << c.focused;
        }
    }
    void looksKeptAheadServeTheFirstPaintings() {
        QFETCH(Make, makePlain);
        QFETCH(Make, makeKept);
        QFETCH(Change, change);
        QFETCH(bool, focused);
        QWidget elsewhere;
        // Another window has to be active first, so that the window under test can be painted
        // inactive.
        QVERIFY(ActivateElsewhere(elsewhere));
        Pair buttons(makePlain, makeKept);
        // Side by side, and away from the pointer: neither is under it.
        buttons.kept->move(0, 80);
        // The kept button starts at y 80, below a plain one at most 60 high, and ends by 140 at
        // the latest, inside the window's 160.
        buttons.parent.setGeometry(QRect(QCursor::pos() + QPoint(100, 100), QSize(200, 160)));
        // An inactive window's buttons in other colours, so that a look shows which it is.
        QPalette palette = buttons.parent.palette();
        palette.setColor(QPalette::Inactive, QPalette::Button, QColor(0xf0, 0xe0, 0x90));
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0x90, 0x10, 0x10));
        buttons.parent.setPalette(palette);
        CountingStyle plainStyle;
        CountingStyle keptStyle;
        // Each button has its own counter, so drawing the plain one never adds to the kept one's
        // count.
        buttons.plain->setStyle(&plainStyle);
        buttons.kept->setStyle(&keptStyle);
        buttons.Both(change);
        // Comes after the palette, the style and the change, since a look kept before them would
        // not match the button as shown. The casts are needed because QAbstractButton has no
        // KeepLooksAhead.
        if (auto* push = qobject_cast<KeptPushButton*>(buttons.kept)) {
            push->KeepLooksAhead(focused);
        } else {
            qobject_cast<KeptToolButton*>(buttons.kept)->KeepLooksAhead(focused);
        }
        QVERIFY(keptStyle.draws > 0);
        // The draws so far prove that looks were made ahead; from here on the count covers only
        // what showing the window costs.
        keptStyle.draws = 0;
        // Where the focus goes once the window is active.
        (focused ? buttons.kept : buttons.plain)->setFocus();
        buttons.parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&buttons.parent));
        // Showing the window may have made it active, so the other window is activated again
        // before the inactive looks are compared.
        QVERIFY(ActivateElsewhere(elsewhere));
        QVERIFY(SameLook(Look(buttons.kept), Look(buttons.plain)));
        buttons.parent.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&buttons.parent));
        QCOMPARE(buttons.kept->hasFocus(), focused);
        // The kept button is grabbed and its draws are counted before the focus moves. Two widgets
        // cannot hold the focus at once, and taking it from the kept button could make it paint a
        // look that was not kept ahead.
        const QImage kept = Look(buttons.kept);
        QCOMPARE(keptStyle.draws, 0);
        if (focused) {
            // The plain button needs the focus in its turn, or its image would lack the focus that
            // the kept one was grabbed with.
            buttons.plain->setFocus();
            QVERIFY(buttons.plain->hasFocus());
        }
        QVERIFY(SameLook(kept, Look(buttons.plain)));
    }

    // Two looks in turn, as a window shown again paints inactive, then active: each is kept,
    // neither is shown for the other, and a third drawn between them does not stick.
    void keepsTwoLooks() {
        QWidget parent;
        auto* button = SetUp(new KeptToolButton(&parent), true);
        auto* plain = SetUp(new QToolButton(&parent), true);
        const QImage unchecked = Look(plain);
        plain->setChecked(true);
        const QImage checked = Look(plain);
        // Still checked while disabled, which is the state the kept button is in when it is
        // disabled in the loop below.
        plain->setEnabled(false);
        const QImage disabled = Look(plain);
        // If two neighbouring states looked alike, showing one for the other would go unnoticed.
        QVERIFY(unchecked != checked && checked != disabled);
        for (int round = 0; round < 3; ++round) {
            button->setChecked(false);
            QVERIFY(SameLook(Look(button), unchecked));
            button->setChecked(true);
            QVERIFY(SameLook(Look(button), checked));
            // Only the middle round draws the third look: the first round runs without it, and the
            // last shows that the other two still come out right after it.
            if (round == 1) {
                button->setEnabled(false);
                QVERIFY(SameLook(Look(button), disabled));
                button->setEnabled(true);
            }
        }
    }

    // A kept picture put back with its plain middle filled, and the rest blitted, gives
    // exactly what one blit of the whole picture gives, wherever the middle ends.
    void putsBackWhatOneBlitDoes_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("split");
        const auto framed = [](QSize size, QRect plain, QImage::Format format, qreal ratio) {
            QImage picture(size, format);
            // Every pixel around the middle differs from its neighbours and from the middle.
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    // Red or green changes from one pixel to the next, and blue stays at 127 or
                    // less while the middle has 232, so no pixel of the frame can pass for the
                    // middle.
                    picture.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x * 7 + y * 13) & 0x7f));
                }
            }
            // The painter is a temporary that ends with this statement, before the picture is
            // copied out. The ratio is set afterwards, so the rectangle counts in the picture's
            // own pixels.
            QPainter(&picture).fillRect(plain, QColor(0xe0, 0xe4, 0xe8));
            picture.setDevicePixelRatio(ratio);
            return picture;
        };
        const QImage::Format opaque = QImage::Format_RGB32;
        QTest::newRow("a frame round a plain middle")
            << framed({433, 433}, {6, 24, 421, 403}, opaque, 1) << true;
        // The middle spans x 150 to 389 and y 40 to 289, which leaves 10 pixels at the right and
        // bottom but far more at the left and top.
        QTest::newRow("a middle off the centre")
            << framed({400, 300}, {150, 40, 240, 250}, opaque, 1) << true;
        QTest::newRow("a middle to every edge")
            << framed({300, 300}, {0, 0, 300, 300}, opaque, 1) << true;
        QTest::newRow("a middle to the left and top edges")
            << framed({300, 300}, {0, 0, 280, 270}, opaque, 1) << true;
        QTest::newRow("a middle too small")
            << framed({300, 300}, {140, 140, 60, 60}, opaque, 1) << false;
        QTest::newRow("a small picture") << framed({120, 100}, {2, 2, 116, 96}, opaque, 1) << false;
        QTest::newRow("a picture that may be seen through")
            << framed({433, 433}, {6, 24, 421, 403}, QImage::Format_ARGB32_Premultiplied, 1)
            << false;
        // The first row's frame with every number doubled; only the ratio and the size in pixels
        // differ from it.
        QTest::newRow("a picture at twice the pixels")
            << framed({866, 866}, {12, 48, 842, 806}, opaque, 2) << false;
    }
    void putsBackWhatOneBlitDoes() {
        QFETCH(QImage, picture);
        QFETCH(bool, split);
        const KeptPicture kept(picture);
        // The images below would match even if no picture were ever split, so the choice itself is
        // checked here.
        QCOMPARE(!kept.Plain().isEmpty(), split);
        const auto target = [&picture] {
            // Half see-through, so that a pixel blended or filled differently shows up against it.
            // The 20 spare pixels leave room for the shift: at ratio 2, moving by 5 and 7 is 10
            // and 14 pixels, and 14 + 866 = 880 still fits in 886.
            QImage onto(picture.size() + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
            onto.fill(QColor(0x10, 0x80, 0x30, 0x80));
            onto.setDevicePixelRatio(picture.devicePixelRatio());
            return onto;
        };
        QImage blitted = target();
        QImage put = target();
        {
            QPainter painter(&blitted);
            painter.translate(5, 7);
            painter.drawImage(QPointF(0, 0), picture);
        }
        {
            QPainter painter(&put);
            painter.translate(5, 7);
            kept.Draw(painter);
        }
        // Exact, unlike SameLook, and over the whole target, so a pixel drawn outside the
        // picture's place fails too.
        QCOMPARE(put, blitted);
    }
};

// The test class is declared in this source file, so its moc output is included after it.
QTEST_MAIN(TestKeptLook)
#include "tst_kept_look.moc"
