// The MORVA_Editor program as built, run as a process.
#include <QProcess>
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
    void startsAndKeepsRunning() {
        QString errors;
        QVERIFY2(KeepsRunning(QStringLiteral(MORVA_EDITOR_PROGRAM), &errors), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestEditorProgram)
#include "tst_editor_program.moc"
