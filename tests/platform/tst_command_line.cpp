/*
 * Runs a table of command lines through both passes of CommandLine and compares exit codes,
 * printed text and accepted files with what each row expects. A row holds a program description
 * and the words after the program's name; the test puts a path in front and gives the same words
 * to AnswerEarly as a C argument array and to Answer as a string list. Each pass has its own
 * object, and the text and files are read from the late one.
 */
#include "platform/command_line.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// The last value decides whether a file may be given: the rows expect [FILE] in this program's
// usage line, and a refusal of a.csv from Maker, which has false there.
ProgramAbout Editor() {
    return {u"MORVA_Editor"_s, u"MORVA Editor"_s, u"1.0.10"_s, u"Edits MORVA problems."_s, true};
}
ProgramAbout Maker() {
    return {u"MORVA_Maker"_s, u"MORVA Maker"_s, u"1.0.2"_s, u"Writes a random problem."_s, false};
}

} // namespace

// The table stores its cells by metatype, so both types are declared here, at global scope and
// before the first addColumn that names them.
Q_DECLARE_METATYPE(morva::ProgramAbout)
Q_DECLARE_METATYPE(std::optional<int>)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Both passes see the same words; the early one lets through what Qt may still take.
    void answers_data() {
        QTest::addColumn<ProgramAbout>("about");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<int>>("early");
        QTest::addColumn<std::optional<int>>("late");
        QTest::addColumn<QString>("out"); // a part of what is printed on stdout
        QTest::addColumn<QString>("err"); // a part of what is printed on stderr
        QTest::addColumn<QStringList>("files");
        // An empty optional means the pass gives no exit code and the program goes on; 0 means the
        // question was answered, 2 that the words were refused.
        const std::optional<int> goOn;
        QTest::newRow("editor, nothing")
            << Editor() << QStringList{} << goOn << goOn << QString() << QString() << QStringList{};
        QTest::newRow("editor, a file") << Editor() << QStringList{u"a.csv"_s} << goOn << goOn
                                        << QString() << QString() << QStringList{u"a.csv"_s};
        QTest::newRow("editor --help")
            << Editor() << QStringList{u"--help"_s} << std::optional(0) << std::optional(0)
            << u"Usage: MORVA_Editor [options] [FILE]\n"_s << QString() << QStringList{};
        QTest::newRow("editor -h lists the options")
            << Editor() << QStringList{u"-h"_s} << std::optional(0) << std::optional(0)
            << u"--version"_s << QString() << QStringList{};
        QTest::newRow("editor --help-all")
            << Editor() << QStringList{u"--help-all"_s} << std::optional(0) << std::optional(0)
            << u"Usage: MORVA_Editor [options] [FILE]\n"_s << QString() << QStringList{};
        QTest::newRow("editor --version")
            << Editor() << QStringList{u"--version"_s} << std::optional(0) << std::optional(0)
            << u"MORVA Editor 1.0.10\n"_s << QString() << QStringList{};
        QTest::newRow("editor, unknown option")
            << Editor() << QStringList{u"--frobnicate"_s} << goOn << std::optional(2) << QString()
            << u"Usage: MORVA_Editor [options] [FILE]"_s << QStringList{};
        QTest::newRow("maker --version")
            << Maker() << QStringList{u"-v"_s} << std::optional(0) << std::optional(0)
            << u"MORVA Maker 1.0.2\n"_s << QString() << QStringList{};
        QTest::newRow("maker, unknown option")
            << Maker() << QStringList{u"-x"_s} << goOn << std::optional(2) << QString()
            << u"Unknown option 'x'"_s << QStringList{};
        // The refused word must not turn up in Files() either, so the last column stays empty.
        QTest::newRow("maker takes no file")
            << Maker() << QStringList{u"a.csv"_s} << goOn << std::optional(2) << QString()
            << u"unexpected argument 'a.csv'\nUsage: MORVA_Maker [options]\n"_s << QStringList{};
    }
    void answers() {
        QFETCH(ProgramAbout, about);
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<int>, early);
        QFETCH(std::optional<int>, late);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, files);
        // Row "maker --version" becomes {"/usr/bin/MORVA_Maker", "-v"}, so argc is 2.
        arguments.prepend(u"/usr/bin/"_s + about.command);
        QList<QByteArray> bytes;
        std::vector<char*> argv;
        for (const QString& a : arguments) {
            bytes.append(a.toLocal8Bit());
        }
        // The pointers lead into the arrays that bytes owns, so bytes has to stay alive and
        // unchanged until AnswerEarly returns.
        for (QByteArray& b : bytes) {
            argv.push_back(b.data());
        }
        CommandLine first(about);
        QCOMPARE(first.AnswerEarly(static_cast<int>(argv.size()), argv.data()), early);
        CommandLine second(about);
        QCOMPARE(second.Answer(arguments), late);
        // Every string contains the empty one, so an empty column asks nothing here.
        QVERIFY2(second.out.contains(out), qPrintable(second.out));
        QVERIFY2(second.err.contains(err), qPrintable(second.err));
        // Text expected on one stream means the other must stay silent; a row with both columns
        // empty leaves both unchecked.
        QVERIFY(out.isEmpty() || second.err.isEmpty());
        QVERIFY(err.isEmpty() || second.out.isEmpty());
        QCOMPARE(second.Files(), files);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
