// The editor's document with no window at all: every command, its signals, the files it
// reads and writes, and the undo of every edit.
#include "editor/module1.h"
#include "problem/problem_file.h"
#include "support/editor_state.h"
#include "support/scripted_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace morva;

Q_DECLARE_METATYPE(morva::StepRecord)

namespace {

using State = EditorState;

} // namespace

// Drives one Module1 from outside, with ScriptedDialogs answering every message box and file
// dialog, so a test reads as: queue the answers, give the commands, compare what came of them.
// QtTest runs init before and cleanup after each test function and each data row, so no test sees
// another's document, files or queued answers. Most checks compare whole snapshots of the state,
// which also catches a change the test did not think of. An edit lives first in doc->Shape() and
// reaches doc->Store() only by a commit; many expected values turn on that difference.
class TestModule1 : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    // Built on *dialogs and uses it for as long as it lives: answers queued after construction
    // still reach it. So it must be destroyed before dialogs.
    std::unique_ptr<Module1> doc;
    std::unique_ptr<QTemporaryDir> dir;

    // The state as a value of its own, to be held while the document goes on and compared with ==.
    // It takes in the live shape as well as the stored records, so edits not yet committed count
    // too.
    State Snapshot() const { return EditorState::Of(*doc); }
    QString Path(const QString& name) const { return dir->filePath(name); }

    // A problem of n steps whose kind and sizes tell the steps apart.
    QString ProblemFile(const QString& name, int n) {
        std::vector<StepRecord> records;
        for (int i = 1; i <= n; ++i) {
            // The fields are kind, height, width, top, left; the file's columns have left before
            // top. Step 3 becomes {3, 503, 603, 243, 123}. The remainder keeps the kind within 0
            // to 5, so step 6 has kind 0 again, while the sizes go on telling the steps apart.
            records.push_back(StepRecord{i % 6, 500 + i, 600 + i, 240 + i, 120 + i});
        }
        const QString path = Path(name);
        if (!WriteStepRecords(path, records)) {
            // QVERIFY leaves its function by a plain return, which a function returning a QString
            // cannot have. qFatal ends the whole run instead, since no test means anything without
            // its fixture.
            qFatal("cannot write the fixture");
        }
        return path;
    }
    // Opens with no dialog and no question, so the counts of dialogs and messages in a test stay
    // its own. The document then stands on the last step of the file, which tests rely on when
    // they do not move first.
    void Open(const QString& path) { QVERIFY(doc->OpenFile(path)); }
    // Live edits that are not committed.
    void EditLive() {
        // Both values have a fraction that a record cannot hold: a commit makes 1234 of 1234.5 and
        // 777 of 777.25. A test can therefore tell a live value that was kept from one that went
        // through the store.
        doc->Shape().SetLeft(1234.5f);
        doc->Shape().SetHeight(777.25f);
    }

private slots:
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>(kApplicationTitle);
        doc = std::make_unique<Module1>(*dialogs);
        // Stands in for the real end of the process, which would take the test run with it. Exit
        // can then be checked by the count in EndRequests.
        doc->EndProcess = [] {};
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        doc->NewProblem();
        // Whatever was said while the document was set up is dropped, so that the message counts
        // in the tests begin at zero.
        dialogs->messages.clear();
    }
    void cleanup() {
        // The document goes first, since it still refers to the dialogs; the folder goes last,
        // after everything that could use a file in it.
        doc.reset();
        dialogs.reset();
        dir.reset();
    }

    // ---- The shared routines and their signals ----------------------------------------

    void newProblemTellsEveryWindow() {
        Open(ProblemFile(u"three.csv"_s, 3));
        // Together with the opened file this gives NewProblem something to reset: a path, a dialog
        // name, three steps and another caption. Without it the checks below would hold even if
        // NewProblem did nothing.
        doc->CommonDialog1.FileName = u"/somewhere/else.csv"_s;
        // The spies are made only now, so that the signals of the opening above are not counted
        // and each size of 1 is NewProblem's alone.
        QSignalSpy caption(doc.get(), &Module1::CaptionChanged);
        QSignalSpy status(doc.get(), &Module1::StatusChanged);
        QSignalSpy loaded(doc.get(), &Module1::ShapeChanged);
        doc->NewProblem();
        QCOMPARE(caption.size(), 1);
        QCOMPARE(caption.front().front().toString(), u"新規ファイル - MORVA Editor"_s);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.front().front().toString(), StatusLine(1, 1));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(doc->Store().StepCount(), 1);
        QCOMPARE(doc->Store().Record(1), StepRecord{});
        QVERIFY(doc->Store().CurrentFilePath().isEmpty());
        QVERIFY(doc->CommonDialog1.FileName.isEmpty());
        const PlainLiveShape& live = ValuesOf(doc->Shape());
        QCOMPARE(live.Shape(), 1);
        QCOMPARE(live.Width(), 500.f);
        QCOMPARE(live.Height(), 500.f);
        QCOMPARE(live.Left(), 120.f);
        QCOMPARE(live.Top(), 240.f);
    }

    // Digits are never grouped, whatever the user's locale.
    void statusLineIsPlainUnderAGroupingLocale() {
        // Holds the default locale as it was. It is put back before the check, because a QCOMPARE
        // that fails returns at once and would leave the German default to the tests that follow.
        // German would write 1000 as 1.000.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Open(ProblemFile(u"thousand.csv"_s, 1000));
        QLocale::setDefault(saved);
        QCOMPARE(doc->StatusText(), StatusLine(1000, 1000));
    }

    // ---- File commands -----------------------------------------------------------------

    void saveOfANewProblemWritesSixtyEightBytes() {
        // Each queued path answers one file dialog. When none is queued the dialog counts as
        // cancelled, which other tests use by simply queueing nothing.
        dialogs->fileAnswers.push_back(Path(u"new.csv"_s));
        doc->Save();
        QCOMPARE(dialogs->fileDialogs.size(), 1u);
        const FileDialogRequest& asked = dialogs->fileDialogs.front().request;
        QCOMPARE(asked.mode, FileDialogMode::Save);
        QCOMPARE(asked.title, u"MORVA セーブデータの保存"_s);
        QCOMPARE(asked.filter, u"MORVAｾｰﾌﾞﾃﾞｰﾀ|*.csv"_s);
        QVERIFY(asked.confirmOverwrite);
        QVERIFY(asked.fileName.isEmpty());
        // The header is 47 characters and the record 17, each with a two-byte line end: 49 + 19 =
        // 68. The record shows left, 120, before top, 240, the other way round from StepRecord. A
        // lone line feed or a missing last line end would change the length.
        const QByteArray expected =
            "Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop\r\n1,500,500,120,240\r\n";
        QCOMPARE(expected.size(), 68);
        QCOMPARE(FileBytes(Path(u"new.csv"_s)), expected);
        QCOMPARE(doc->Caption(), u"new.csv - MORVA Editor"_s);
        QCOMPARE(doc->Store().CurrentFilePath(), Path(u"new.csv"_s));
        QCOMPARE(doc->StatusText(), StatusLine(1, 1));
    }

    void saveWithoutAFileCancelledChangesNothing() {
        EditLive();
        const State before = Snapshot();
        // With no current file Save has to ask for one, and with no answer queued the dialog is
        // cancelled. The snapshot was taken with live edits pending, so a commit made too early,
        // before the name is known, would show.
        doc->Save();
        QCOMPARE(dialogs->fileDialogs.size(), 1u);
        QVERIFY(QDir(dir->path()).isEmpty());
        // The live shape is committed only by a write.
        QCOMPARE(Snapshot(), before);
        QCOMPARE(doc->Caption(), u"新規ファイル - MORVA Editor"_s);
    }

    void afterSaveAsSaveWritesAtOnceAndTheNameIsUsedAsTyped() {
        dialogs->fileAnswers.push_back(Path(u"typed without extension"_s));
        QCOMPARE(doc->SaveAs(), Module1::SaveResult::Saved);
        // Adds the second step and commits the first. Its live shape then starts from the blank
        // step's values, not from those of step 1.
        doc->Next();
        doc->Shape().SetWidth(1000.5f);
        doc->Save();
        QCOMPARE(dialogs->fileDialogs.size(), 1u);
        // In the second record only the width was set by hand: 1000.5 is committed as 1000, since
        // a half goes to the even neighbour. The height, 675, is the blank step's own. That both
        // records are there shows that Save commits the live shape before it writes.
        QCOMPARE(*ReadStepRecords(Path(u"typed without extension"_s)),
                 (std::vector<StepRecord>{{1, 500, 500, 240, 120}, {1, 675, 1000, 240, 120}}));
        QVERIFY(!QFile::exists(Path(u"typed without extension.csv"_s)));
        QCOMPARE(doc->Caption(), u"typed without extension - MORVA Editor"_s);
        QCOMPARE(doc->StatusText(), StatusLine(2, 2));
    }

    void failedSaveAsKeepsTheCurrentFile() {
        dialogs->fileAnswers.push_back(Path(u"first.csv"_s));
        QCOMPARE(doc->SaveAs(), Module1::SaveResult::Saved);
        dialogs->fileAnswers.push_back(Path(u"no such folder/second.csv"_s));
        // The folder does not exist, so the write fails after the dialog was answered. The chosen
        // path must not become the current file, or the next Save would go there without asking.
        QCOMPARE(doc->SaveAs(), Module1::SaveResult::Failed);
        // Said, with the file's name and why.
        QCOMPARE(dialogs->messages.size(), 1u);
        QCOMPARE(dialogs->messages.back().icon, MessageIcon::Warning);
        QCOMPARE(dialogs->messages.back().buttons, MessageButtons::Ok);
        QCOMPARE(dialogs->messages.back().title, u"MORVA Editor"_s);
        QCOMPARE(
            dialogs->messages.back().text,
            u"「second.csv」を保存できませんでした。\r\n\r\n保存先のフォルダーが見つかりません。"_s);
        QCOMPARE(doc->Caption(), u"first.csv - MORVA Editor"_s);
        // The dialog offers what it returned last, even though that write failed.
        QCOMPARE(doc->CommonDialog1.FileName, Path(u"no such folder/second.csv"_s));
        // A mark to follow: if kind 4 turns up in first.csv, the plain Save went to the file of
        // the last successful write and not to the name the dialog still holds.
        doc->Shape().SetShape(4);
        doc->Save();
        QCOMPARE(ReadStepRecords(Path(u"first.csv"_s))->front().Kind, 4);
        QCOMPARE(doc->Store().CurrentFilePath(), Path(u"first.csv"_s));
        QCOMPARE(dialogs->messages.size(), 1u);
    }

    void openStandsOnTheLastStep() {
        // Counts the request for the main window: one for an open that succeeds, none for one that
        // fails or is cancelled, as failedOpenChangesNothing checks.
        QSignalSpy shown(doc.get(), &Module1::MainWindowWanted);
        dialogs->fileAnswers.push_back(ProblemFile(u"five.csv"_s, 5));
        QVERIFY(doc->OpenProblem());
        const FileDialogRequest& asked = dialogs->fileDialogs.front().request;
        QCOMPARE(asked.mode, FileDialogMode::Open);
        QCOMPARE(asked.title, u"MORVA セーブデータを開く"_s);
        QCOMPARE(asked.filter, u"MORVAｾｰﾌﾞﾃﾞｰﾀ|*.csv"_s);
        QVERIFY(!asked.confirmOverwrite);
        QCOMPARE(doc->Store().StepCount(), 5);
        QCOMPARE(doc->Store().CurrentStep(), 5);
        QCOMPARE(doc->StatusText(), StatusLine(5, 5));
        QCOMPARE(doc->Caption(), u"five.csv - MORVA Editor"_s);
        QCOMPARE(StepStore::RecordOf(doc->Shape()), (StepRecord{5, 505, 605, 245, 125}));
        QCOMPARE(shown.size(), 1);
        // Save As after an open starts with the opened file's full path.
        doc->SaveAs();
        QCOMPARE(dialogs->fileDialogs.back().request.fileName, Path(u"five.csv"_s));
    }

    void failedOpenChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty with the name "missing": no file
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << QByteArray() << true;
        QTest::newRow("missing") << QByteArray("missing") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("header only") << QByteArray("Shape,ShapeHeight,ShapeWidth,ShapeLeft,"
                                                   "ShapeTop\r\n")
                                     << false;
        // Four fields where a record has five. The next row has all five, but its kind is 6 and
        // the last one allowed is 5, so it is refused for its value and not its form.
        QTest::newRow("malformed") << QByteArray("h\r\n1,500,500,120\r\n") << false;
        QTest::newRow("kind out of range") << QByteArray("h\r\n6,500,500,120,240\r\n") << false;
    }
    void failedOpenChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cancel);
        // A state unlike that of a new problem in every way a failed open could disturb: a current
        // file, three steps, standing on the middle one, with edits not committed.
        dialogs->fileAnswers.push_back(Path(u"first.csv"_s));
        QCOMPARE(doc->SaveAs(), Module1::SaveResult::Saved);
        doc->Next();
        doc->Next();
        doc->MoveToStep(2);
        EditLive();
        const State before = Snapshot();
        const QString chosen = Path(u"chosen.csv"_s);
        if (bytes != "missing") {
            QVERIFY(WriteBytes(chosen, bytes));
        }
        if (cancel) {
            // An explicit cancel. The file has been written in this row as well, but its path
            // never reaches the document.
            dialogs->fileAnswers.push_back(std::nullopt);
        } else {
            dialogs->fileAnswers.push_back(chosen);
        }
        QSignalSpy shown(doc.get(), &Module1::MainWindowWanted);
        QVERIFY(!doc->OpenProblem());
        QCOMPARE(Snapshot(), before);
        QCOMPARE(shown.size(), 0);
        // A refused file is not reported through these dialogs, unlike a failed save, which gives
        // a warning.
        QVERIFY(dialogs->messages.empty());
        // Navigation goes on as before, the uncommitted edits kept.
        doc->MoveToStep(3);
        // Leaving step 2 committed its edits and coming back loads them from the store, so the
        // left edge is now 1234 and no longer 1234.5.
        doc->MoveToStep(2);
        QCOMPARE(doc->Shape().Left(), 1234.f);
    }

    // Yes saves and goes on whatever came of the save; Cancel stops; Enter means Cancel.
    void promptSaveChanges_data() {
        QTest::addColumn<std::optional<MessageAnswer>>("answer");
        QTest::addColumn<QString>("saveAs"); // the save dialog's answer; empty: cancelled
        QTest::addColumn<bool>("saveDialogShown");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Yes, save dialog cancelled")
            << std::optional(MessageAnswer::Yes) << QString() << true << true;
        QTest::newRow("Yes, saved")
            << std::optional(MessageAnswer::Yes) << u"saved.csv"_s << true << true;
        // The work would be lost: the exit stops, and the user can save elsewhere.
        QTest::newRow("Yes, the save fails")
            << std::optional(MessageAnswer::Yes) << u"no such folder/lost.csv"_s << true << false;
        QTest::newRow("No") << std::optional(MessageAnswer::No) << QString() << false << true;
        QTest::newRow("Cancel") << std::optional(MessageAnswer::Cancel) << QString() << false
                                << false;
        // No answer is queued here, so the scripted box returns its default button. This makes the
        // row a check of which button the document asks to be the default: Cancel, so nothing
        // ends.
        QTest::newRow("Enter: the default")
            << std::optional<MessageAnswer>() << QString() << false << false;
    }
    void promptSaveChanges() {
        QFETCH(std::optional<MessageAnswer>, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, saveDialogShown);
        QFETCH(bool, ends);
        if (answer) {
            dialogs->messageAnswers.push_back(*answer);
        }
        if (!saveAs.isEmpty()) {
            dialogs->fileAnswers.push_back(Path(saveAs));
        }
        doc->Exit();
        // Only the row with a missing folder has a failing write. There the question is followed
        // by a warning, which makes two messages; in the other rows the question stands alone.
        const bool failed = saveAs.startsWith(u"no such"_s);
        QCOMPARE(dialogs->messages.size(), failed ? 2u : 1u);
        if (failed) {
            QCOMPARE(dialogs->messages.back().icon, MessageIcon::Warning);
            QVERIFY(dialogs->messages.back().text.startsWith(
                u"「lost.csv」を保存できませんでした。"_s));
        }
        // The question is the first message in every row, so it is taken from the front; the back
        // may be the warning about the save.
        const MessageBoxRequest& asked = dialogs->messages.front();
        QCOMPARE(asked.text, u"現在作成中/編集中の問題を保存しますか？"_s);
        QCOMPARE(asked.icon, MessageIcon::Question);
        QCOMPARE(asked.buttons, MessageButtons::YesNoCancel);
        QCOMPARE(asked.defaultButton, MessageAnswer::Cancel);
        QCOMPARE(asked.title, u"MORVA Editor"_s);
        QCOMPARE(dialogs->fileDialogs.size(), saveDialogShown ? 1u : 0u);
        // A save dialog that was cancelled still lets the exit go on, while a write that failed
        // stops it. EndRequests is the only trace of the exit, since EndProcess does nothing here.
        QCOMPARE(doc->EndRequests(), ends ? 1 : 0);
    }

    // Yes, and a save that fails: no command that would drop the work goes on.
    void aFailedSaveStopsTheCommand_data() {
        QTest::addColumn<QString>("command");
        for (const char* c : {"New", "Open", "Exit", "back to title"}) {
            QTest::newRow(c) << QString::fromLatin1(c);
        }
    }
    void aFailedSaveStopsTheCommand() {
        QFETCH(QString, command);
        Open(ProblemFile(u"three.csv"_s, 3));
        doc->Shape().SetLeft(777);
        const State before = Snapshot();
        QSignalSpy title(doc.get(), &Module1::TitleWindowWanted);
        // The problem has a current file, so Yes saves straight to that path and shows no file
        // dialog. With a folder of the same name in its place, that write is bound to fail.
        QVERIFY(QFile::remove(Path(u"three.csv"_s)));
        QVERIFY(QDir().mkpath(Path(u"three.csv"_s))); // a folder where the file was
        dialogs->messageAnswers.push_back(MessageAnswer::Yes);
        if (command == u"New"_s) {
            doc->New();
        } else if (command == u"Open"_s) {
            doc->Open();
        } else if (command == u"Exit"_s) {
            doc->Exit();
        } else {
            doc->BackToTitle();
        }
        QCOMPARE(dialogs->messages.size(), 2u);
        QCOMPARE(
            dialogs->messages.back().text,
            u"「three.csv」を保存できませんでした。\r\n\r\n保存先が通常のファイルではありません。"_s);
        QVERIFY(dialogs->fileDialogs.empty());
        QCOMPARE(doc->EndRequests(), 0);
        QCOMPARE(title.size(), 0);
        // Only the commit a save makes first: the step, its file and caption stay.
        State committed = before;
        // Index 2 is step 3, the last one, where the opening left the document. The commit is not
        // taken back when the write fails, so this one field is the whole difference from the
        // state before.
        committed.records[2].Left = 777;
        QCOMPARE(Snapshot(), committed);
    }

    void newAfterThePromptAndBackToTitle() {
        Open(ProblemFile(u"three.csv"_s, 3));
        QSignalSpy title(doc.get(), &Module1::TitleWindowWanted);
        doc->New(); // the default, Cancel
        QCOMPARE(doc->Store().StepCount(), 3);
        doc->BackToTitle();
        QCOMPARE(doc->Store().StepCount(), 3);
        QCOMPARE(title.size(), 0);
        // Each question takes one answer from the queue, so No is queued again before every
        // command that is to go on. The two commands above found the queue empty and were
        // cancelled.
        dialogs->messageAnswers.push_back(MessageAnswer::No);
        doc->BackToTitle();
        QCOMPARE(doc->Store().StepCount(), 1);
        QCOMPARE(doc->Caption(), u"新規ファイル - MORVA Editor"_s);
        QCOMPARE(title.size(), 1);
        dialogs->messageAnswers.push_back(MessageAnswer::No);
        doc->New();
        QCOMPARE(doc->Caption(), u"新規ファイル - MORVA Editor"_s);
        // The first dialog after NewProblem starts with an empty name.
        doc->SaveAs();
        QVERIFY(dialogs->fileDialogs.back().request.fileName.isEmpty());
    }

    // From the main window Open asks first, so that unsaved work is never lost unasked.
    void openFromTheMainWindowAsksFirst() {
        const QString five = ProblemFile(u"five.csv"_s, 5);
        doc->Open(); // Cancel: no dialog at all
        QVERIFY(dialogs->fileDialogs.empty());
        dialogs->messageAnswers.push_back(MessageAnswer::No);
        dialogs->fileAnswers.push_back(five);
        doc->Open();
        QCOMPARE(doc->Store().StepCount(), 5);
        // The flag decides whether the question is asked before the named file is opened. With
        // false, below, the file opens at once, so the count at the end is four: two from Open and
        // two from the calls with true.
        QVERIFY(!doc->OpenNamedFile(five, true)); // Cancel again
        dialogs->messageAnswers.push_back(MessageAnswer::No);
        QVERIFY(doc->OpenNamedFile(five, true));
        QVERIFY(doc->OpenNamedFile(five, false));
        QCOMPARE(dialogs->messages.size(), 4u);
    }

    // ---- Step editing ------------------------------------------------------------------

    void copyAndPasteByReference() {
        Open(ProblemFile(u"five.csv"_s, 5));
        doc->MoveToStep(2);
        doc->Shape().SetWidth(2222);
        doc->StepCopy();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"STEP:2"_s);
        // The clipboard holds only the step's number, so a paste takes the record as it is at that
        // moment. Width 2222 was still uncommitted when step 2 was copied, and it arrives because
        // this move commits it first.
        doc->MoveToStep(5); // commits step 2's edit
        doc->StepPaste();
        QCOMPARE(StepStore::RecordOf(doc->Shape()), (StepRecord{2, 502, 2222, 242, 122}));
        // The paste writes the store at once and does not wait for the step to be left. The round
        // trip below then shows that the live shape and the record agree.
        QCOMPARE(doc->Store().Record(5), doc->Store().Record(2));
        doc->MoveToStep(1);
        doc->MoveToStep(5);
        QCOMPARE(StepStore::RecordOf(doc->Shape()), (StepRecord{2, 502, 2222, 242, 122}));
        QCOMPARE(doc->StatusText(), StatusLine(5, 5));
    }

    void pastingTheCurrentStepDropsItsEdits() {
        Open(ProblemFile(u"five.csv"_s, 5));
        doc->StepCopy();
        EditLive();
        // Naming the step it stands on, the paste loads the stored record over the live shape. The
        // edits are not committed first, so the left edge goes back from 1234.5 to 125, which is
        // 120 + 5.
        doc->StepPaste();
        QCOMPARE(StepStore::RecordOf(doc->Shape()), doc->Store().Record(5));
        QCOMPARE(doc->Shape().Left(), 125.f);
    }

    void pasteIgnoresWhatNamesNoStep_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("lower-case prefix") << u"step:1"_s;
        QTest::newRow("no number") << u"STEP:"_s;
        QTest::newRow("zero") << u"STEP:0"_s;
        QTest::newRow("negative") << u"STEP:-1"_s;
        QTest::newRow("plus sign") << u"STEP:+1"_s;
        QTest::newRow("blank before") << u"STEP: 1"_s;
        QTest::newRow("line end after") << u"STEP:1\r\n"_s;
        QTest::newRow("fraction") << u"STEP:1.0"_s;
        QTest::newRow("past the last") << u"STEP:6"_s;
        // This is 2^32 + 1. Cut down to 32 bits it would be 1, an existing step, so a parser that
        // lets the number wrap would paste step 1.
        QTest::newRow("beyond 32 bits") << u"STEP:4294967297"_s;
        // A digit by Unicode's rules but not an ASCII one. Qt's own digit tests for QChar accept
        // it, so the reader of the reference has to be stricter than they are.
        QTest::newRow("full-width digit") << u"STEP:１"_s;
        QTest::newRow("prefix only later") << u" STEP:1"_s;
    }
    void pasteIgnoresWhatNamesNoStep() {
        QFETCH(QString, text);
        Open(ProblemFile(u"five.csv"_s, 5));
        // Step 3 with live edits, so that a text wrongly read as step 1, or even as step 3 itself,
        // would change the snapshot. Standing on step 1 would hide less of a mistake only by luck.
        doc->MoveToStep(3);
        EditLive();
        QGuiApplication::clipboard()->setText(text);
        const State before = Snapshot();
        doc->StepPaste();
        QCOMPARE(Snapshot(), before);
        QVERIFY(!doc->UndoStack().canUndo());
        QVERIFY(dialogs->messages.empty());
    }

    void pasteIgnoresAPicture() {
        Open(ProblemFile(u"five.csv"_s, 5));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(picture);
        const State before = Snapshot();
        doc->StepPaste();
        QCOMPARE(Snapshot(), before);
    }

    void clearAsksThenBlanksTheLiveShapeOnly() {
        Open(ProblemFile(u"five.csv"_s, 5));
        doc->MoveToStep(2);
        const StepRecord stored = doc->Store().Record(2);
        doc->StepClear(); // Cancel, the default
        const MessageBoxRequest asked = dialogs->messages.back();
        QCOMPARE(asked.text, u"このステップの作業内容をクリアします。よろしいですか？"_s);
        QCOMPARE(asked.title, u"ステップのクリア"_s);
        QCOMPARE(asked.icon, MessageIcon::Warning);
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        QCOMPARE(asked.defaultButton, MessageAnswer::Cancel);
        QCOMPARE(StepStore::RecordOf(doc->Shape()), stored);
        dialogs->messageAnswers.push_back(MessageAnswer::Ok);
        doc->StepClear();
        // Only the live shape is blank, with both sizes at 675; the record still holds the old
        // step. The blank values reach the store when the step is left, as the two moves below
        // show.
        QCOMPARE(StepStore::RecordOf(doc->Shape()), (StepRecord{1, 675, 675, 240, 120}));
        QCOMPARE(doc->Store().Record(2), stored);
        doc->MoveToStep(3);
        doc->MoveToStep(2);
        QCOMPARE(StepStore::RecordOf(doc->Shape()), (StepRecord{1, 675, 675, 240, 120}));
    }

    void deleteStep_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("standsOn");
        QTest::addColumn<int>("showsKindOf"); // the former step shown afterwards
        // Steps before, step deleted, step stood on after, and the former number of the step then
        // shown. Deleting 2 of 4 keeps the position, where former step 3 has moved up; deleting
        // the last has to fall back to 3.
        QTest::newRow("middle") << 4 << 2 << 2 << 3;
        QTest::newRow("last") << 4 << 4 << 3 << 3;
        QTest::newRow("first") << 3 << 1 << 1 << 2;
    }
    void deleteStep() {
        QFETCH(int, count);
        QFETCH(int, at);
        QFETCH(int, standsOn);
        QFETCH(int, showsKindOf);
        Open(ProblemFile(u"steps.csv"_s, count));
        doc->MoveToStep(at);
        // These edits belong to the step about to go. They must vanish with it and not be
        // committed to the neighbour that takes its number.
        EditLive();
        dialogs->messageAnswers.push_back(MessageAnswer::Ok);
        doc->StepDelete();
        const MessageBoxRequest& asked = dialogs->messages.back();
        QCOMPARE(asked.text, u"現在のステップを削除します。よろしいですか？"_s);
        QCOMPARE(asked.title, u"ステップの削除"_s);
        QCOMPARE(asked.defaultButton, MessageAnswer::Cancel);
        QCOMPARE(doc->Store().StepCount(), count - 1);
        QCOMPARE(doc->Store().CurrentStep(), standsOn);
        QCOMPARE(doc->Shape().Shape(), showsKindOf % 6);
        QCOMPARE(doc->StatusText(), StatusLine(standsOn, count - 1));
        for (int step = 1; step <= count - 1; ++step) {
            // Maps a step's number after the deletion to the one it had before. With step 2 of 4
            // gone, steps 1, 2 and 3 are the former 1, 3 and 4, and their widths are 601, 603 and
            // 604.
            const int former = step < at ? step : step + 1;
            QCOMPARE(doc->Store().Record(step).Width, 600 + former);
        }
    }

    void deleteRefusedOrCancelledChangesNothing() {
        EditLive();
        State before = Snapshot();
        doc->StepDelete();
        QCOMPARE(
            dialogs->MessageTexts(),
            QStringList{u"ステップが１つしかない場合、ステップを削除することはできません。"_s});
        QCOMPARE(dialogs->messages.front().icon, MessageIcon::Information);
        QCOMPARE(dialogs->messages.front().buttons, MessageButtons::Ok);
        QCOMPARE(Snapshot(), before);
        // With a second step the refusal no longer applies, so the deletion gets as far as its
        // question. No answer is queued, and the default cancels it.
        doc->Next();
        EditLive();
        before = Snapshot();
        doc->StepDelete(); // Cancel
        QCOMPARE(Snapshot(), before);
    }

    // ---- Undo and redo -----------------------------------------------------------------

    void everyEditUndoesAndRedoes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("start");
        for (const char* c : {"kind", "enlarge", "shrink", "size", "drag", "paste", "clear",
                              "delete middle", "insert middle"}) {
            QTest::newRow(c) << QString::fromLatin1(c) << 2;
        }
        // These rows start at an end of the problem, where a deletion must fall back, an insertion
        // has no steps to move or moves nearly all, and Next has to add a step.
        QTest::newRow("delete last") << u"delete last"_s << 4;
        QTest::newRow("next appends") << u"next appends"_s << 4;
        QTest::newRow("insert first") << u"insert first"_s << 1;
        QTest::newRow("insert last") << u"insert last"_s << 4;
    }
    void everyEditUndoesAndRedoes() {
        QFETCH(QString, command);
        QFETCH(int, start);
        Open(ProblemFile(u"four.csv"_s, 4));
        doc->MoveToStep(start);
        // Uncommitted edits before the command are part of the state it must give back.
        doc->Shape().SetTop(1000.5f);
        // At 1500 both sizes have room either way, so neither Enlarge nor Shrink is refused at its
        // limit and each row really makes an edit.
        doc->Shape().SetWidth(1500);
        doc->Shape().SetHeight(1500);
        const State before = Snapshot();
        // Step 3 is not the starting step of the paste row, which is 2, so the paste brings in a
        // different record. The Ok queued next serves the clear and delete rows; the others ask
        // nothing.
        QGuiApplication::clipboard()->setText(u"STEP:3"_s);
        dialogs->messageAnswers.push_back(MessageAnswer::Ok);
        if (command == u"kind"_s) {
            doc->ChangeKind(5);
        } else if (command == u"enlarge"_s) {
            doc->Enlarge();
        } else if (command == u"shrink"_s) {
            doc->Shrink();
        } else if (command == u"size"_s) {
            doc->ChangeSize(800, 4000.5f);
        } else if (command == u"drag"_s) {
            doc->DragTo(100, 100);
            doc->DragTo(3000, 2000);
            doc->EndDrag();
        } else if (command == u"paste"_s) {
            doc->StepPaste();
        } else if (command == u"clear"_s) {
            doc->StepClear();
        } else if (command.startsWith(u"delete"_s)) {
            doc->StepDelete();
        } else if (command.startsWith(u"insert"_s)) {
            doc->StepInsert();
        } else {
            doc->Next();
        }
        const State after = Snapshot();
        QVERIFY(!(after == before));
        QVERIFY(doc->UndoStack().canUndo());
        QVERIFY(!doc->UndoStack().canRedo());
        // One command makes one entry, whatever it did on the way: two drag moves and their end,
        // or the commit of the step it left along with the new step.
        QCOMPARE(doc->UndoStack().count(), 1);

        // Undo from elsewhere: it comes back to the step it touched.
        doc->MoveToStep(1);
        doc->Undo();
        QCOMPARE(Snapshot(), before);
        QVERIFY(!doc->UndoStack().canUndo());
        QVERIFY(doc->UndoStack().canRedo());
        doc->Redo();
        QCOMPARE(Snapshot(), after);
        doc->Undo();
        QCOMPARE(Snapshot(), before);
        // Redo from elsewhere too: it lands where the command was done, not where the editor
        // stands, and the step left is committed as any move commits it.
        const std::int32_t elsewhere = start == 1 ? 3 : 1;
        doc->MoveToStep(elsewhere);
        doc->Shape().SetLeft(4321.5f);
        // The step left, where it stands once the steps before it have moved.
        std::int32_t left = elsewhere;
        // In the row that inserts after step 1, the editor stands on step 3 before the redo. The
        // blank step comes in as step 2, so the step just left is now number 4, and the edit has
        // to be looked for there.
        if (elsewhere > start && command.startsWith(u"insert"_s)) {
            ++left;
        }
        if (elsewhere > start && command.startsWith(u"delete"_s)) {
            --left;
        }
        State expected = after;
        // 4321.5 is committed as 4322: a half goes to the even neighbour, here upwards, where
        // 1000.5 goes down to 1000. Apart from this one commit the redo must give exactly the
        // state it gave the first time.
        expected.records[static_cast<std::size_t>(left - 1)].Left = 4322;
        doc->Redo();
        QCOMPARE(Snapshot(), expected);
        QVERIFY(dialogs->fileDialogs.empty());
    }

    // Insert puts a blank step after the current one and stands on it, the steps after it one
    // place on; the step it leaves is committed, as Next commits it.
    void insertAddsABlankStepAfterTheCurrent_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("at");
        QTest::newRow("one-step problem") << 1 << 1;
        QTest::newRow("first of four") << 4 << 1;
        QTest::newRow("middle of four") << 4 << 2;
        QTest::newRow("last of four") << 4 << 4;
    }
    void insertAddsABlankStepAfterTheCurrent() {
        QFETCH(int, steps);
        QFETCH(int, at);
        Open(ProblemFile(u"steps.csv"_s, steps));
        doc->MoveToStep(at);
        std::vector<StepRecord> expected = AllRecords(doc->Store());
        doc->Shape().SetLeft(1000.5f);
        expected[static_cast<std::size_t>(at - 1)].Left = 1000;
        // Step number at has index at - 1, so begin() + at is the place right after it. For at = 2
        // the new record gets index 2, which is step 3.
        expected.insert(expected.begin() + at, StepRecord{});
        doc->StepInsert();
        QCOMPARE(doc->Store().StepCount(), steps + 1);
        QCOMPARE(doc->Store().CurrentStep(), at + 1);
        QVERIFY(AllRecords(doc->Store()) == expected);
        // The live shape is compared on its own, since its blank values come from BlankStepShape
        // and not from the stored record; the two only have to agree after a commit.
        PlainLiveShape blank;
        BlankStepShape(blank);
        QVERIFY(SameValues(doc->Shape(), blank));
        QCOMPARE(doc->StatusText(), StatusLine(at + 1, steps + 1));
        QCOMPARE(doc->UndoStack().count(), 1);
        QCOMPARE(doc->UndoStack().text(0), u"ステップの挿入"_s);
    }

    void whatChangesNothingPushesNothing() {
        // Setting the live shape directly goes past the undo stack, so these lines only prepare
        // the commands and add no entries themselves.
        doc->Shape().SetHeight(4900);
        doc->Enlarge(); // refused at its limit
        doc->Shape().SetHeight(600);
        doc->Shrink(); // refused at its limit
        // The command is given the kind the shape already has, and the next one the sizes it
        // already has. Both must notice this, or the user would have to undo steps that changed
        // nothing.
        doc->ChangeKind(doc->Shape().Shape());
        doc->ChangeSize(doc->Shape().Height(), doc->Shape().Width());
        doc->StepClear();  // cancelled
        doc->StepDelete(); // refused with one step
        doc->EndDrag();
        doc->MoveToStep(1);
        doc->Save(); // cancelled
        QCOMPARE(doc->UndoStack().count(), 0);
    }

    void aDragOfManyMovesIsOneUndo() {
        const State before = Snapshot();
        for (int i = 0; i < 200; ++i) {
            // The moves run from (100, 6000) to (1493, 3811). One undo must lead back to where the
            // shape was before the first of them, not to the move before the last.
            doc->DragTo(static_cast<float>(100 + i * 7), static_cast<float>(6000 - i * 11));
        }
        doc->EndDrag();
        QCOMPARE(doc->UndoStack().count(), 1);
        doc->Undo();
        QCOMPARE(Snapshot(), before);
    }

    void newAndOpenForgetTheHistory() {
        doc->Next();
        doc->Enlarge();
        QCOMPARE(doc->UndoStack().count(), 2);
        Open(ProblemFile(u"two.csv"_s, 2));
        QCOMPARE(doc->UndoStack().count(), 0);
        // Puts an entry on the stack that the opening has just emptied, so that the count of 0
        // after NewProblem shows its own clearing.
        doc->Enlarge();
        doc->NewProblem();
        QCOMPARE(doc->UndoStack().count(), 0);
    }

    // Thousands of random edits and moves, then undo to the start and redo to the end.
    void randomWalkUndoesToTheStartAndRedoesToTheEnd() {
        // A fixed seed, so that a failing walk can be run again with exactly the same edits.
        QRandomGenerator random(20261222);
        Open(ProblemFile(u"walk.csv"_s, 6));
        const State start = Snapshot();
        // The walk begins and ends with an edit where it stands, so that undoing everything
        // comes back to the step it started on and redoing everything to the one it ended on.
        auto changeKindHere = [&] {
            // Always a kind other than the present one, with 5 going round to 0. The same kind
            // would add no entry, and the walk would then not begin or end with an edit.
            doc->ChangeKind(static_cast<std::int16_t>((doc->Shape().Shape() + 1) % 6));
        };
        changeKindHere();
        for (int i = 0; i < 4000; ++i) {
            const int steps = doc->Store().StepCount();
            switch (random.bounded(12)) {
            case 0:
                doc->ChangeKind(static_cast<std::int16_t>(random.bounded(6)));
                break;
            case 1:
                doc->Enlarge();
                break;
            case 2:
                doc->Shrink();
                break;
            case 3:
                // bounded(4501) gives 0 to 4500, so the sizes run from 500 to 5000, both ends
                // included. The half on the width keeps fractions in play, which an undo has to
                // give back and a commit rounds away.
                doc->ChangeSize(static_cast<float>(500 + random.bounded(4501)),
                                static_cast<float>(500 + random.bounded(4501)) + 0.5f);
                break;
            case 4:
                // Counts down to and including 0, which makes one to five moves before the drag
                // ends, never none.
                for (int m = random.bounded(5); m >= 0; --m) {
                    doc->DragTo(static_cast<float>(random.bounded(6500)),
                                static_cast<float>(random.bounded(6500)));
                }
                doc->EndDrag();
                break;
            case 5:
                // Numbers from 1 to the present count, so the reference names an existing step
                // every time. It may be the current one, where the paste only drops the live
                // edits.
                QGuiApplication::clipboard()->setText(u"STEP:"_s +
                                                      QString::number(random.bounded(steps) + 1));
                doc->StepPaste();
                break;
            case 6:
                dialogs->messageAnswers.push_back(MessageAnswer::Ok);
                doc->StepClear();
                break;
            case 7:
                dialogs->messageAnswers.push_back(MessageAnswer::Ok);
                doc->StepDelete();
                break;
            case 8:
            case 9:
                doc->Next();
                break;
            case 10:
                doc->MoveToStep(random.bounded(steps) + 1);
                break;
            default:
                // A single move with no EndDrag: whatever the walk picks next meets a drag still
                // under way, and undo and redo must come out right all the same.
                doc->DragTo(static_cast<float>(random.bounded(6500)), 10);
                break;
            }
            // An Ok that found no question in this round would otherwise answer one in a later
            // round, where no answer was meant.
            dialogs->messageAnswers.clear();
        }
        changeKindHere();
        const State end = Snapshot();
        const int edits = doc->UndoStack().count();
        // Guards the test itself: if most commands were refused, undoing and redoing a handful of
        // entries would pass and prove little.
        QVERIFY(edits > 1000);
        while (doc->UndoStack().canUndo()) {
            doc->Undo();
        }
        QCOMPARE(Snapshot(), start);
        while (doc->UndoStack().canRedo()) {
            doc->Redo();
        }
        QCOMPARE(Snapshot(), end);
        QVERIFY(dialogs->fileDialogs.empty());
    }
};

// Provides a main that sets up the Qt application before the tests run; the clipboard used by the
// copy and paste tests needs one. The moc output is included after it because a class with
// Q_OBJECT defined in a source file has no header to carry it.
QTEST_MAIN(TestModule1)
#include "tst_editor_module1.moc"
