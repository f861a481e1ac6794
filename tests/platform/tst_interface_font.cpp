#include "platform/interface_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QtTest>

using namespace morva;

namespace {

bool CoversJapanese(const QString& family) {
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

bool Proportional(const QString& family) {
    const QFontMetricsF metrics(QFont(family, 12));
    return metrics.horizontalAdvance(QLatin1Char('i')) <
           metrics.horizontalAdvance(QLatin1Char('W'));
}

// A family Qt knows that has no Japanese glyphs, or empty.
QString LatinFamily() {
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (!CoversJapanese(family)) {
            return family;
        }
    }
    return QString();
}

// A family with Japanese glyphs other than except, or empty.
QString OtherJapaneseFamily(const QString& except) {
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (family != except) {
            return family;
        }
    }
    return QString();
}

} // namespace

class TestInterfaceFont : public QObject {
    Q_OBJECT

    QFont desktop_;

private slots:
    void init() { desktop_ = QApplication::font(); }
    void cleanup() { QApplication::setFont(desktop_); }

    void findsAFamilyThatCoversJapanese() {
        const QString family = FindJapaneseSansFamily();
        if (family.isEmpty()) {
            QSKIP("no font here covers Japanese");
        }
        QVERIFY2(CoversJapanese(family), qPrintable(family));
        // Latin text in it reads as in any desktop font, not as in a terminal, wherever a
        // Japanese font with proportional Latin letters is installed.
        bool anyProportional = false;
        for (const QString& other : QFontDatabase::families(QFontDatabase::Japanese)) {
            anyProportional = anyProportional || Proportional(other);
        }
        QVERIFY2(!anyProportional || Proportional(family), qPrintable(family));
    }

    // The application's font takes the Japanese family only where the desktop's has no
    // Japanese; its size and style stay.
    void interfaceFont_data() {
        QTest::addColumn<QString>("desktopFamily");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<bool>("taken");
        const QString japanese = FindJapaneseSansFamily();
        const QString latin = LatinFamily();
        if (japanese.isEmpty() || latin.isEmpty()) {
            QSKIP("needs a Japanese and a Latin-only font");
        }
        QTest::newRow("desktop font without Japanese") << latin << japanese << true;
        const QString other = OtherJapaneseFamily(japanese);
        if (!other.isEmpty()) {
            QTest::newRow("desktop font with Japanese") << other << japanese << false;
        }
        QTest::newRow("no Japanese font found") << latin << QString() << false;
    }
    void interfaceFont() {
        QFETCH(QString, desktopFamily);
        QFETCH(QString, japanese);
        QFETCH(bool, taken);
        QFont desktop(desktopFamily, 13, QFont::Bold, true);
        QApplication::setFont(desktop);
        PreferJapaneseInterfaceFont(japanese);
        const QFont now = QApplication::font();
        QCOMPARE(now.families(), taken ? QStringList{japanese} : desktop.families());
        QCOMPARE(now.pointSizeF(), 13.0);
        QCOMPARE(now.weight(), QFont::Bold);
        QVERIFY(now.italic());
    }
};

QTEST_MAIN(TestInterfaceFont)
#include "tst_interface_font.moc"
