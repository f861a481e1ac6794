#include "platform/typed_number.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace morva;

class TestTypedNumber : public QObject {
    Q_OBJECT

private slots:
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("3abc") << u"3abc"_s << 3.0;
        QTest::newRow("blanks inside") << u"1 2"_s << 12.0;
        QTest::newRow("abc") << u"abc"_s << 0.0;
        QTest::newRow("-1") << u"-1"_s << -1.0;
        QTest::newRow("2.5") << u"2.5"_s << 2.5;
        QTest::newRow(".5") << u".5"_s << 0.5;
        QTest::newRow("1e3") << u"1e3"_s << 1000.0;
        QTest::newRow("1D2") << u"1D2"_s << 100.0;
        QTest::newRow("exponent without digits") << u"7e"_s << 7.0;
        QTest::newRow("leading blanks") << u"  7"_s << 7.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("sign alone") << u"-"_s << 0.0;
        QTest::newRow("dot alone") << u"."_s << 0.0;
        QTest::newRow("600x") << u"600x"_s << 600.0;
        QTest::newRow("full-width digits are not digits") << u"３"_s << 0.0;
        QTest::newRow("1e20") << u"1e20"_s << 1e20;
        QTest::newRow("overflow") << u"1e999"_s << std::numeric_limits<double>::infinity();
        QTest::newRow("negative overflow")
            << u"-1e999"_s << -std::numeric_limits<double>::infinity();
        QTest::newRow("underflow") << u"1e-999"_s << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(LeadingNumber(text), value);
    }

    void wholeNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("1.5 to even") << u"1.5"_s << true << 2;
        QTest::newRow("2.5 to even") << u"2.5"_s << true << 2;
        QTest::newRow("3.7") << u"3.7"_s << true << 4;
        QTest::newRow("-2.5") << u"-2.5"_s << true << -2;
        QTest::newRow("surrounding blanks") << u" 3 "_s << true << 3;
        QTest::newRow("largest") << u"2147483647"_s << true << 2147483647;
        QTest::newRow("smallest") << u"-2147483648"_s << true << std::numeric_limits<int>::min();
        QTest::newRow("3x") << u"3x"_s << false << 0;
        QTest::newRow("1 2") << u"1 2"_s << false << 0;
        QTest::newRow("2147483648") << u"2147483648"_s << false << 0;
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("abc") << u"abc"_s << false << 0;
    }
    void wholeNumber() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const std::optional<std::int32_t> n = WholeNumberToInt32(text);
        QCOMPARE(n.has_value(), ok);
        if (ok) {
            QCOMPARE(*n, value);
        }
    }

    void shortestDecimal_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("675") << 675.f << u"675"_s;
        QTest::newRow("662.5") << 662.5f << u"662.5"_s;
        QTest::newRow("0.1") << 0.1f << u"0.1"_s;
        QTest::newRow("-337.5") << -337.5f << u"-337.5"_s;
    }
    void shortestDecimal() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(ShortestDecimal(value), text);
    }
};

QTEST_APPLESS_MAIN(TestTypedNumber)
#include "tst_typed_number.moc"
