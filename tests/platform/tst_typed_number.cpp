/*
 * Checks three conversions between text and numbers against tables of cases. LeadingNumber is
 * lenient: it takes the number a text begins with and gives 0 where there is none.
 * WholeNumberToInt32 is strict: the whole text must be a number, which is rounded with halves
 * going to even and must then fit 32 bits, or there is no value. ShortestDecimal goes the other
 * way and writes a float in plain digits without an exponent. The cases share no state.
 */
#include "platform/typed_number.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

class TestTypedNumber : public QObject {
    Q_OBJECT

private slots:
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("3abc") << u"3abc"_s << 3.0;
        // Blanks between digits are skipped, so this reads as 12; WholeNumberToInt32 refuses the
        // same text below.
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
        QTest::newRow("negative underflow") << u"-1e-999"_s << -0.0;
        QTest::newRow("blank before the exponent's sign") << u"1e -5"_s << 1e-5;
        QTest::newRow("blank after the exponent's sign") << u"1e- 5"_s << 1e-5;

        // Out of range is told by the value, whatever the sign of its exponent.
        const QString zeros309(309, u'0');
        const QString zeros330(330, u'0');
        QTest::newRow("10^309 with e-0") << u"1"_s + zeros309 + u"e-0"_s << kInf;
        QTest::newRow("-10^309 with e-0") << u"-1"_s + zeros309 + u"e-0"_s << -kInf;
        QTest::newRow("10^308 fits") << u"1"_s + QString(308, u'0') << 1e308;
        // 10^320 times 10^-5 is 10^315, above the largest double of about 1.8 * 10^308, though the
        // exponent is negative.
        QTest::newRow("10^315 with e-5") << u"1"_s + QString(320, u'0') + u"e-5"_s << kInf;
        QTest::newRow("10^-331 without exponent") << u"0."_s + zeros330 + u"1"_s << 0.0;
        QTest::newRow("-10^-331 without exponent") << u"-0."_s + zeros330 + u"1"_s << -0.0;
        QTest::newRow("10^-301 fits") << u"0."_s + QString(300, u'0') + u"1"_s << 1e-301;
        QTest::newRow("10^309 as a fraction with e+313") << u"0.0001e313"_s << kInf;
        // The smallest subnormal is about 4.94 * 10^-324. 10^-324 is less than half of it and
        // rounds to 0, while 5e-324 in the next row rounds to it.
        QTest::newRow("10^-324 as 100e-326") << u"100e-326"_s << 0.0;
        QTest::newRow("the smallest subnormal") << u"5e-324"_s << 5e-324;
        // Here 331 zeros precede the 1, so the digits stand for 10^-332 and e1 makes that 10^-331:
        // too small in spite of the positive exponent.
        QTest::newRow("10^-331 with e+1") << u"0."_s + zeros330 + u"01e1"_s << 0.0;
        QTest::newRow("exponent past 64 bits") << u"1e99999999999999999999999"_s << kInf;
        QTest::newRow("negative exponent past 64 bits") << u"1e-99999999999999999999999"_s << 0.0;
        QTest::newRow("zero with a huge exponent") << u"0e99999999999999999999999"_s << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        const double read = LeadingNumber(text);
        QCOMPARE(read, value);
        // QCOMPARE takes 0.0 and -0.0 as equal, so the sign is compared by itself; -1e-999 must
        // give -0.0.
        QCOMPARE(std::signbit(read), std::signbit(value));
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
        // Written out, -2147483648 would not be an int, as 2147483648 does not fit one before the
        // minus applies, and the column takes int.
        QTest::newRow("smallest") << u"-2147483648"_s << true << std::numeric_limits<int>::min();
        QTest::newRow("3x") << u"3x"_s << false << 0;
        QTest::newRow("1 2") << u"1 2"_s << false << 0;
        QTest::newRow("2147483648") << u"2147483648"_s << false << 0;
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("abc") << u"abc"_s << false << 0;
        QTest::newRow("D exponent") << u"1D2"_s << true << 100;
        QTest::newRow("exponent without digits") << u"7e"_s << false << 0;
        QTest::newRow("1e9") << u"1e9"_s << true << 1'000'000'000;
        QTest::newRow("1e10") << u"1e10"_s << false << 0;
        QTest::newRow("below the range") << u"-2147483649"_s << false << 0;
        // The range applies after rounding: this half goes to the even 2147483648, one too many,
        // while -2147483648.5 below goes to the even -2147483648 and fits.
        QTest::newRow("a half above the largest") << u"2147483647.5"_s << false << 0;
        QTest::newRow("a half below the largest") << u"2147483646.5"_s << true << 2147483646;
        QTest::newRow("a half below the smallest")
            << u"-2147483648.5"_s << true << std::numeric_limits<int>::min();
        QTest::newRow("10^309 with e-0") << u"1"_s + QString(309, u'0') + u"e-0"_s << false << 0;
        // A value too small for a double is no failure: it reads as 0, whereas the one too large
        // above is refused.
        QTest::newRow("10^-331") << u"0."_s + QString(330, u'0') + u"1"_s << true << 0;
        QTest::newRow("-10^-331") << u"-0."_s + QString(330, u'0') + u"1"_s << true << 0;
    }
    void wholeNumber() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const std::optional<std::int32_t> n = WholeNumberToInt32(text);
        QCOMPARE(n.has_value(), ok);
        // Refused rows have no value to read; their 0 just fills the column.
        if (ok) {
            QCOMPARE(*n, value);
        }
    }

    void shortestDecimal_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("675") << 675.f << u"675"_s;
        QTest::newRow("662.5") << 662.5f << u"662.5"_s;
        // 0.1f is not exactly 0.1; the text has just the digits that pick out this float, not
        // those of its exact value.
        QTest::newRow("0.1") << 0.1f << u"0.1"_s;
        QTest::newRow("-337.5") << -337.5f << u"-337.5"_s;
        // Past six digits a single is still written in full, never rounded to six digits.
        QTest::newRow("1234567") << 1234567.f << u"1234567"_s;
        QTest::newRow("16777216") << 16777216.f << u"16777216"_s;
        QTest::newRow("2^31 from a file") << 2147483648.f << u"2147483648"_s;
        QTest::newRow("1234.567") << 1234.567f << u"1234.567"_s;
        // Where an exponent would be shorter, still plain digits.
        QTest::newRow("10^8 from a file") << 100000000.f << u"100000000"_s;
        QTest::newRow("-2^31 from a file") << -2147483648.f << u"-2147483648"_s;
        QTest::newRow("a thousandth") << 0.001f << u"0.001"_s;
        // 1e30f is exactly this whole number, and it is written with all its digits, not as a 1
        // and thirty zeros.
        QTest::newRow("far off") << 1e30f << u"1000000015047466219876688855040"_s;
    }
    void shortestDecimal() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(ShortestDecimal(value), text);
    }
};

// The functions under test work on plain values, so no application object is created.
QTEST_APPLESS_MAIN(TestTypedNumber)
#include "tst_typed_number.moc"
