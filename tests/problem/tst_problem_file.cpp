/*
 * Tests the CSV problem-file reader and writer: formatting and parsing of a step line, whole-file
 * reads and refusals, and writes that must replace a file completely or leave it as it was.
 * Table-driven tests get their rows from a slot of the same name ending in _data. Reads mostly go
 * through one helper that compares the public reader with two forced ways of reading, and the
 * larger tests also compare with a separate literal reference reader working on the same bytes.
 * Write tests look at the bytes on disk and at the folder's entries, so that a leftover temporary
 * file shows. Files go into a temporary directory shared by the test object, except where a test
 * mounts over a folder or lists its entries and therefore makes its own.
 */
#include "problem/file_internal.h"
#include "problem/live_shape.h"
#include "problem/problem_file.h"
#include "problem/step_store.h"
#include "support/file_bytes.h"
#include "support/reference_parse.h"
#include "support/reference_read.h"
#include "support/scratch_mount.h"
#include "support/store_records.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace morva;

// QTest::addColumn and QFETCH need these types known to Qt's meta-type system. The macro has to
// stand at global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(morva::StepRecord)
Q_DECLARE_METATYPE(std::vector<morva::StepRecord>)

namespace {

// The ends of the 32-bit range that a field may hold. One step beyond either, 2147483648 or
// -2147483649, must be refused.
constexpr int kMin = std::numeric_limits<std::int32_t>::min();
constexpr int kMax = std::numeric_limits<std::int32_t>::max();

// Takes top before left, while a line in the file has left before top: Rec(1, 500, 500, 240, 120)
// is the line "1,500,500,120,240". Check this order first when an expected record seems to have
// its positions swapped.
StepRecord Rec(int kind, int height, int width, int top, int left) {
    return StepRecord{kind, height, width, top, left};
}

// Gives steps that the reader accepts, with kinds 0 to 5 and sizes 500 to 5499. Top is -i and left
// is i, so no two records are equal and a lost, doubled or moved step shows in a comparison. For i
// = 1000 the record is kind 4, height 1500, width 500 + 7000 % 5000 = 2500, top -1000, left 1000.
std::vector<StepRecord> ManySteps(int n) {
    std::vector<StepRecord> records;
    records.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        records.push_back(Rec(i % 6, 500 + i % 5000, 500 + (i * 7) % 5000, -i, i));
    }
    return records;
}

// The read both ways, the careful parser alone and with SSE2 taking the usual line, which
// must agree: every test that reads checks both.
std::optional<std::vector<StepRecord>> Read(const QString& path) {
    using file_internal::WholeLines;
    // The public reader's result is the one compared and returned; the two forced ways are checked
    // against it. Two refusals compare equal, since both are empty optionals.
    const auto usual = ReadStepRecords(path);
    for (const WholeLines lines : {WholeLines::Careful, WholeLines::Sse2}) {
        // qFail is called directly because QFAIL also contains a plain return, which a function
        // returning a value cannot use. It marks the running test as failed but does not leave it,
        // so the caller goes on with the usual result.
        if (file_internal::ReadStepRecordsWith(path, lines) != usual) {
            QTest::qFail(qPrintable(QStringLiteral("the ways of reading disagree (%1)")
                                        .arg(static_cast<int>(lines))),
                         __FILE__, __LINE__);
        }
    }
    return usual;
}

// Writes records cut into pieces at the given indices (a repeated index or one at the end
// makes an empty piece) and gives the file's bytes.
QByteArray WrittenInPieces(const QString& path, const std::vector<StepRecord>& records,
                           const QList<int>& cuts) {
    // The spans point into records and copy nothing, so records must outlive the write.
    std::vector<std::span<const StepRecord>> pieces;
    std::size_t from = 0;
    // Cuts must be in ascending order and no larger than the record count, because the length is
    // an unsigned difference that would wrap round. With 147461 records, cuts {5, 5, 5, 32768}
    // give pieces of 5, 0, 0, 32763 and, from the line after the loop, 114693.
    for (const int cut : cuts) {
        pieces.emplace_back(records.data() + from, static_cast<std::size_t>(cut) - from);
        from = static_cast<std::size_t>(cut);
    }
    pieces.emplace_back(records.data() + from, records.size() - from);
    // A failed write gives a text that no written file can equal, so the caller's comparison of
    // bytes fails instead of passing on an old file left under the same name.
    return WriteStepRecords(path, pieces) ? FileBytes(path) : QByteArray("<not written>");
}

// The 47 bytes of the first line, without a line end. Left stands before Top here, as in the step
// lines.
const QByteArray kHeader = "Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop";
// The content a target holds before a write that is meant to replace it or to fail. Its step
// differs from those the tests write, so changed bytes are noticed. It is built from kHeader and
// must stay below it, since objects in one source file are initialised in order of definition.
const QByteArray kPrevious = kHeader + "\r\n3,1000,1000,200,300\r\n";

} // namespace

// Qt Test runs the private slots in the order they are declared, once for each row of the matching
// _data slot. dir_ lives as long as the object, so files stay there between rows and tests; a test
// that reuses a name overwrites the earlier file before reading it.
class TestProblemFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void formatStepLine_data() {
        QTest::addColumn<StepRecord>("record");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("new problem")
            << Rec(1, 500, 500, 240, 120) << QByteArray("1,500,500,120,240");
        // Four different small numbers after the kind, so that any exchange of two fields changes
        // the line: top 5 and left 4 must come out as "...,4,5".
        QTest::newRow("left before top") << Rec(0, 2, 3, 5, 4) << QByteArray("0,2,3,4,5");
        QTest::newRow("signs and widths")
            << Rec(5, 50, -50, 12345, 0) << QByteArray("5,50,-50,0,12345");
        // Formatting and parsing a line do not check the range of kind or sizes, so even a kind of
        // -2147483648 goes through here. Refusing such values belongs to reading a file, as the
        // read rows show.
        QTest::newRow("extremes")
            << Rec(kMin, kMax, kMin, kMax, kMin)
            << QByteArray("-2147483648,2147483647,-2147483648,-2147483648,2147483647");
    }
    void formatStepLine() {
        QFETCH(StepRecord, record);
        QFETCH(QByteArray, line);
        QCOMPARE(QByteArray::fromStdString(FormatStepLine(record)), line);
        // The same record must also come back from its own line, which ties the parser's field
        // order to the formatter's.
        QCOMPARE(ParseStepLine(FormatStepLine(record)), std::optional<StepRecord>(record));
    }

    // The first character is never taken as the separator: the search for a comma starts after it.
    // So ",1,2" loses ",1" and leaves "2", ",," leaves an empty rest, and a lone "," counts as
    // having no separator at all.
    void dropFirstField_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("two fields") << QByteArray("12,34") << true << QByteArray("34");
        QTest::newRow("comma first is part of the field")
            << QByteArray(",1,2") << true << QByteArray("2");
        QTest::newRow("two commas at once") << QByteArray(",,") << true << QByteArray();
        QTest::newRow("trailing comma") << QByteArray("1,") << true << QByteArray();
        QTest::newRow("lone comma") << QByteArray(",") << false << QByteArray();
        QTest::newRow("no comma") << QByteArray("123") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
    }
    void dropFirstField() {
        QFETCH(QByteArray, text);
        QFETCH(bool, found);
        QFETCH(QByteArray, rest);
        const auto result = DropFirstField(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        QCOMPARE(result.has_value(), found);
        // Where no separator is found there is no rest to look at, and the rest column of those
        // rows is not used.
        if (found) {
            QCOMPARE(QByteArray(result->data(), static_cast<qsizetype>(result->size())), rest);
        }
    }

    // Each row but the last is a valid line with one thing wrong, so a row that starts to pass
    // points at the rule that was lost. The number rows sit just outside the 32-bit range,
    // 2147483648 above and -2147483649 below, and one has far more digits than any integer type
    // holds.
    void parseStepLineRefuses_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("four fields") << QByteArray("1,500,500,120");
        QTest::newRow("six fields") << QByteArray("1,500,500,120,240,7");
        QTest::newRow("leading comma") << QByteArray(",1,500,500,120,240");
        QTest::newRow("empty field") << QByteArray("1,,500,120,240");
        QTest::newRow("empty last field") << QByteArray("1,500,500,120,");
        QTest::newRow("blank") << QByteArray("1, 500,500,120,240");
        QTest::newRow("trailing blank") << QByteArray("1,500,500,120,240 ");
        QTest::newRow("plus sign") << QByteArray("1,+500,500,120,240");
        QTest::newRow("lone minus") << QByteArray("1,-,500,120,240");
        QTest::newRow("fraction") << QByteArray("1,500.0,500,120,240");
        QTest::newRow("letters") << QByteArray("1,abc,500,120,240");
        QTest::newRow("grouping") << QByteArray("1,5 000,500,120,240");
        QTest::newRow("2^31") << QByteArray("1,2147483648,500,120,240");
        QTest::newRow("below -2^31") << QByteArray("1,500,500,-2147483649,240");
        QTest::newRow("many digits") << QByteArray("1,500,500,120,99999999999999999999999");
        QTest::newRow("spaces only") << QByteArray("   ");
    }
    void parseStepLineRefuses() {
        QFETCH(QByteArray, line);
        QVERIFY(!ParseStepLine(line.toStdString()).has_value());
    }

    void parseStepLineAgreesWithTheFieldByFieldRule() {
        // Lines of three to six fields drawn from tokens near every edge, compared with the
        // literal rule.
        std::mt19937 random(20261222);
        // Seven of these 18 tokens are valid fields: 0, 7, -0, -12, 0042 and the two 32-bit
        // extremes. The token "," puts an extra separator into the line, so that empty fields and
        // lines of more than six fields turn up as well.
        const std::vector<std::string> tokens{
            "",     "0",          "7",          "-",           "-0",          "-12",
            "0042", "2147483647", "2147483648", "-2147483648", "-2147483649", " 1",
            "1 ",   "1x",         ",",          "99999999999", "+1",          "1-"};
        std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
        std::uniform_int_distribution<int> fieldCount(3, 6);
        int accepted = 0;
        // The fixed seed makes a failure repeat from run to run with the same standard library,
        // and the message on a mismatch holds the offending line.
        for (int i = 0; i < 100'000; ++i) {
            std::string line;
            for (int n = fieldCount(random); n > 0; --n) {
                line += tokens[pick(random)];
                if (n > 1) {
                    line += ',';
                }
            }
            const auto fast = ParseStepLine(line);
            if (fast != ReferenceParseStepLine(line)) {
                QFAIL(qPrintable(
                    QStringLiteral("disagree on \"%1\"").arg(QString::fromStdString(line))));
            }
            accepted += fast.has_value();
        }
        // Guards against a run that compares nothing but refusals. A quarter of the lines have
        // five fields, and each field is valid with a chance of 7 in 18, so about 100000 / 4 *
        // (7/18)^5 = 222 accepted lines are expected. Adding invalid tokens lowers this quickly.
        QVERIFY(accepted > 100);
    }

    void parseStepLineReadsEveryFieldWhole() {
        // Leading zeros and a negative zero are ordinary numbers: "0005" is 5 and "-0" is 0. The
        // last two fields are left -50 and top 50, hence the swapped order in the record.
        QCOMPARE(ParseStepLine("0005,-0,12345,-50,50"),
                 std::optional<StepRecord>(Rec(5, 0, 12345, 50, -50)));
    }

    void roundTrip() {
        // Sizes are zero or more and kinds lie in 0 to 5, since reading a file refuses the rest.
        // Positions may take the whole 32-bit range.
        const std::vector<StepRecord> records{Rec(1, 50, 50, -50, 12345), Rec(0, 0, 12345, 0, -50),
                                              Rec(5, kMax, kMax, kMin, kMax),
                                              Rec(2, 0, 0, kMax, kMin), Rec(4, 675, 675, 240, 120)};
        const QString path = Path(QStringLiteral("round.csv"));
        QVERIFY(WriteStepRecords(path, records));
        QCOMPARE(Read(path), std::optional(records));
    }

    // 200001 steps make about five million bytes, several of the reader's 1 MiB pieces. They are
    // also 12 full writer chunks of 16384 lines and a part of one with 3393 lines.
    void manyStepsRoundTripAcrossChunks() {
        // Several read chunks and record blocks, so that lines split across both.
        const std::vector<StepRecord> records = ManySteps(200'001);
        const QString path = Path(QStringLiteral("many.csv"));
        QVERIFY(WriteStepRecords(path, records));
        QCOMPARE(Read(path), std::optional(records));
    }

    // The writer's chunks of lines (16384 each) run across pieces: empty pieces and cuts on
    // and beside a chunk's edge change no byte, on one thread and on several.
    void piecesWriteAsOneArray_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QList<int>>("cuts");
        // Has to equal the writer's own chunk size. If that changes and this does not, the rows
        // still pass but their cuts no longer fall on or beside an edge.
        const int chunk = 16384;
        // 147461 steps: nine full chunks and a last one of five lines, so the end of the array is
        // not a chunk's edge.
        const int threaded = 9 * chunk + 5;
        QTest::newRow("one thread, empty first") << 3 * chunk << QList<int>{0};
        QTest::newRow("one thread, one line a piece") << 7 << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("on a chunk's edge") << threaded << QList<int>{chunk, 3 * chunk};
        // Gives pieces of 16383, 2 and 131076 steps. The middle piece holds the last line of the
        // first chunk and the first line of the second, so one short piece has to be shared
        // between two chunks.
        QTest::newRow("beside a chunk's edge") << threaded << QList<int>{chunk - 1, chunk + 1};
        QTest::newRow("empty in the middle") << threaded << QList<int>{5, 5, 5, 2 * chunk};
        // A cut at the very end leaves an empty piece after the last step, which must add nothing,
        // not even a line end.
        QTest::newRow("empty last") << threaded << QList<int>{threaded};
    }
    void piecesWriteAsOneArray() {
        QFETCH(int, steps);
        QFETCH(QList<int>, cuts);
        const std::vector<StepRecord> records = ManySteps(steps);
        const QString whole = Path(QStringLiteral("whole.csv"));
        QVERIFY(WriteStepRecords(whole, records));
        // The file written from the plain array is the reference, and both are compared as bytes
        // because a read back could hide differences in line ends.
        QVERIFY(WrittenInPieces(Path(QStringLiteral("pieces.csv")), records, cuts) ==
                FileBytes(whole));
    }

    void newProblemSavedAtOnceIs68Bytes() {
        StepStore store;
        store.ResetStore();
        PlainLiveShape shape;
        NewProblemShape(shape);
        // The store is reset first and the shape filled in before it is committed, since Pieces()
        // is what gets written and the new problem's step reaches the store through this call.
        store.CommitLiveShape(shape); // every save commits first
        const QString path = Path(QStringLiteral("new.csv"));
        QVERIFY(WriteStepRecords(path, store.Pieces()));
        const QByteArray bytes = FileBytes(path);
        QCOMPARE(bytes, kHeader + "\r\n1,500,500,120,240\r\n");
        // 47 bytes of header and 17 of step line, with two bytes of line end after each: 49 + 19 =
        // 68.
        QCOMPARE(bytes.size(), 68);
    }

    void read_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<StepRecord>>("records"); // empty: the read fails
        const std::vector<StepRecord> none;
        const StepRecord a = Rec(1, 500, 500, 240, 120);
        const StepRecord b = Rec(3, 700, 800, 20, 10);
        QTest::newRow("empty file") << QByteArray() << none;
        QTest::newRow("header only") << kHeader + "\r\n" << none;
        QTest::newRow("header without line end") << kHeader << none;
        QTest::newRow("header and blank lines") << kHeader + "\r\n\r\n\r\n" << none;
        QTest::newRow("one step") << kHeader + "\r\n1,500,500,120,240\r\n" << std::vector{a};
        QTest::newRow("last line without end")
            << kHeader + "\r\n1,500,500,120,240" << std::vector{a};
        // The first line is dropped whatever it says. The next row shows the cost: without a
        // header, the first step is taken for one and lost.
        QTest::newRow("header not compared")
            << QByteArray("anything at all\r\n1,500,500,120,240\r\n") << std::vector{a};
        QTest::newRow("no header loses the first step")
            << QByteArray("3,700,800,10,20\r\n1,500,500,120,240\r\n") << std::vector{a};
        QTest::newRow("blank lines skipped")
            << kHeader + "\r\n\r\n1,500,500,120,240\r\n\r\n3,700,800,10,20\r\n\r\n"
            << std::vector{a, b};
        QTest::newRow("LF line ends") << kHeader + "\n1,500,500,120,240\n3,700,800,10,20\n"
                                      << std::vector{a, b};
        QTest::newRow("CR line ends")
            << kHeader + "\r1,500,500,120,240\r3,700,800,10,20" << std::vector{a, b};
        // "\r\r\n" is a CR line end followed by a CR LF one, so it leaves an empty line between
        // the steps, and empty lines are skipped.
        QTest::newRow("mixed line ends")
            << kHeader + "\n1,500,500,120,240\r\r\n3,700,800,10,20\r" << std::vector{a, b};
        // A line of spaces is not an empty line. It is parsed as a step, fails, and takes the good
        // step before it down with it.
        QTest::newRow("spaces-only line") << kHeader + "\r\n1,500,500,120,240\r\n  \r\n" << none;
        QTest::newRow("four fields") << kHeader + "\r\n1,500,500,120\r\n" << none;
        QTest::newRow("leading comma") << kHeader + "\r\n,1,500,500,120,240\r\n" << none;
        QTest::newRow("sixth field") << kHeader + "\r\n1,500,500,120,240,0\r\n" << none;
        // One bad line refuses the whole file, whatever good lines stand before and after it; no
        // partial result is given.
        QTest::newRow("bad third data line")
            << kHeader + "\r\n1,500,500,120,240\r\n1,500,500,120,240\r\n1,500,x,120,240\r\n1,500,"
                         "500,120,240\r\n"
            << none;
        QTest::newRow("kind 6") << kHeader + "\r\n6,500,500,120,240\r\n" << none;
        QTest::newRow("kind -1") << kHeader + "\r\n-1,500,500,120,240\r\n" << none;
        // 65537 is 65536 + 1, so a kind cut down to 16 bits would become 1 and pass. The range
        // must be checked on the full number.
        QTest::newRow("kind beyond 16 bits") << kHeader + "\r\n65537,500,500,120,240\r\n" << none;
        QTest::newRow("negative height") << kHeader + "\r\n1,-1,500,120,240\r\n" << none;
        QTest::newRow("negative width") << kHeader + "\r\n1,500,-1,120,240\r\n" << none;
        // Zero is the smallest size allowed, while left and top may be negative: left -120 and top
        // -240 come back as top -240, left -120.
        QTest::newRow("zero sizes, negative positions") << kHeader + "\r\n2,0,0,-120,-240\r\n"
                                                        << std::vector{Rec(2, 0, 0, -240, -120)};
        // The NUL is added as a QByteArray of length one because a string literal holding it would
        // be cut off there when converted.
        QTest::newRow("NUL in a line")
            << kHeader + "\r\n1,500,5" + QByteArray(1, '\0') + "00,120,240\r\n"
            << none;
    }
    void read() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<StepRecord>, records);
        const QString path = Path(QStringLiteral("read.csv"));
        QVERIFY(WriteBytes(path, bytes));
        const auto result = Read(path);
        if (records.empty()) {
            QVERIFY(!result.has_value());
        } else {
            QCOMPARE(result, std::optional(records));
        }
    }

    // A refused file says why: the first line that is not a step, as an editor numbers lines,
    // and what is wrong with it; a file with no step; a file that is no file.
    void refusalSaysWhy_data() {
        using Why = ReadRefusal::Why;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("why");
        QTest::addColumn<int>("line");
        const QByteArray h = kHeader + "\r\n";
        const QByteArray good = "1,500,500,120,240";
        QTest::newRow("empty file") << QByteArray() << int(Why::NoSteps) << 0;
        QTest::newRow("header alone") << h << int(Why::NoSteps) << 0;
        QTest::newRow("empty lines alone") << h + "\r\n\n\r" << int(Why::NoSteps) << 0;
        QTest::newRow("four fields") << h + good + "\r\n1,2,3,4\r\n" << int(Why::Malformed) << 3;
        QTest::newRow("after empty lines, CR LF, LF and CR")
            << h + "\r\n" + good + "\n\r" + good + "\r1,x,3,4,5\r\n"
            << int(Why::Malformed) << 6;
        QTest::newRow("a kind of 6") << h + "6,500,500,120,240\r\n" << int(Why::KindOutside) << 2;
        QTest::newRow("a negative width")
            << h + good + "\r\n" + good + "\r\n2,500,-1,0,0" << int(Why::NegativeSize) << 4;
        QTest::newRow("past 32 bits") << h + "1,2147483648,0,0,0\r\n" << int(Why::Malformed) << 2;
        QTest::newRow("a spreadsheet's quotes")
            << QByteArray("\"Shape\",\"ShapeHeight\"\r\n\"1\",\"500\",\"500\",\"120\",\"240\"\r\n")
            << int(Why::Malformed) << 2;
        // The long line is a valid step, as 3000 zeros before a 5 still make 5. It must count as
        // one line however long it is, so that the bad one after it is reported as 3.
        QTest::newRow("a long line of zeros, then a bad one")
            << h + "1," + QByteArray(3000, '0') + "5,5,5,5\r\n1,5,5\r\n"
            << int(Why::Malformed) << 3;
    }
    void refusalSaysWhy() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, why);
        QFETCH(int, line);
        const QString path = Path(QStringLiteral("refused.csv"));
        QVERIFY(WriteBytes(path, bytes));
        ReadRefusal refusal;
        QVERIFY(!ReadStepRecords(path, &refusal));
        QCOMPARE(int(refusal.why), why);
        QCOMPARE(refusal.line, std::int64_t{line});
        // The system error stays empty when the file could be read and its content is at fault; it
        // is set for a file that cannot be opened, as the next test checks.
        QVERIFY(!refusal.error);
    }
    void refusalOfWhatIsNoProblemFile() {
        ReadRefusal refusal;
        QVERIFY(!ReadStepRecords(Path(QStringLiteral("no such file.csv")), &refusal));
        QCOMPARE(refusal.why, ReadRefusal::Why::Unreadable);
        QCOMPARE(refusal.error, std::make_error_code(std::errc::no_such_file_or_directory));
        // The same object is passed again with the earlier reason still in it, so this refusal has
        // to overwrite why.
        QVERIFY(!ReadStepRecords(dir_.path(), &refusal));
        QCOMPARE(refusal.why, ReadRefusal::Why::NotAFile);
        // What reads leaves the reason alone.
        const QString good = Path(QStringLiteral("good.csv"));
        QVERIFY(WriteBytes(good, kHeader + "\r\n1,500,500,120,240\r\n"));
        // 77 is a mark that no refusal here would give. It must still be there after a read that
        // succeeds.
        refusal.line = 77;
        QVERIFY(ReadStepRecords(good, &refusal));
        QCOMPARE(refusal.line, std::int64_t{77});
    }

    void crLfSplitAcrossReadChunksIsOneLineEnd() {
        // The reader takes 1 MiB at a time; put a CR as the last byte of the first chunk.
        constexpr int chunk = 1 << 20;
        // One 'h' and 1048574 'x' fill indexes 0 to 1048574, so the CR lands on index 1048575, the
        // last of the first piece, and its LF opens the second.
        QByteArray bytes = "h";
        bytes += QByteArray(chunk - 2, 'x');
        bytes += "\r\n1,500,500,120,240\r\n";
        QCOMPARE(bytes.at(chunk - 1), '\r');
        const QString path = Path(QStringLiteral("split.csv"));
        QVERIFY(WriteBytes(path, bytes));
        QCOMPARE(Read(path), std::optional(std::vector{Rec(1, 500, 500, 240, 120)}));
    }

    // Each line as the first of a long file (where the reader takes the usual line whole)
    // and as the last (where it goes byte by byte), against the literal rule.
    void everyLineReadsAsTheLiteralRuleSays_data() {
        QTest::addColumn<QByteArray>("line");
        const char* const lines[] = {"1,500,500,120,240",
                                     "0,0,0,0,0",
                                     "5,1234567,7654321,-1234567,-7654321",
                                     "1,12345678,12345678,12345678,12345678",
                                     "1,123456789,123456789,-123456789,123456789",
                                     "1,2147483647,2147483647,-2147483648,2147483647",
                                     "1,2147483648,0,0,0",
                                     "1,0,0,-2147483649,0",
                                     "1,500,500,1-2,240",
                                     "1,500,500,--2,240",
                                     "1,500,500,-,240",
                                     "1,500,500,120,240,",
                                     "1,500,500,,240",
                                     "1,500,500,120",
                                     "1,500,500,120,240,7",
                                     "1,0000000000500,500,-00000000120,240",
                                     "-0,500,500,120,240",
                                     "1,-0,-0,-0,-0",
                                     "1,-1,500,120,240",
                                     "6,500,500,120,240",
                                     "1,500,500,120,24x",
                                     "1,500,500,120,240 ",
                                     "1;500;500;120;240"};
        for (const char* line : lines) {
            QTest::newRow(line) << QByteArray(line);
        }
    }
    void everyLineReadsAsTheLiteralRuleSays() {
        QFETCH(QByteArray, line);
        // Eight lines of 19 bytes, 152 in all. After the tested line they keep it well away from
        // the end of the file; before it, they leave the tested line last and without a line end.
        const QByteArray filler = QByteArray("2,600,700,800,900\r\n").repeated(8);
        for (const QByteArray& bytes :
             {kHeader + "\r\n" + line + "\r\n" + filler, kHeader + "\r\n" + filler + line}) {
            const QString path = Path(QStringLiteral("line.csv"));
            QVERIFY(WriteBytes(path, bytes));
            // The expected result is not written in the table but taken from the reference reader
            // on the same bytes, so a new line can be added above without working out its outcome.
            QCOMPARE(Read(path), ReferenceReadStepRecords(bytes.toStdString()));
        }
    }

    // Lines around the whole-line parser's limits (a one-digit kind and four fields of one to
    // four digits), each first in a long file where it takes them: every mix of
    // field lengths to five digits, which puts fields either side of the 16-byte halves, and in
    // each place in turn an odd kind or field (signs, the bytes either side of the digits, no
    // digits). Both ways of reading agree with the literal rule.
    void wholeLineParsersAgreeWithTheLiteralRule() {
        // Values of one to five digits. Used for four fields they give 5 * 5 * 5 * 5 = 625 lines,
        // and "10000" is one digit too long for the whole-line parser, which must then leave the
        // line to the careful one.
        const char* const lengths[] = {"9", "10", "505", "5999", "10000"};
        // '/' and ':' are the characters just before '0' and just after '9' in ASCII, where a
        // digit test that is off by one would let them through.
        const char* const oddKinds[] = {"0", "5", "6", "12", "-1", "/", ":", ""};
        const char* const oddFields[] = {"", "-8", "-0", "5/", ":0", "0000", "-5999", "00009"};
        std::vector<std::vector<QByteArray>> lines;
        for (const char* h : lengths) {
            for (const char* w : lengths) {
                for (const char* l : lengths) {
                    for (const char* t : lengths) {
                        lines.push_back({"3", h, w, l, t});
                    }
                }
            }
        }
        // One odd value at a time is put into an otherwise good line, once among short fields and
        // once among long ones, so that it lands at different byte offsets. This adds 2 * (8 + 4 *
        // 8) = 80 lines.
        for (const char* background : {"9", "5999"}) {
            for (std::size_t at = 0; at < 5; ++at) {
                const auto odd = at == 0 ? std::span<const char* const>(oddKinds)
                                         : std::span<const char* const>(oddFields);
                for (const char* field : odd) {
                    std::vector<QByteArray> line{"1", background, background, background,
                                                 background};
                    line[at] = field;
                    lines.push_back(line);
                }
            }
        }
        // The line ends are used in turn, one for each line. The last is three ends in a row, CR,
        // CR LF and LF, and so leaves two empty lines before the filler.
        const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n\n"};
        const QByteArray filler = QByteArray("2,600,700,800,900\r\n").repeated(4);
        const QString path = Path(QStringLiteral("fields.csv"));
        int accepted = 0;
        std::size_t n = 0;
        for (const std::vector<QByteArray>& fields : lines) {
            const QByteArray line = QByteArrayList(fields.begin(), fields.end()).join(',');
            const QByteArray bytes = kHeader + "\r\n" + line + ends[n++ % 4] + filler;
            QVERIFY(WriteBytes(path, bytes));
            const auto expected = ReferenceReadStepRecords(bytes.toStdString());
            QVERIFY2(Read(path) == expected, line.constData());
            accepted += expected.has_value();
        }
        // 4 * 4 * 4 * 4 = 256 is the number of mixes in which no field has more than four digits,
        // the lines the whole-line parser is there for. A lower count would mean that these were
        // being refused.
        QVERIFY(accepted >= 4 * 4 * 4 * 4);
    }

    // Over 4 MiB of lines sixteen bytes long with their line end: the 1 MiB read pieces
    // end at the same place in every line, and the header's length moves that place
    // through each byte of a line in turn, line ends included. Both ways of reading agree.
    void sixteenByteLinesAcrossReadSeams_data() {
        QTest::addColumn<int>("headerLength");
        // With its CR LF the header takes 16 to 31 bytes, which covers each remainder modulo 16
        // once. Length 14 puts the 1 MiB seam exactly between two lines; length 15 puts it 15
        // bytes into a line, between CR and LF.
        for (int length = 14; length < 30; ++length) {
            QTest::newRow(qPrintable(QStringLiteral("header of %1").arg(length))) << length;
        }
    }
    void sixteenByteLinesAcrossReadSeams() {
        QFETCH(int, headerLength);
        QByteArray bytes(headerLength, 'h');
        bytes += "\r\n";
        std::vector<StepRecord> records;
        // Sixteen characters and the terminating NUL that snprintf adds.
        char line[17];
        for (int i = 0; bytes.size() < (4 << 20) + 4096; ++i) {
            // The ranges keep the digit counts fixed: kind 1, height 3, width 3, left 1, top 2.
            // With four commas and CR LF that is 10 + 4 + 2 = 16 bytes. The comparison below stops
            // the test if a changed range breaks this, as the seams would then drift.
            const StepRecord r = Rec(i % 6, 100 + i % 900, 999 - i % 900, 10 + i % 90, i % 10);
            QCOMPARE(std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d\r\n", r.Kind, r.Height,
                                   r.Width, r.Left, r.Top),
                     16);
            bytes += line;
            records.push_back(r);
        }
        const QString path = Path(QStringLiteral("sixteen.csv"));
        QVERIFY(WriteBytes(path, bytes));
        QCOMPARE(Read(path), std::optional(records));
    }

    void fieldsOfAMillionLeadingZerosAreReadWhole() {
        const QByteArray zeros(1'000'000, '0');
        const QString path = Path(QStringLiteral("zeros.csv"));
        // The first line reads as kind 3, height 700, width -0, left 0 and top 0. A minus before
        // zeros gives zero, so the width is not refused as negative. In the second line the zeros
        // after the minus still leave -20.
        QVERIFY(WriteBytes(path, kHeader + "\r\n" + zeros + "3," + zeros + "700,-" + zeros + ",0," +
                                     zeros + "\r\n1,500,500,120,-" + zeros + "20"));
        QCOMPARE(Read(path),
                 std::optional(std::vector{Rec(3, 700, 0, 0, 0), Rec(1, 500, 500, -20, 120)}));
        // Many read pieces with no line end between the header's and the file's last byte.
        const QString large = Path(QStringLiteral("zeros-large.csv"));
        // Twelve million zeros are more than eleven pieces of 1 MiB, so the sign and value of one
        // field must be carried over several pieces that hold nothing but zeros.
        QVERIFY(WriteBytes(large, kHeader + "\r\n1,500,500,120," + zeros.repeated(12) + "240\n"));
        QCOMPARE(Read(large), std::optional(std::vector{Rec(1, 500, 500, 240, 120)}));
    }

    // Files of one read and of many, with line ends of every kind, blank runs, long fields across
    // read seams and an occasional bad line anywhere: the reader agrees with the literal rule.
    void readAgreesWithTheLiteralReader() {
        std::mt19937 random(1222);
        // Gives a number from 0 to n - 1; n must be at least 1.
        const auto pick = [&](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        const char* const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n\r"};
        // Lines the writers never produce, most refused, some not.
        const char* const odd[] = {"6,500,500,1,1",
                                   "1,-5,500,1,1",
                                   "1,500,500,1",
                                   "1,500,500,1,1,1",
                                   " 1,500,500,1,1",
                                   "1,500,500,1,2147483648",
                                   ",1,500,500,1",
                                   "1,500,500,1,1x",
                                   "1,5-00,500,1,1",
                                   "1,--5,500,1,1",
                                   "1,500,500,1,-",
                                   "1,500,500,-2147483648,2147483647",
                                   "1,000000000000000000000000000000000000000500,500,1,-0",
                                   "1,12345678,123456789,1234567890,-1234567890"};
        const std::size_t sizes[] = {0, 40, 300, 70'000, 1 << 20, 3 << 20, 9 << 20};
        int accepted = 0;
        // 42 rounds go six times through the seven sizes. As 7 is odd, each size meets three
        // spoiled and three unspoiled rounds.
        for (int round = 0; round < 42; ++round) {
            const std::size_t target = sizes[static_cast<std::size_t>(round) % std::size(sizes)];
            const bool spoil = round % 2 == 1;
            // In every third round the file starts with a line end and no header. The reader then
            // takes the empty first line as the header, so the steps that follow are all kept.
            std::string bytes = round % 3 == 0 ? std::string() : std::string(kHeader.constData());
            bytes += ends[pick(5)];
            while (bytes.size() < target) {
                const int k = pick(6);
                const int h = 500 + pick(5000);
                bytes += std::to_string(k) + ',' + std::to_string(h) + ',' +
                         std::to_string(k % 2 ? h : 500 + pick(5000)) + ',' +
                         std::to_string(pick(7000) - 500) + ',';
                // About one line in 20000 gets up to 3 MiB of zeros before its last field. They do
                // not change its value but stretch it over read seams.
                if (pick(20'000) == 0) {
                    bytes += std::string(static_cast<std::size_t>(pick(3 << 20)), '0');
                }
                bytes += std::to_string(240 + pick(5000));
                bytes += ends[pick(5)];
            }
            if (spoil && !bytes.empty()) {
                const std::size_t at = static_cast<std::size_t>(
                    std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random));
                // Finds the start of the line that holds the chosen byte. Where no line end comes
                // before it, find_last_of gives npos and adding 1 wraps to 0, the start of the
                // file. A line put there becomes the header, so a spoiled file can still be good.
                const std::size_t lineStart = bytes.find_last_of("\r\n", at) + 1;
                bytes.insert(lineStart,
                             std::string(odd[pick(static_cast<int>(std::size(odd)))]) + "\n");
            }
            const QString path = Path(QStringLiteral("literal.csv"));
            QVERIFY(WriteBytes(path, QByteArray::fromStdString(bytes)));
            const auto expected = ReferenceReadStepRecords(bytes);
            QVERIFY2(Read(path) == expected,
                     qPrintable(QStringLiteral("round %1, %2 bytes").arg(round).arg(bytes.size())));
            accepted += expected.has_value();
        }
        // Of the 21 unspoiled rounds, three have size 0 and two have a header already longer than
        // the 40 bytes asked for, so they hold no step. The other 16 must be read, which leaves
        // room above the bound.
        QVERIFY(accepted >= 10);
    }

    // Large reads from several threads at once, good files and spoiled ones: each gets its
    // own file's result.
    void readsFromSeveralThreadsAtOnce() {
        const std::vector<StepRecord> records = ManySteps(300'000);
        const QString good = Path(QStringLiteral("at-once-good.csv"));
        const QString bad = Path(QStringLiteral("at-once-bad.csv"));
        QVERIFY(WriteStepRecords(good, records));
        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray spoiled = file.readAll();
        // The bad line goes in just after a line end past the middle, so the lines around it stay
        // whole and a reader gets through much good data before it must refuse.
        spoiled.insert(spoiled.indexOf('\n', spoiled.size() / 2) + 1, "1,500,500,x,1\r\n");
        QVERIFY(WriteBytes(bad, spoiled));
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&, t] {
                for (int round = 0; round < 6; ++round) {
                    // Each thread reads the spoiled file twice and the good one four times, at
                    // shifted rounds, so good and bad reads overlap. Thread 0 takes the bad file
                    // in rounds 0 and 3, thread 1 in rounds 2 and 5.
                    const bool spoil = (t + round) % 3 == 0;
                    const auto got = ReadStepRecords(spoil ? bad : good);
                    // A refused good file counts as wrong too, since an empty optional differs
                    // from any records. Mistakes are counted here because a failing QVERIFY would
                    // return from the lambda alone and not from the test.
                    if (spoil ? got.has_value() : got != records) {
                        wrong.fetch_add(1);
                    }
                }
            });
        }
        for (std::thread& reader : readers) {
            // The threads hold references to locals of this function, so they must be joined
            // before the count is read and before the function ends.
            reader.join();
        }
        QCOMPARE(wrong.load(), 0);
    }

    void readRefusesWhatIsNotAFile() {
        QVERIFY(!Read(Path(QStringLiteral("missing.csv"))).has_value());
        QVERIFY(!Read(dir_.path()).has_value());
        QVERIFY(!Read(QString()).has_value());
        // This device can be opened and gives bytes without end, so it has to be refused for its
        // type; a reader that waited for the end of the file would never return.
        QVERIFY(!Read(QStringLiteral("/dev/zero")).has_value());
    }

    void failedReadLeavesTheStoreAsItWas() {
        StepStore store;
        const std::vector<StepRecord> before{Rec(1, 600, 600, 240, 120),
                                             Rec(3, 900, 900, 100, 100)};
        store.ReplaceSteps(before);
        store.SetCurrentStep(1);
        store.SetCurrentFilePath(QStringLiteral("/old.csv"));
        const QString path = Path(QStringLiteral("third.csv"));
        QVERIFY(
            WriteBytes(path, kHeader + "\r\n0,500,500,1,1\r\n0,500,500,1,1\r\n0,500,500,1\r\n"));
        // The store is touched after a complete read and not before. The third data line has four
        // fields, so the result is empty and the steps, the current step and the path must all
        // stay as set above.
        if (auto records = Read(path)) {
            store.ReplaceSteps(std::move(*records));
        }
        QVERIFY(AllRecords(store) == before);
        QCOMPARE(store.CurrentStep(), 1);
        QCOMPARE(store.CurrentFilePath(), QStringLiteral("/old.csv"));
    }

    void writeReplacesAnOldFileWholly() {
        const QString path = Path(QStringLiteral("replace.csv"));
        QVERIFY(WriteStepRecords(path, ManySteps(1000)));
        // The second file is far shorter than the first, so writing over the old bytes without
        // dropping the rest would leave old lines behind.
        QVERIFY(WriteStepRecords(path, std::vector{Rec(1, 500, 500, 240, 120)}));
        QCOMPARE(FileBytes(path), kHeader + "\r\n1,500,500,120,240\r\n");
    }

    void writeKeepsPermissionsAndFollowsLinks() {
        QTemporaryDir here;
        const QString real = here.filePath(QStringLiteral("real.csv"));
        const QString link = here.filePath(QStringLiteral("link.csv"));
        QVERIFY(WriteBytes(real, kPrevious));
        QVERIFY(
            QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(real, link));
        // Only root can hand a file to another owner; then the save must keep that owner.
        const bool root = ::geteuid() == 0;
        if (root) {
            QCOMPARE(::chown(QFile::encodeName(real).constData(), 1234, 4321), 0);
        }
        // The write goes through the link, and the checks below look at both ends: the link must
        // still be a link, and the new bytes must be in the file it points to.
        QVERIFY(WriteStepRecords(link, std::vector{Rec(1, 500, 500, 240, 120)}));
        if (root) {
            QCOMPARE(QFileInfo(real).ownerId(), 1234u);
            QCOMPARE(QFileInfo(real).groupId(), 4321u);
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(FileBytes(real), kHeader + "\r\n1,500,500,120,240\r\n");
        // The mask keeps Qt's User, Group and Other bits and drops the separate Owner bits,
        // 0x7000, which QFile reports as well.
        QCOMPARE(QFile::permissions(real) & 0x0FFF,
                 QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        QCOMPARE(Entries(here.path()),
                 (QStringList{QStringLiteral("link.csv"), QStringLiteral("real.csv")}));
    }

    // Every failing write must leave the old bytes and no temporary file, and say so.
    // A failed save loses nothing and says why, as the system gave the cause.
    void failedWriteLosesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("cause"); // errno; 0: not an ordinary file
        QTest::newRow("folder missing") << QStringLiteral("missing-folder") << ENOENT;
        QTest::newRow("target is a folder") << QStringLiteral("folder") << 0;
        QTest::newRow("disk full") << QStringLiteral("disk-full") << ENOSPC;
        QTest::newRow("file-size limit") << QStringLiteral("size-limit") << EFBIG;
        QTest::newRow("rename refused") << QStringLiteral("rename-refused") << EBUSY;
        QTest::newRow("name too long") << QStringLiteral("long-name") << ENAMETOOLONG;
    }
    void failedWriteLosesNothing() {
        QFETCH(QString, fault);
        QFETCH(int, cause);
        // The two kinds of failure exclude each other: either the target is not an ordinary file
        // and no system error is given, or the error holds exactly the errno of the row.
        const auto causeIs = [cause](const WriteResult& result) {
            return cause == 0 ? result.notAFile && !result.error
                              : !result.notAFile && result.error.value() == cause;
        };
        QTemporaryDir here;
        const QString folder = here.filePath(QStringLiteral("f"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/p.csv");
        // Must be larger than both the 256 KiB disk and the 64 KiB file-size limit used below, or
        // those writes would succeed.
        std::vector<StepRecord> records = ManySteps(50'000); // about a megabyte
        // Declared after the temporary directory, so it is destroyed before that directory is
        // removed.
        std::unique_ptr<ScratchMount> mount;
        QStringList before;

        // These targets cannot be created at all, so there are no old bytes to compare and the
        // folder must stay empty. A name of 300 characters is over the 255 bytes that common Linux
        // file systems allow.
        if (fault == QStringLiteral("missing-folder") || fault == QStringLiteral("long-name")) {
            const QString target = fault == QStringLiteral("long-name")
                                       ? folder + QLatin1Char('/') + QString(300, QLatin1Char('n'))
                                       : folder + QStringLiteral("/no/such/p.csv");
            const WriteResult result = WriteStepRecords(target, records);
            QVERIFY(!result);
            QVERIFY2(causeIs(result), qPrintable(QString::fromStdString(result.error.message())));
            QCOMPARE(Entries(folder), QStringList());
            return;
        }
        if (fault == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
            // A file inside makes the folder non-empty, so that its removal or replacement would
            // show in the checks below.
            QVERIFY(WriteBytes(path + QStringLiteral("/inside"), kPrevious));
            const WriteResult result = WriteStepRecords(path, records);
            QVERIFY(!result);
            QVERIFY(causeIs(result));
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(FileBytes(path + QStringLiteral("/inside")), kPrevious);
            QCOMPARE(Entries(folder), QStringList{QStringLiteral("p.csv")});
            return;
        }
        if (fault == QStringLiteral("disk-full")) {
            // The mount has to come before the old file is written, since mounting over a folder
            // hides what it already holds.
            mount = std::make_unique<ScratchMount>(folder, QStringLiteral("size=256k"));
            if (!mount->mounted()) {
                QSKIP("mounting a small tmpfs needs root");
            }
        }
        QVERIFY(WriteBytes(path, kPrevious));
        // Taken after the mount and the old file are in place, so that any extra entry at the end
        // was left by the failed write.
        before = Entries(folder);

        WriteResult written;
        if (fault == QStringLiteral("disk-full")) {
            written = WriteStepRecords(path, records);
        } else if (fault == QStringLiteral("size-limit")) {
            rlimit old{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // Only the soft limit is lowered, which lets the process raise it again without
            // privileges. Going past it raises SIGXFSZ, whose default action ends the process; a
            // write returns EFBIG when that signal is ignored, blocked or handled.
            small.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            written = WriteStepRecords(path, records);
            // Restored before the result is checked, because a failing check returns at once and
            // would leave the limit on the tests that follow.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        } else if (fault == QStringLiteral("rename-refused")) {
            // A file mounted over the target cannot be replaced by rename.
            const QString source = here.filePath(QStringLiteral("over.csv"));
            QVERIFY(WriteBytes(source, kPrevious));
            if (!RunProgram(QStringLiteral("mount"), {QStringLiteral("--bind"), source, path})) {
                QSKIP("a bind mount needs root");
            }
            written = WriteStepRecords(path, records);
            // Unmounted before the checks, so that they read the file underneath and not the one
            // mounted over it, and so that the temporary directory can be removed.
            RunProgram(QStringLiteral("umount"), {path});
        }
        // Shared by the three faults that reach this point with an old file in place. The failure
        // must be reported with its cause, the old bytes must be whole, and the folder must list
        // what it did before.
        QVERIFY(!written);
        QVERIFY2(causeIs(written), qPrintable(QString::fromStdString(written.error.message())));
        QCOMPARE(FileBytes(path), kPrevious);
        QCOMPARE(Entries(folder), before);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc output is included after
// it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProblemFile)
#include "tst_problem_file.moc"
