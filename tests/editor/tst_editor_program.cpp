// The MORVA_Editor program as built: a small program that loads the editor's library from
// its place beside the program's folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestEditorProgram : public QObject {
    Q_OBJECT

    // Runs program offscreen; true when it was still running after a while, and then stops it.
    static bool KeepsRunning(const QString& program, QString* errors) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.start(program, {});
        const bool ended = process.waitForFinished(3000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
        if (ended) {
            *errors += u" (exit %1)"_s.arg(process.exitCode());
        }
        return !ended;
    }

private slots:
    void startsWithTheLibraryInItsPlace() {
        QString errors;
        QVERIFY2(KeepsRunning(QStringLiteral(MORVA_EDITOR_PROGRAM), &errors), qPrintable(errors));
    }

    // A copy of the program without the library beside it says so and ends, with no crash.
    void saysWhenTheLibraryIsMissing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(u"bin/MORVA_Editor"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"bin"_s)));
        QVERIFY(QFile::copy(QStringLiteral(MORVA_EDITOR_PROGRAM), copy));
        QProcess process;
        process.start(copy, {});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(errors.startsWith(u"MORVA_Editor: "_s) && errors.contains(u"MORVA_Editor.so"_s),
                 qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestEditorProgram)
#include "tst_editor_program.moc"
