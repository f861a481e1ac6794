// The MORVA_Editor program as built, run as a process.
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

// The tests start a built program as a child process, from paths compiled in as macros, and judge
// it by what can be seen from outside: whether it still runs, its exit status and its two output
// streams. The tables give one row per program and option, so a new option needs only a new row.
class TestEditorProgram : public QObject {
    Q_OBJECT

    // Runs program offscreen; true when it was still running after a while, and then stops it.
    static bool KeepsRunning(const QString& program, QString* errors) {
        QProcess process;
        // Starting from the system environment keeps what the program needs to load, such as
        // library paths. Only the platform plugin is replaced, so the windows need no display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.start(program, {});
        const bool ended = process.waitForFinished(3000);
        if (!ended) {
            // The child is killed and then waited for, so that it is gone before the QProcess goes
            // out of scope and its error stream is complete when read below.
            process.kill();
            process.waitForFinished();
        }
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
        // An exit code means something only for a program that ended by itself, not for one killed
        // here.
        if (ended) {
            *errors += u" (exit %1)"_s.arg(process.exitCode());
        }
        return !ended;
    }

private slots:
    void startsAndKeepsRunning() {
        QString errors;
        QVERIFY2(KeepsRunning(QStringLiteral(MORVA_EDITOR_PROGRAM), &errors), qPrintable(errors));
    }

    // On a terminal with no display at all: the answer, its stream and the exit status.
    void answersOnTheTerminal_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString editor = QStringLiteral(MORVA_EDITOR_PROGRAM);
        const QString maker = QStringLiteral(MORVA_MAKER_PROGRAM);
        QTest::newRow("editor --help") << editor << QStringList{u"--help"_s} << 0
                                       << u"Usage: MORVA_Editor [options] [FILE]\n"_s << QString();
        QTest::newRow("editor --version") << editor << QStringList{u"--version"_s} << 0
                                          << u"MORVA Editor 1.0.10\n"_s << QString();
        QTest::newRow("maker --help") << maker << QStringList{u"-h"_s} << 0
                                      << u"Usage: MORVA_Maker [options]\n"_s << QString();
        QTest::newRow("maker --version")
            << maker << QStringList{u"-v"_s} << 0 << u"MORVA Maker 1.0.2\n"_s << QString();
    }
    void answersOnTheTerminal() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A platform name inherited from the test's own environment would let the program start
        // its windows without a display and hide that it needs one, so that variable goes too.
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(10000));
        // The exit code is meaningful only after a normal exit, so a crash must be caught first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        const QString shownOut = QString::fromLocal8Bit(process.readAllStandardOutput());
        // Standard output is matched by its beginning, which leaves the rest of a help text free
        // to change. Standard error must match whole: it is empty in these rows, so a single
        // warning fails the test.
        QVERIFY2(shownOut.startsWith(out), qPrintable(shownOut));
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
    }

    // An option neither program knows: refused with a usage line, once Qt has taken its own.
    void refusesAnUnknownOption_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("usage");
        QTest::newRow("editor") << QStringLiteral(MORVA_EDITOR_PROGRAM)
                                << u"Usage: MORVA_Editor [options] [FILE]\n"_s;
        QTest::newRow("maker") << QStringLiteral(MORVA_MAKER_PROGRAM)
                               << u"Usage: MORVA_Maker [options]\n"_s;
    }
    void refusesAnUnknownOption() {
        QFETCH(QString, program);
        QFETCH(QString, usage);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        // Qt removes -platform and its value from the arguments when the application object is
        // made. The message must therefore name frobnicate, not the option before it.
        process.start(program, {u"-platform"_s, u"offscreen"_s, u"--frobnicate"_s});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(errors.contains(u"Unknown option 'frobnicate'."_s) && errors.endsWith(usage),
                 qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestEditorProgram)
#include "tst_editor_program.moc"
