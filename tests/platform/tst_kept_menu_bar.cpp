#include "platform/kept_menu_bar.h"
#include "tests/platform/counting_style.h"
#include "tests/platform/same_look.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <functional>
#include <memory>

using namespace morva;
using morva::test::ActivateElsewhere;
using morva::test::CountingStyle;
using morva::test::Look;
using morva::test::SameLook;

namespace {

using Change = std::function<void(QMenuBar*)>;

void AddMenus(QMenuBar* bar) {
    bar->addMenu(QStringLiteral("ファイル(&F)"));
    bar->addMenu(QStringLiteral("編集(&E)"));
    bar->addMenu(QStringLiteral("ヘルプ(&H)"));
}

// A plain menu bar and a kept one, each in a window of its own of the same size, so that
// both take the same font, palette and state.
struct Pair {
    QWidget plainWindow;
    QWidget keptWindow;
    QMenuBar* plain = new QMenuBar(&plainWindow);
    QMenuBar* kept = new KeptMenuBar(&keptWindow);

    Pair() {
        for (QWidget* w : {&plainWindow, &keptWindow}) {
            w->resize(452, 120);
        }
        AddMenus(plain);
        AddMenus(kept);
        for (QMenuBar* bar : {plain, kept}) {
            bar->setGeometry(0, 0, 452, bar->sizeHint().height());
        }
    }
    void Both(const Change& change) {
        change(plain);
        change(kept);
    }
    void Show() {
        plainWindow.show();
        keptWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plainWindow));
        QVERIFY(QTest::qWaitForWindowExposed(&keptWindow));
    }
    void Hide() {
        plainWindow.hide();
        keptWindow.hide();
    }
    // The items stand at the same places and the bars look alike, now and once the kept
    // bar has kept its look.
    bool Alike() {
        const QList<QAction*> p = plain->actions();
        const QList<QAction*> k = kept->actions();
        if (p.size() != k.size()) {
            return false;
        }
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (plain->actionGeometry(p[i]) != kept->actionGeometry(k[i])) {
                qWarning() << "item" << i << plain->actionGeometry(p[i])
                           << kept->actionGeometry(k[i]);
                return false;
            }
        }
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            if (!SameLook(Look(plain), Look(kept))) {
                qWarning() << "round" << round;
                return false;
            }
        }
        return true;
    }
};

void RenameFirst(QMenuBar* bar) {
    bar->actions().first()->setText(QStringLiteral("ファイルとその他(&F)"));
}

void LargerFont(QMenuBar* bar) {
    QFont font = bar->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    bar->setFont(font);
}

} // namespace

class TestKeptMenuBar : public QObject {
    Q_OBJECT

private slots:
    // Changed while shown: each painting looks as Qt draws the bar now.
    void looksAsThePlainBarWhileShown_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("unchanged") << Change([](QMenuBar*) {});
        QTest::newRow("an item renamed") << Change(RenameFirst);
        QTest::newRow("an item renamed to a text as wide")
            << Change([](QMenuBar* b) { b->actions().at(1)->setText(QStringLiteral("表示(&E)")); });
        QTest::newRow("an item disabled")
            << Change([](QMenuBar* b) { b->actions().at(1)->setEnabled(false); });
        QTest::newRow("an item hidden")
            << Change([](QMenuBar* b) { b->actions().at(1)->setVisible(false); });
        QTest::newRow("an item added")
            << Change([](QMenuBar* b) { b->addMenu(QStringLiteral("表示(&V)")); });
        QTest::newRow("a larger font") << Change(LargerFont);
        QTest::newRow("other colours") << Change([](QMenuBar* b) {
            QPalette palette = b->palette();
            palette.setColor(QPalette::ButtonText, Qt::red);
            palette.setColor(QPalette::WindowText, Qt::red);
            palette.setColor(QPalette::Window, Qt::yellow);
            palette.setColor(QPalette::Button, Qt::yellow);
            b->setPalette(palette);
        });
        QTest::newRow("right to left")
            << Change([](QMenuBar* b) { b->setLayoutDirection(Qt::RightToLeft); });
        QTest::newRow("narrower") << Change([](QMenuBar* b) { b->resize(150, b->height()); });
        QTest::newRow("disabled bar") << Change([](QMenuBar* b) { b->setEnabled(false); });
    }
    void looksAsThePlainBarWhileShown() {
        QFETCH(Change, change);
        Pair pair;
        pair.Show();
        QVERIFY(pair.Alike());
        pair.Both(change);
        QVERIFY(pair.Alike());
    }

    // Changed while its window is hidden: shown again, the bar lays out what it now shows,
    // and then keeps that too through further showings.
    void laysOutWhatChangedWhileHidden_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("unchanged") << Change([](QMenuBar*) {});
        QTest::newRow("an item renamed") << Change(RenameFirst);
        QTest::newRow("an item hidden")
            << Change([](QMenuBar* b) { b->actions().at(0)->setVisible(false); });
        QTest::newRow("an item removed")
            << Change([](QMenuBar* b) { b->removeAction(b->actions().at(1)); });
        QTest::newRow("a larger font") << Change(LargerFont);
        QTest::newRow("right to left")
            << Change([](QMenuBar* b) { b->setLayoutDirection(Qt::RightToLeft); });
        QTest::newRow("wider") << Change([](QMenuBar* b) { b->resize(300, b->height()); });
    }
    void laysOutWhatChangedWhileHidden() {
        QFETCH(Change, change);
        Pair pair;
        for (int showing = 0; showing < 3; ++showing) {
            pair.Show();
            QVERIFY(pair.Alike());
            pair.Hide();
            if (showing == 1) {
                pair.Both(change);
            }
        }
        pair.Show();
        QVERIFY(pair.Alike());
    }

    // The looks kept while the window is still hidden are what its first paintings show,
    // inactive and then active: each looks as the plain bar does, and the style draws
    // nothing for it, but where the inactive colours are others: the inactive look is then
    // drawn, and the active one still kept ahead.
    void looksKeptAheadServeTheFirstPaintings_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("inactiveKept");
        QTest::newRow("as made") << Change([](QMenuBar*) {}) << true;
        QTest::newRow("an item disabled")
            << Change([](QMenuBar* b) { b->actions().at(1)->setEnabled(false); }) << true;
        QTest::newRow("disabled bar") << Change([](QMenuBar* b) { b->setEnabled(false); }) << true;
        QTest::newRow("right to left")
            << Change([](QMenuBar* b) { b->setLayoutDirection(Qt::RightToLeft); }) << true;
        QTest::newRow("other inactive colours") << Change([](QMenuBar* b) {
            QPalette palette = b->palette();
            for (const QPalette::ColorRole role :
                 {QPalette::Window, QPalette::Button, QPalette::Base}) {
                palette.setColor(QPalette::Inactive, role, QColor(0xf0, 0xe0, 0x90));
            }
            for (const QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
                palette.setColor(QPalette::Inactive, role, QColor(0x90, 0x10, 0x10));
            }
            b->setPalette(palette);
        }) << false;
    }
    void looksKeptAheadServeTheFirstPaintings() {
        QFETCH(Change, change);
        QFETCH(bool, inactiveKept);
        QWidget elsewhere;
        QVERIFY(ActivateElsewhere(elsewhere));
        Pair pair;
        // Away from the pointer: neither bar is under it.
        pair.plainWindow.move(QCursor::pos() + QPoint(100, 100));
        pair.keptWindow.move(QCursor::pos() + QPoint(100, 300));
        CountingStyle style;
        pair.kept->setStyle(&style);
        pair.Both(change);
        static_cast<KeptMenuBar*>(pair.kept)->KeepLooksAhead();
        QVERIFY(style.draws > 0);
        style.draws = 0;
        pair.Show();
        QVERIFY(ActivateElsewhere(elsewhere));
        QVERIFY(SameLook(Look(pair.kept), Look(pair.plain)));
        QCOMPARE(style.draws == 0, inactiveKept);
        // An inactive look drawn is kept once its painting is over.
        QCoreApplication::processEvents();
        style.draws = 0;
        pair.keptWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pair.keptWindow));
        const QImage kept = Look(pair.kept);
        QCOMPARE(style.draws, 0);
        pair.plainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pair.plainWindow));
        QVERIFY(SameLook(kept, Look(pair.plain)));
    }

    // Changed after its looks were kept ahead: shown, the bar lays out and looks as the
    // plain one, now and at later showings.
    void laysOutWhatChangedAfterKeepingAhead_data() { laysOutWhatChangedWhileHidden_data(); }
    void laysOutWhatChangedAfterKeepingAhead() {
        QFETCH(Change, change);
        Pair pair;
        static_cast<KeptMenuBar*>(pair.kept)->KeepLooksAhead();
        pair.Both(change);
        for (int showing = 0; showing < 2; ++showing) {
            pair.Show();
            QVERIFY(pair.Alike());
            pair.Hide();
        }
    }

    // Kept ahead while its window was laid out still: the bar then stands at another size
    // and keeps nothing that its paintings could take for their look.
    void nothingKeptAheadBeforeItsWindowLaysItOut() {
        QMainWindow plainWindow;
        QMainWindow keptWindow;
        plainWindow.setGeometry(QRect(QCursor::pos() + QPoint(100, 100), QSize(452, 120)));
        keptWindow.setGeometry(QRect(QCursor::pos() + QPoint(100, 300), QSize(452, 120)));
        plainWindow.setMenuBar(new QMenuBar(&plainWindow));
        keptWindow.setMenuBar(new KeptMenuBar(&keptWindow));
        AddMenus(plainWindow.menuBar());
        AddMenus(keptWindow.menuBar());
        static_cast<KeptMenuBar*>(keptWindow.menuBar())->KeepLooksAhead();
        for (QMainWindow* w : {&plainWindow, &keptWindow}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowActive(w));
        }
        QCOMPARE(keptWindow.menuBar()->size(), plainWindow.menuBar()->size());
        QVERIFY(SameLook(Look(keptWindow.menuBar()), Look(plainWindow.menuBar())));
    }
};

QTEST_MAIN(TestKeptMenuBar)
#include "tst_kept_menu_bar.moc"
