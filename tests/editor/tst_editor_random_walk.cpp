// A seeded random walk over the whole editor through its real windows: navigation, the
// tools with their real dialogs, drag, the step commands, undo, the file commands on real
// files, the title window. Every box is answered at random as it comes up. After every
// command the store's invariants, the windows' texts and what the command must have done
// are checked; every file written is read back and every file opened is compared with what
// was saved in it.
//
// MORVA_WALK_SEED=<n> walks that one seed; MORVA_WALK_COMMANDS=<n> sets the commands a seed.
// A fault names its seed and command number; the same two values replay it.
#include "editor/frm_step_list.h"
#include "editor/step_list_model.h"
#include "editor/step_list_view.h"
#include "editor_fixture.h"
#include "platform/clipboard.h"
#include "platform/twips.h"
#include "platform/typed_number.h"
#include "problem/problem_file.h"
#include "problem/rounding.h"
#include "support/editor_state.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUndoStack>
#include <map>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

using namespace morva;

namespace {

// Used when MORVA_WALK_COMMANDS is unset, is no number, or is zero or less.
constexpr int kDefaultCommands = 3000;
constexpr quint32 kDefaultSeeds[] = {20261222, 7, 424242};
// The number of recent commands kept for a fault report. Step drops the oldest before it appends,
// so the trail does not grow past this.
constexpr int kTrail = 40;

// The picker's items and the kinds they set, as the user reads them.
const std::map<QString, std::int16_t> kPickerKinds = {{u"長方形"_s, 0},
                                                      {u"正方形"_s, 1},
                                                      {u"円"_s, 3},
                                                      {u"丸みのある長方形"_s, 4},
                                                      {u"丸みのある正方形"_s, 5}};

// A step list row as the user reads it: number, kind, height × width, left, top, and a mark
// where the shape reaches past the play area's edge.
QString StepRowText(std::int32_t step, const LiveShape& s) {
    // Indexed by the shape's kind, 0 to 5. Kind 2, the third name, has no entry in the picker's
    // map: it comes from files, not from the picker.
    static const QString kinds[] = {u"長方形"_s, u"正方形"_s,           u"楕円"_s,
                                    u"円"_s,     u"丸みのある長方形"_s, u"丸みのある正方形"_s};
    // The comparisons are strict, so touching the edge still counts as inside. Left 6000 with
    // width 500 ends at 6500 and gets no mark, while width 501 does.
    const bool outside =
        s.Left() < 0 || s.Top() < 0 || s.Left() + s.Width() > 6500 || s.Top() + s.Height() > 6500;
    // The first arg fills %1 with the step, and the second call then fills %2 to %6 in one pass,
    // in the order given. Height comes before width here, as in the list's text.
    return u"%1　%2　縦 %3 × 横 %4　左 %5　上 %6"_s.arg(step).arg(
               kinds[s.Shape()], ShortestDecimal(s.Height()), ShortestDecimal(s.Width()),
               ShortestDecimal(s.Left()), ShortestDecimal(s.Top())) +
           (outside ? u"　※はみ出し"_s : u""_s);
}

// The shape a step starts with: kind 1, at a fixed place, with equal sides. The walk expects size
// 500 for the first step of a new problem and 675 for a step made by Next or Insert, or reset by
// Clear.
PlainLiveShape Preset(float size) {
    PlainLiveShape shape;
    shape.SetTop(240);
    shape.SetLeft(120);
    shape.SetHeight(size);
    shape.SetWidth(size);
    shape.SetShape(1);
    return shape;
}

// What a move to target does to a state: the step left is committed, the target loaded.
EditorState MovedTo(EditorState s, std::int32_t target) {
    // Steps count from 1 and records from 0, so step 3 is records[2]. The commit must come before
    // the load: when target is the current step, the live shape is stored and read back from its
    // own record, and the other order would bring back the old values. Both current and target
    // must name existing steps.
    s.records[static_cast<std::size_t>(s.current - 1)] = StepStore::RecordOf(s.live);
    s.current = target;
    s.live = Loaded(s.records[static_cast<std::size_t>(target - 1)]);
    s.status = StatusLine(s.current, static_cast<std::int32_t>(s.records.size()));
    return s;
}

// The preset stands in the live shape alone, while the single record is a default StepRecord. The
// two agree only once a later command commits the step, so a comparison right after New must
// expect them to differ.
EditorState FreshProblem(EditorState s) {
    s.records = {StepRecord{}};
    s.current = 1;
    s.live = Preset(500);
    s.path.clear();
    s.caption = CaptionFor(QString());
    s.status = StatusLine(1, 1);
    return s;
}

// Whether trigger opened a modal window for act. Polls with a zero timer: tens of thousands
// of dialogs must not cost a second each.
bool WithModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& act) {
    return RunModalWindow(trigger, act, 0).seen;
}

// The walk: one editor, one folder of files, one random source.
class Walker {
public:
    // The fixture files draw from the same random source as the commands, so one seed fixes both.
    // Restart draws nothing on this first call, because starts_ is still 0 and the test before
    // Chance stops there.
    Walker(quint32 seed, const QString& folder) : seed_(seed), random_(seed), dir_(folder) {
        Restart();
        QDir(dir_).mkdir(u"sub"_s);
        known_ = {u"sub"_s};
        // Files the walk did not write: valid ones with odd values, and malformed ones.
        for (int f = 0; f < 2; ++f) {
            std::vector<StepRecord> records;
            // One to twelve steps. Kinds cover 0 to 5, sizes run from 0 to 6999 and positions from
            // -500 to 6999, so shapes larger than the size dialog accepts and shapes past the 6500
            // edge are loaded as well.
            const int n = 1 + random_.bounded(12);
            for (int i = 0; i < n; ++i) {
                records.push_back(StepRecord{random_.bounded(6), random_.bounded(7000),
                                             random_.bounded(7000), random_.bounded(-500, 7000),
                                             random_.bounded(-500, 7000)});
            }
            const QString name = u"foreign%1.csv"_s.arg(f);
            if (!WriteStepRecords(Path(name), records)) {
                Fail(u"cannot write the fixture "_s + name);
            }
            // What was written is remembered step by step. JudgeOpen later compares an opened file
            // with this entry, and a path without an entry is expected to be refused.
            files_[Path(name)] = records;
            known_.insert(name);
        }
        // Each of these must fail to open: an empty file, a header without steps, a row short of a
        // field, an unknown kind, a negative height, a row with a field too many, a number beyond
        // 32 bits, and bytes that are no text. The last one gives its length because its leading
        // zero byte would otherwise end the string at once.
        const QByteArray header = "Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop\r\n";
        const QByteArray malformed[] = {"",
                                        header,
                                        header + "1,500,500,120\r\n",
                                        header + "9,500,500,120,240\r\n",
                                        header + "1,-5,500,120,240\r\n",
                                        header + "1,500,500,120,240,7\r\n",
                                        header + "1,500,500,120,99999999999\r\n",
                                        QByteArray("\0\xff garbage", 11)};
        int i = 0;
        for (const QByteArray& bytes : malformed) {
            const QString name = u"malformed%1.csv"_s.arg(i++);
            WriteBytes(Path(name), bytes);
            known_.insert(name);
            // These paths get no entry in files_, and that is what makes an open of them count as
            // invalid. The list is just a pool to pick from: once a save overwrites one, files_
            // has it and it must open.
            malformed_.push_back(Path(name));
        }
    }

    bool Faulty() const { return !fault_.isEmpty(); }
    QString Fault() const { return fault_; }
    const std::map<QString, int>& Counts() const { return counts_; }
    int FilesRead() const { return filesRead_; }
    int FilesWritten() const { return filesWritten_; }
    int Starts() const { return starts_; }

    // Runs one command and judges it. The window that is up decides which set of commands applies,
    // EndCommand settles the saves and opens still waiting, and the command joins the trail even
    // when it failed, so a report ends with the culprit. The caller must stop after a fault, or
    // the next call would wrap the report a second time.
    void Step(int index) {
        index_ = index;
        note_.clear();
        if (E().frmTitle.isVisible()) {
            TitleCommand();
        } else {
            MainCommand();
        }
        EndCommand();
        if (trail_.size() >= kTrail) {
            trail_.removeFirst();
        }
        trail_ << u"%1 %2%3"_s.arg(index_).arg(command_, note_);
        if (Faulty()) {
            // Commands count from 0, so the replay needs one more than the index: a fault at
            // command 57 prints MORVA_WALK_COMMANDS=58. The seed's placeholder stands twice, and
            // one arg fills both.
            fault_ = u"seed %1, command %2 (%3): %4\nreplay: MORVA_WALK_SEED=%1 "
                     "MORVA_WALK_COMMANDS=%5\nlast commands:\n  %6"_s.arg(seed_)
                         .arg(index_)
                         .arg(command_, fault_)
                         .arg(index_ + 1)
                         .arg(trail_.join(u"\n  "_s));
        }
    }

private:
    // ---- Failure reporting ----------------------------------------------------------

    void Fail(const QString& what) {
        // The first fault is kept. A command runs on after a failed check, and what fails after
        // that is often just a consequence.
        if (fault_.isEmpty()) {
            fault_ = what;
        }
    }
    // A failed check does not leave the calling method, so code after it must still be valid when
    // the condition was false. Where it would not be, as with a missing input box, the caller uses
    // Fail and returns.
    void Expect(bool condition, const QString& what) {
        if (!condition) {
            Fail(what);
        }
    }
    // Compares the whole state rather than the part a command should touch, so a side effect
    // elsewhere is caught too. The text adds whether the records are among what differs.
    void ExpectState(const EditorState& expected, const QString& what) {
        const EditorState now = State();
        if (!(now == expected)) {
            Fail(what + u": expected "_s + expected.Describe() + u", got "_s + now.Describe() +
                 (now.records == expected.records ? u""_s : u" (records differ)"_s));
        }
    }
    void Note(const QString& text) { note_ += u" "_s + text; }

    // ---- Small helpers --------------------------------------------------------------

    Editor& E() { return *e_; }
    const Editor& E() const { return *e_; }

    // A new editor process: the files stay, the clipboard too.
    void Restart() {
        // The old editor is destroyed before the new one is built, so two never exist side by
        // side. References taken through E() do not survive this call.
        e_.reset();
        // The editor starts on its title window with no problem; the walk's first editor
        // starts on the main window, as New there leads.
        e_ = std::make_unique<Editor>(starts_ > 0 && Chance(50) ? Editor::Start::TitleWindow
                                                                : Editor::Start::MainWindow);
        // The callback runs inside the editor's own call, while a box is up, and it holds this
        // walker's address. The walker must therefore stay where it is as long as the editor
        // lives.
        E().dialogs.whileShown = [this] { Answer(); };
        // These count entries in the lists of the editor's dialogs object, which is a new one
        // here. Left at their old values, they would hide the first boxes of the new editor from
        // Answer.
        seenFiles_ = seenInputs_ = seenMessages_ = 0;
        dialogPath_.clear();
        ++starts_;
    }

    QString Path(const QString& name) const { return dir_ + u"/"_s + name; }
    EditorState State() const { return EditorState::Of(E().module); }
    // Gives 0 to n - 1, so n must be at least 1. Each draw, here or in Chance, moves the one
    // random source on: adding, dropping or reordering a draw changes everything a seed does after
    // it.
    int Pick(int n) { return random_.bounded(n); }
    // Chance(25) is true for the draws 0 to 24 out of 0 to 99.
    bool Chance(int percent) { return random_.bounded(100) < percent; }
    QPoint PlayAreaPoint() {
        const int side = TwipsToPixels(6500);
        return QPoint(Pick(side), Pick(side));
    }
    // A menu item, chosen from its menu or, now and then, by its shortcut.
    void Trigger(const char* name) {
        // A shortcut reaches a window only while it is active, so the key is sent only when
        // bringing the main window forward has worked. Otherwise the action is triggered directly,
        // and an action that is disabled then does nothing.
        QAction* action = E().Action(name);
        if (!action->shortcut().isEmpty() && Chance(25)) {
            BringMainToFront();
            if (E().frmMain.isActiveWindow()) {
                Note(u"by "_s + action->shortcut().toString());
                QTest::keySequence(&E().frmMain, action->shortcut());
                return;
            }
        }
        action->trigger();
    }
    void Click(const char* button) {
        QTest::mouseClick(E().Find<QPushButton>(button), Qt::LeftButton);
    }

    // ---- The user at the boxes ------------------------------------------------------

    // Called while a scripted box is up; queues the answer it will return.
    void Answer() {
        // A box after a write: the write has finished, its outcome can be judged now.
        if (pendingSave_) {
            // This must run before the new box is counted below. JudgeSave takes a message beyond
            // seenMessages_ as the report of a failed save, and would miss it if the count had
            // already moved on.
            JudgeSave(true);
        }
        // The box that has just come up is found by which list has grown since the last call. One
        // call handles one box, so each branch brings its count up to date before it queues the
        // answer.
        ScriptedDialogs& d = E().dialogs;
        if (d.fileDialogs.size() > seenFiles_) {
            seenFiles_ = d.fileDialogs.size();
            AnswerFile(d.fileDialogs.back().request);
        } else if (d.inputs.size() > seenInputs_) {
            seenInputs_ = d.inputs.size();
            // Kept for GoTo, which works out from the same text which step the editor should have
            // reached.
            typed_ = GoToText();
            Note(u"typed '"_s + typed_ + u"'"_s);
            d.inputAnswers.push_back(typed_);
        } else if (d.messages.size() > seenMessages_) {
            seenMessages_ = d.messages.size();
            AnswerMessage(d.messages.back());
        }
    }

    void AnswerMessage(const MessageBoxRequest& request) {
        MessageAnswer answer = MessageAnswer::Ok;
        switch (request.buttons) {
        case MessageButtons::Ok:
            break;
        case MessageButtons::OkCancel:
            answer = Chance(65) ? MessageAnswer::Ok : MessageAnswer::Cancel;
            break;
        case MessageButtons::YesNoCancel: {
            static constexpr MessageAnswer answers[] = {MessageAnswer::Yes, MessageAnswer::No,
                                                        MessageAnswer::Cancel};
            answer = answers[Pick(3)];
            // Set for the question with three buttons and nowhere else. Commands clear it before
            // they run, so afterwards an empty value means that the question was not asked.
            promptAnswer_ = answer;
            // Yes saves: with a file no dialog comes, the write happens at once.
            if (answer == MessageAnswer::Yes && !E().Store().CurrentFilePath().isEmpty()) {
                // The expectation is taken while the question is still up, because the write
                // starts as soon as the answer is returned. Without a file the save dialog
                // follows, and AnswerFile does this instead.
                ExpectSave(E().Store().CurrentFilePath());
            }
            break;
        }
        }
        // Indexed by the answer's numeric value, so the names must keep the order of the
        // enumerators.
        static const char* const names[] = {"Ok", "Cancel", "Yes", "No"};
        Note(u"box '"_s + request.text.left(12) + u"' "_s +
             QString::fromLatin1(names[static_cast<int>(answer)]));
        lastAnswer_ = answer;
        E().dialogs.messageAnswers.push_back(answer);
    }

    // What the user types, with n steps: nothing, words, numbers with a tail, negative and huge
    // ones. The texts ending in .5 hit the tie that rounding has to settle. Plain numbers run from
    // 0 to n + 2, so they include both 0 and two steps past the end.
    QString GoToText() {
        const int n = E().Store().StepCount();
        switch (Pick(10)) {
        case 0:
            return QString();
        case 1:
            return u"abc"_s;
        case 2:
            return QString::number(Pick(n + 1)) + u".5"_s;
        case 3:
            return QString::number(1 + Pick(n)) + u"abc"_s;
        case 4:
            return u"-"_s + QString::number(Pick(3));
        case 5:
            return u"99999999999"_s;
        case 6:
            return u" "_s + QString::number(Pick(n + 2)) + u"e0"_s;
        default:
            return QString::number(Pick(n + 3));
        }
    }

    // The dialog's answer: cancel, or a path of some sort, by what the walk wants to try.
    void AnswerFile(const FileDialogRequest& request) {
        // The dialog must start from the path chosen last. The walk keeps its own copy in
        // dialogPath_, which a new problem or a new editor clears.
        Expect(request.fileName == dialogPath_, u"the dialog offers '"_s + request.fileName +
                                                    u"', not the last path '"_s + dialogPath_ +
                                                    u"'"_s);
        const std::optional<QString> answer =
            Chance(12) ? std::nullopt : std::optional<QString>(PickPath(request.mode));
        lastFileCancelled_ = !answer;
        Note(u"dialog "_s + (answer ? QDir(dir_).relativeFilePath(*answer) : u"cancel"_s));
        if (answer) {
            // Remembered as soon as it is chosen, whether or not the file can then be opened or
            // written. The next dialog is expected to offer it in either case.
            dialogPath_ = *answer;
            if (request.mode == FileDialogMode::Save) {
                // The dialog has not returned yet, so the document and the disk are still as they
                // were. This is the last moment to record what the save or the open starts from.
                ExpectSave(*answer);
            } else {
                ExpectOpen(*answer);
            }
        }
        E().dialogs.fileAnswers.push_back(answer);
    }

    // A path of some sort, by what the walk wants to try: a file it knows, a new name, a
    // malformed file, a folder, a missing one.
    QString PickPath(FileDialogMode mode) {
        std::optional<QString> answer;
        // Runs from 12 to 99, and the bounds below cut it into bands. A known file is taken for 38
        // of the 88 values when opening (12 to 49) but for 23 when saving (12 to 34), which leaves
        // more saves for new names. A band whose pool is empty falls through to the next one.
        const int what = 12 + Pick(88);
        if (what < (mode == FileDialogMode::Open ? 50 : 35) && !files_.empty()) {
            // The map is sorted by path, and its paths share the folder in front. The same draw
            // therefore picks the same file in a replay, although the temporary folder has another
            // name.
            auto it = files_.begin();
            std::advance(it, Pick(static_cast<int>(files_.size())));
            answer = it->first;
        } else if (what < 60) {
            answer = Path(u"walk%1.csv"_s.arg(Pick(6)));
        } else if (what < 66) {
            // This name has no extension. The walk expects the file under exactly the path it
            // chose, so an ending added by the editor would show up as a stray file.
            answer = Path(u"sub/walk%1"_s.arg(Pick(3)));
        } else if (what < 76) {
            answer =
                malformed_[static_cast<std::size_t>(Pick(static_cast<int>(malformed_.size())))];
        } else if (what < 82) {
            answer = Chance(50) ? dir_ : Path(u"sub"_s);
        } else if (what < 88) {
            // Nothing in the walk makes this folder, so a save here is expected to fail and an
            // open to find nothing.
            answer = Path(u"missing/walk.csv"_s);
        } else if (what < 94 && !folders_.empty()) {
            // A folder that Sabotage put where a problem file used to be.
            answer = *folders_.begin();
        } else {
            // Despite the name, a save may choose this path, and then the file exists and can be
            // opened. When opening, it stands for a file that is missing until that happens.
            answer = Path(u"never%1.csv"_s.arg(Pick(3)));
        }
        return *answer;
    }

    // ---- Saves and opens, judged once they have run ---------------------------------

    struct PendingSave {
        QString target;
        EditorState committed; // the state the write starts from
        // Whether the write is expected to work, decided before it runs.
        bool writable = false;
        // The content before the write, to prove that a failed save left the file alone. It stays
        // empty where the target was no file.
        QByteArray oldBytes;
        bool wasFile = false;
        bool wasFolder = false;
    };
    struct PendingOpen {
        QString path;
        EditorState before;
        // Whether the title window was up, since a failed open must leave the same window showing.
        bool titleShown = false;
        // From outside the dialog, a file that cannot be opened says why; the boxes shown
        // before the open began.
        bool tells = false;
        std::size_t messagesBefore = 0;
    };

    // Records what a save starts from and must be called before the write. It needs an open
    // problem, because the current step is used as an index. There is room for one pending save,
    // so the one before must have been judged by then.
    void ExpectSave(const QString& target) {
        PendingSave save;
        save.target = target;
        save.committed = State();
        // Saving commits the live shape into its step first, so the file is expected to hold the
        // shape on screen and not the older record.
        save.committed.records[static_cast<std::size_t>(save.committed.current - 1)] =
            StepStore::RecordOf(E().Shape());
        const QFileInfo info(target);
        save.wasFile = info.isFile();
        save.wasFolder = info.isDir();
        save.oldBytes = save.wasFile ? FileBytes(target) : QByteArray();
        // A write should work when the parent folder exists and the target is not itself a folder.
        // So missing/walk.csv fails on the first condition and sub on the second, while walk0.csv
        // passes whether or not it exists yet.
        save.writable = QFileInfo(info.absolutePath()).isDir() && !info.isDir();
        pendingSave_ = save;
    }

    void ExpectOpen(const QString& path) {
        // The false is for tells: after a choice in the dialog, a failed open must raise no box of
        // the kind JudgeOpen looks for. If a save came first, Answer has judged it by now, so
        // State() already includes its result.
        pendingOpen_ = PendingOpen{path, State(), E().frmTitle.isVisible(), false,
                                   E().dialogs.messages.size()};
    }

    // memory: nothing has changed the document since the write, so its state can be judged.
    void JudgeSave(bool memory) {
        // Copied and cleared first, so that one save is judged once even though several places ask
        // whether one is pending. The callers check that there is one.
        const PendingSave s = *pendingSave_;
        pendingSave_.reset();
        const QString name = QFileInfo(s.target).fileName();
        // A failed save says so at once, in a box of its own; one that worked says nothing.
        const ScriptedDialogs& d = E().dialogs;
        // Only a message newer than the last one answered counts, and it must name this file. An
        // older failure cannot be mistaken for this one.
        const bool told =
            d.messages.size() > seenMessages_ &&
            d.messages.back().text.startsWith(u"「"_s + name + u"」を保存できませんでした。"_s);
        Expect(told == !s.writable, s.writable
                                        ? u"a save of "_s + name + u" said it failed"_s
                                        : u"a failed save of "_s + name + u" said nothing"_s);
        // Read by the commands that save on their way to something else: after a failure they must
        // stop there.
        lastSaveFailed_ = !s.writable;
        if (s.writable) {
            ++filesWritten_;
            // The file is read back from disk and compared with the steps expected at the time of
            // the save, so a write that reports success but loses or changes a step is found here.
            const std::optional<std::vector<StepRecord>> back = ReadStepRecords(s.target);
            Expect(back && *back == s.committed.records,
                   u"the file written to "_s + name + u" does not read back as the steps saved"_s);
            Expect(FileBytes(s.target).startsWith(QByteArray(kProblemHeader.data()) + "\r\n"),
                   u"no header in "_s + name);
            // From now on this path must open and give these steps, even if it was malformed
            // before.
            files_[s.target] = s.committed.records;
            known_.insert(QDir(dir_).relativeFilePath(s.target));
        } else if (s.wasFile) {
            // A failed save must leave the disk as it was. What that means depends on what stood
            // at the target: the same bytes for a file, still a folder for a folder, and nothing
            // at all where there was nothing.
            Expect(FileBytes(s.target) == s.oldBytes, u"a failed save changed "_s + name);
        } else if (s.wasFolder) {
            Expect(QFileInfo(s.target).isDir(), u"a failed save replaced the folder "_s + name);
        } else {
            Expect(!QFileInfo::exists(s.target), u"a failed save made "_s + s.target);
        }
        CheckNoStrayFiles();
        // The commit of the live shape stands even when the write failed, which is why both
        // outcomes start from the committed state. Only the path and the caption depend on
        // success.
        EditorState expected = s.committed;
        if (s.writable) {
            expected.path = s.target;
            expected.caption = CaptionFor(s.target);
        }
        // Kept for Drop, where an open may follow the save before the state in between can be
        // looked at.
        afterLastSave_ = expected;
        saveJudged_ = true;
        if (!memory) {
            return;
        }
        ExpectState(expected, s.writable ? u"after a save"_s : u"after a failed save"_s);
    }

    void JudgeOpen() {
        const PendingOpen o = *pendingOpen_;
        pendingOpen_.reset();
        const auto file = files_.find(o.path);
        // A file counts as valid when the walk knows its steps and it is still a file on disk.
        // This decides everything below, so files_ has to follow each change the walk makes on
        // disk.
        const bool valid = file != files_.end() && QFileInfo(o.path).isFile();
        const ScriptedDialogs& d = E().dialogs;
        const QString failed = u"「"_s + QFileInfo(o.path).fileName() + u"」を開けませんでした。"_s;
        bool told = false;
        // Looks at the boxes raised since the open began, not just at the newest, because other
        // boxes may have come up within the same command.
        for (std::size_t i = o.messagesBefore; i < d.messages.size(); ++i) {
            told = told || d.messages[i].text.startsWith(failed);
        }
        Expect(told == (!valid && o.tells),
               told ? u"an open said it failed where it should not"_s
                    : u"an open from outside the dialog failed without a word"_s);
        if (!valid) {
            // The state before the open is compared whole, so a file that turns out bad halfway
            // must not leave some of its steps behind.
            ExpectState(o.before, u"a failed open changed the problem"_s);
            Expect(E().frmTitle.isVisible() == o.titleShown, u"a failed open changed windows"_s);
            return;
        }
        ++filesRead_;
        // A file opened without the dialog is offered by the next one too.
        dialogPath_ = o.path;
        EditorState expected;
        expected.records = file->second;
        const auto n = static_cast<std::int32_t>(expected.records.size());
        // Opening goes to the last step, not the first: a file with three records must show step 3
        // of 3, with the third record as the live shape.
        expected.current = n;
        expected.live = Loaded(expected.records.back());
        expected.path = o.path;
        expected.caption = CaptionFor(o.path);
        expected.status = StatusLine(n, n);
        ExpectState(expected, u"the problem opened from "_s + QFileInfo(o.path).fileName() +
                                  u" is not the one saved there"_s);
        Expect(ShowsRecord(E().Shape(), E().Store().Record(E().Store().CurrentStep())),
               u"after a load the live shape is not the stored record"_s);
        Expect(E().frmMain.isVisible() && !E().frmTitle.isVisible(),
               u"an open did not show the main window"_s);
    }

    // Nothing but the files the walk made: no temporary file left beside a target.
    void CheckNoStrayFiles() {
        // Names are compared relative to the walk's folder, so an entry in the subfolder reads
        // sub/walk1. The check goes one way: it finds files that should not be there, not files
        // that are missing.
        for (const QString& folder : {dir_, Path(u"sub"_s)}) {
            for (const QString& entry : Entries(folder)) {
                const QString name = QDir(dir_).relativeFilePath(folder + u"/"_s + entry);
                Expect(known_.count(name) == 1 || folders_.count(Path(name)) == 1,
                       u"a stray file beside the targets: "_s + name);
            }
        }
    }

    // ---- The commands ---------------------------------------------------------------

    void TitleCommand() {
        const EditorState before = State();
        // Each chance applies to what the ones before left over. Exit gets 8 percent, a drop 15
        // percent of the other 92, about 14, and New and Edit share the rest at about 39 each.
        if (Chance(8)) {
            Exit();
        } else if (Chance(15)) {
            Drop();
        } else if (Chance(50)) {
            command_ = u"title New"_s;
            QTest::mouseClick(E().frmTitle.findChild<QAbstractButton*>(u"imgNew"_s),
                              Qt::LeftButton);
            // New forgets the last path, so the next dialog must offer none.
            dialogPath_.clear();
            ExpectState(FreshProblem(before), u"New on the title window"_s);
            Expect(E().frmMain.isVisible(), u"New on the title window shows no main window"_s);
        } else {
            command_ = u"title Edit"_s;
            QTest::mouseClick(E().frmTitle.findChild<QAbstractButton*>(u"imgEdit"_s),
                              Qt::LeftButton);
            // An open still pending means that a file was chosen, and EndCommand will judge it.
            // Otherwise the dialog was cancelled, and both the problem and the window must be as
            // before.
            if (!pendingOpen_) {
                ExpectState(before, u"a cancelled Edit changed the problem"_s);
                Expect(E().frmTitle.isVisible(), u"a cancelled Edit left the title window"_s);
            }
        }
    }

    void MainCommand() {
        // A command and its share of the walk. The weights add up to 104, so a play area click, at
        // 16, comes up in about 15 percent of the main window's commands.
        struct Weighted {
            int weight;
            void (Walker::*run)();
        };
        static constexpr Weighted commands[] = {
            {8, &Walker::NextOrBack},  {9, &Walker::Navigate},       {4, &Walker::GoTo},
            {6, &Walker::ChooseTool},  {16, &Walker::PlayAreaClick}, {4, &Walker::RightClick},
            {9, &Walker::PointerMove}, {3, &Walker::Copy},           {4, &Walker::Paste},
            {3, &Walker::Clear},       {3, &Walker::Delete},         {4, &Walker::UndoRedo},
            {2, &Walker::New},         {3, &Walker::Open},           {3, &Walker::Save},
            {3, &Walker::SaveAs},      {1, &Walker::BackToTitle},    {1, &Walker::Exit},
            {1, &Walker::Sabotage},    {1, &Walker::About},          {2, &Walker::Drop},
            {3, &Walker::Insert},      {5, &Walker::ArrowKey},       {2, &Walker::StepList},
            {4, &Walker::StepListGo},
        };
        int total = 0;
        for (const Weighted& c : commands) {
            total += c.weight;
        }
        // The roll is below the total, so one of the rows takes it. A roll of 20 passes NextOrBack
        // (8) and Navigate (9), and the 3 left over fall within GoTo's 4.
        int roll = Pick(total);
        for (const Weighted& c : commands) {
            if (roll < c.weight) {
                (this->*c.run)();
                return;
            }
            roll -= c.weight;
        }
    }

    void NextOrBack() {
        const EditorState before = State();
        const auto n = static_cast<std::int32_t>(before.records.size());
        const bool next = Chance(55);
        const bool button = Chance(60);
        command_ = (next ? u"Next"_s : u"Back"_s) + (button ? u" button"_s : u" menu"_s);
        if (next) {
            button ? Click("cmdNextStep") : Trigger("mnuNextStep");
        } else {
            button ? Click("cmdBackStep") : Trigger("mnuBackStep");
        }
        // Next on the last step commits it and appends a new one: from step 4 of 4 to step 5 of 5.
        // The new record is a default one, and the preset of 675 stands only in the live shape
        // until the step is committed.
        if (next && before.current == n) {
            EditorState expected = before;
            expected.records.back() = StepStore::RecordOf(before.live);
            expected.records.push_back(StepRecord{});
            expected.current = n + 1;
            expected.live = Preset(675);
            expected.status = StatusLine(n + 1, n + 1);
            ExpectState(expected, u"Next on the last step"_s);
        } else if (next) {
            ExpectState(MovedTo(before, before.current + 1), u"Next"_s);
        } else if (before.current == 1) {
            // Refused before anything is committed, so the record of step 1 stays as it was even
            // when the live shape has been changed.
            ExpectState(before, u"Back on step 1"_s);
            Expect(E().dialogs.messages.back().text == u"現在より前のステップは存在しません。"_s,
                   u"Back on step 1 tells nothing"_s);
        } else {
            ExpectState(MovedTo(before, before.current - 1), u"Back"_s);
        }
    }

    void Navigate() {
        const EditorState before = State();
        const bool first = Chance(50);
        command_ = first ? u"First"_s : u"Last"_s;
        Trigger(first ? "mnuFirstStep" : "mnuEndStep");
        // First and Last run the full move even when the step is already current. The live shape
        // is then committed, unlike with Back on step 1, which changes nothing.
        ExpectState(MovedTo(before, first ? 1 : static_cast<std::int32_t>(before.records.size())),
                    command_);
    }

    void GoTo() {
        command_ = u"Go to"_s;
        const EditorState before = State();
        const auto n = static_cast<std::int32_t>(before.records.size());
        // Counts taken before the command tell its own boxes from those of earlier commands.
        const std::size_t inputs = E().dialogs.inputs.size();
        const std::size_t messages = E().dialogs.messages.size();
        Trigger("mnuToStep");
        // Without a new input box typed_ still holds the text of an earlier command, and nothing
        // below would mean anything. So this leaves the method instead of checking on.
        if (E().dialogs.inputs.size() != inputs + 1) {
            Fail(u"Go to asked nothing"_s);
            return;
        }
        Expect(E().dialogs.inputs.back().prompt.endsWith(u"最大ステップ："_s + QString::number(n)),
               u"the Go to prompt names the wrong last step"_s);
        // The target is worked out from the typed text with the program's own number reading and
        // rounding, so this checks what the command does with the number, not how it is read.
        const std::optional<std::int32_t> target = RoundHalfEvenToInt32(LeadingNumber(typed_));
        if (target && *target >= 1 && *target <= n) {
            ExpectState(MovedTo(before, *target), u"Go to"_s);
            return;
        }
        ExpectState(before, u"a Go to that names no step"_s);
        // Text that gives no number in range, and 0, are passed over in silence. Another step that
        // does not exist is named in a message: with 4 steps, typing 6 must say that step 6 does
        // not exist.
        const bool told = target && *target != 0;
        Expect(E().dialogs.messages.size() == messages + (told ? 1 : 0) &&
                   (!told || E().dialogs.messages.back().text ==
                                 u"ステップ"_s + QString::number(*target) + u"は存在しません。"_s),
               u"a Go to that names no step tells the wrong thing"_s);
    }

    void ChooseTool() {
        // The values the Tool enumeration is compared with below. 1 is not among those the walk
        // chooses.
        static constexpr int indices[] = {0, 2, 3, 4};
        const int index = indices[Pick(4)];
        command_ = u"tool %1"_s.arg(index);
        const EditorState before = State();
        E().ChooseTool(index);
        Expect(static_cast<int>(E().frmMain.SelectedTool()) == index, u"the tool is not chosen"_s);
        ExpectState(before, u"choosing a tool changed the problem"_s);
    }

    // One press in the play area, or two queued ones: the second reaches the main window
    // while the first one's dialog is up, and must be dropped there.
    void PlayAreaClick() {
        const EditorState before = State();
        // Both buttons are expected to work the tool alike: nothing in the expectation below
        // depends on which one was pressed.
        const Qt::MouseButton button = Chance(85) ? Qt::LeftButton : Qt::MiddleButton;
        const QPoint at = PlayAreaPoint();
        const bool twice = Chance(10);
        BringMainToFront();
        // Kept as a function so that it can run directly for the tools without a window, or as the
        // trigger inside WithModal for those that open one.
        auto press = [&] {
            if (!twice) {
                QTest::mouseClick(E().Frame1(), button, {}, at);
                return;
            }
            for (int i = 0; i < 2; ++i) {
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    const QPointF p(at);
                    // mouseClick would not return until the first dialog had closed, so the second
                    // press could not come while it is up. Posting puts both into the queue first,
                    // and the dialog's own event loop then meets the second. Qt takes ownership of
                    // a posted event, which is why it is allocated here.
                    QCoreApplication::postEvent(
                        E().Frame1(),
                        new QMouseEvent(type, p, E().Frame1()->mapToGlobal(p), button,
                                        type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                                        Qt::NoModifier));
                }
            }
            QCoreApplication::processEvents();
        };
        EditorState expected = before;
        PlainLiveShape& live = expected.live;
        switch (E().frmMain.SelectedTool()) {
        case Tool::Enlarge:
        case Tool::Shrink: {
            const bool enlarge = E().frmMain.SelectedTool() == Tool::Enlarge;
            command_ = (enlarge ? u"enlarge"_s : u"shrink"_s) + (twice ? u" twice"_s : u""_s);
            const float step = enlarge ? 240.f : -240.f;
            std::size_t refusals = 0;
            // Without a dialog in the way, both presses of a double one count, and each is judged
            // on the size the one before left.
            for (int i = 0; i < (twice ? 2 : 1); ++i) {
                const float h = live.Height() + step;
                const float w = live.Width() + step;
                // The limits themselves are refused here: 4760 + 240 gives 5000 and is turned
                // down, while 4759 becomes 4999. If one side fails, neither changes, so a wide,
                // low shape stops growing at its width.
                if (enlarge ? (h >= 5000 || w >= 5000) : (h <= 500 || w <= 500)) {
                    ++refusals;
                } else {
                    live.SetHeight(h);
                    live.SetWidth(w);
                }
            }
            const std::size_t messages = E().dialogs.messages.size();
            press();
            Expect(E().dialogs.messages.size() == messages + refusals,
                   u"the tool's refusal was not told once a press"_s);
            break;
        }
        case Tool::ChangeShape:
            command_ = twice ? u"picker, pressed twice"_s : u"picker"_s;
            // The function run in the window updates live, which is part of expected. So the state
            // compared at the end includes what was chosen there.
            Expect(WithModal(press, [&](QWidget* modal) { ActInPicker(modal, live); }),
                   u"the kind tool showed no picker"_s);
            break;
        case Tool::SpecifySize:
            command_ = twice ? u"size dialog, pressed twice"_s : u"size dialog"_s;
            Expect(WithModal(press, [&](QWidget* modal) { ActInSizeDialog(modal, live); }),
                   u"the size tool showed no dialog"_s);
            break;
        }
        ExpectState(expected, command_);
    }

    // A click lands in the window under the pointer, which comes to the front. The offscreen
    // platform keeps a hidden dialog as its focus window: it must be told.
    void BringMainToFront() {
        if (E().frmMain.isActiveWindow()) {
            return;
        }
        E().frmMain.activateWindow();
        // The number of rounds is limited so that a window that never becomes active cannot hang
        // the walk. Callers that depend on it check for themselves afterwards.
        for (int i = 0; i < 100 && !E().frmMain.isActiveWindow(); ++i) {
            QCoreApplication::processEvents();
        }
    }

    void ActInPicker(QWidget* modal, PlainLiveShape& live) {
        Expect(modal == &E().frmSelectShape, u"the kind tool showed another window"_s);
        QListWidget* list = E().frmSelectShape.lstShape;
        if (Chance(70)) {
            const int row = Pick(list->count());
            Note(u"row %1"_s.arg(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
        }
        // Esc must leave the picker open, so the walk carries on in it and still closes it one of
        // the other ways.
        if (Chance(10)) {
            Note(u"Esc"_s);
            QTest::keyClick(modal, Qt::Key_Escape);
            Expect(modal->isVisible(), u"Esc closed the picker"_s);
        }
        switch (Pick(6)) {
        case 0:
            Note(u"title bar"_s);
            // Closing by the title bar drops the choice: the expected kind stays as it was, even
            // if a row was clicked just before.
            modal->close();
            return;
        case 1:
        case 2:
            Note(u"cmdClose"_s);
            // The selection is read before the button is pressed, since it is what the picker will
            // apply as it closes.
            PressedInPicker(live);
            QTest::mouseClick(E().frmSelectShape.cmdClose, Qt::LeftButton);
            break;
        default:
            Note(u"Enter"_s);
            PressedInPicker(live);
            // The key goes to the widget that has the focus, as a real key would, and not to the
            // window itself. So Enter has to work from wherever the focus is.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        }
        Expect(!modal->isVisible(), u"the picker stays open after its button"_s);
    }

    void PressedInPicker(PlainLiveShape& live) {
        const QList<QListWidgetItem*> selected = E().frmSelectShape.lstShape->selectedItems();
        // With no row selected the button closes the picker and the kind stays. A text missing
        // from the map would throw, so a new item in the picker must be added there as well.
        if (!selected.isEmpty()) {
            live.SetShape(kPickerKinds.at(selected.front()->text()));
        }
    }

    // Mixes text that is no number, numbers with an exponent (7e2 is 700 and allowed, 1e4 is 10000
    // and too large), the limits 500 and 5000, and the values one past them. The default runs from
    // 400 to 5100, so it mostly gives a valid size.
    QString SizeText() {
        switch (Pick(12)) {
        case 0:
            return QString();
        case 1:
            return u"abc"_s;
        case 2:
            return u"-600"_s;
        case 3:
            return u"7e2"_s;
        case 4:
            return u"1e4"_s;
        case 5:
            return QString::number(Chance(50) ? 499 : 5001);
        case 6:
            return QString::number(Chance(50) ? 500 : 5000);
        case 7:
            return u"12.5"_s;
        default:
            return QString::number(400 + Pick(4701));
        }
    }

    void ActInSizeDialog(QWidget* modal, PlainLiveShape& live) {
        Expect(modal == &E().frmSize, u"the size tool showed another window"_s);
        FrmSize& d = E().frmSize;
        // A refused size leaves the dialog open, and the next round types again. Three rounds
        // bound this, as the texts are random and might go on being refused.
        for (int attempt = 0; attempt < 3 && modal->isVisible(); ++attempt) {
            for (QLineEdit* box : {d.txtHeight, d.txtWidth}) {
                if (Chance(60)) {
                    const QString text = SizeText();
                    QTest::mouseClick(box, Qt::LeftButton);
                    // Taking the focus empties the box, so the typed text replaces the old number
                    // instead of joining it.
                    Expect(box->text().isEmpty(), u"a box that takes the focus is not emptied"_s);
                    QTest::keyClicks(box, text);
                    Note(u"%1 '%2'"_s.arg(box->objectName(), text));
                }
            }
            if (Chance(8)) {
                Note(u"title bar"_s);
                modal->close();
                return;
            }
            // Read from the boxes and not from what was typed, because a box left alone in this
            // round still holds its earlier value, and that is what the dialog will judge.
            const double h = LeadingNumber(d.txtHeight->text());
            const double w = LeadingNumber(d.txtWidth->text());
            // Here 500 and 5000 are allowed, unlike with the enlarge and shrink tools, which
            // refuse to reach them.
            const bool hOk = h >= 500 && h <= 5000;
            const bool wOk = w >= 500 && w <= 5000;
            const std::size_t messages = E().dialogs.messages.size();
            if (Chance(50)) {
                Note(u"Enter"_s);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                Note(u"cmdClose"_s);
                QTest::mouseClick(d.cmdClose, Qt::LeftButton);
            }
            if (hOk && wOk) {
                Expect(!modal->isVisible(), u"a valid size left the dialog open"_s);
                // Both sides are taken together, once both are valid. A good height beside a bad
                // width changes nothing yet.
                live.SetHeight(static_cast<float>(h));
                live.SetWidth(static_cast<float>(w));
            } else {
                Expect(modal->isVisible(), u"an invalid size closed the dialog"_s);
                // The height is judged first. When both are wrong, a single message comes up and
                // it is about the height. The width's message appears only beside a good height.
                Expect(E().dialogs.messages.size() == messages + 1 &&
                           E().dialogs.messages.back().text ==
                               (hOk ? u"500から5000の間で横幅を指定してください。"_s
                                    : u"500から5000の間で縦幅を指定してください。"_s),
                       u"an invalid size was not told once with its box's message"_s);
                QLineEdit* refused = hOk ? d.txtWidth : d.txtHeight;
                Expect(refused->text().isEmpty() && QApplication::focusWidget() == refused,
                       u"the refused box is not emptied with the focus in it"_s);
            }
        }
    }

    void RightClick() {
        command_ = u"right click"_s;
        const EditorState before = State();
        // Drag mode is switched, not set, so the expectation is the opposite of what it was. The
        // shape itself must wait for a pointer move.
        const bool drag = E().frmMain.DragMode();
        QTest::mouseClick(E().Frame1(), Qt::RightButton, {}, PlayAreaPoint());
        Expect(E().frmMain.DragMode() == !drag, u"a right click did not toggle drag mode"_s);
        ExpectState(before, u"a right click changed the shape"_s);
    }

    void PointerMove() {
        command_ = u"pointer move"_s;
        EditorState expected = State();
        QPoint at = PlayAreaPoint();
        if (Chance(20)) {
            // Dragged past the edge with a button held: the play area still gets the moves.
            at = QPoint(Pick(1033) - 300, Pick(1033) - 300);
            Note(u"at %1,%2 held"_s.arg(at.x()).arg(at.y()));
            // A move event carries no button of its own and names the held one separately. It is
            // sent straight to the play area, which is how a widget with a grabbed mouse gets
            // moves from outside its bounds.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), E().Frame1()->mapToGlobal(QPointF(at)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(E().Frame1(), &move);
        } else {
            E().MovePointer(at);
        }
        // In drag mode the shape's centre follows the pointer: a shape 500 wide has its left edge
        // 250 twips left of it. Nothing holds the shape within the play area, so negative
        // positions are expected too.
        if (E().frmMain.DragMode()) {
            PlainLiveShape& live = expected.live;
            live.SetLeft(PixelsToTwips(at.x()) - live.Width() / 2);
            live.SetTop(PixelsToTwips(at.y()) - live.Height() / 2);
        }
        ExpectState(expected, u"a pointer move"_s);
    }

    void Copy() {
        command_ = u"copy"_s;
        const EditorState before = State();
        Trigger("mnuStepCopy");
        // The clipboard gets a reference and not the shape: on step 4 the text is STEP:4. A paste
        // therefore uses that step as it is at the time of the paste.
        clipboard_ = u"STEP:"_s + QString::number(before.current);
        Expect(ClipboardText() == clipboard_, u"copy put '"_s + ClipboardText() + u"'"_s);
        ExpectState(before, u"copy changed the problem"_s);
    }

    void Paste() {
        command_ = u"paste"_s;
        const EditorState before = State();
        const auto n = static_cast<std::int32_t>(before.records.size());
        // In the other cases the paste uses what an earlier copy or paste left there, even from
        // before a restart. That may name a step that no longer exists.
        if (Chance(40)) {
            // The first entry runs from STEP:-1 to STEP:n+1, and the last names an existing step.
            // The others are near misses that must be ignored. The draw below has to match the
            // number of entries.
            const QString texts[] = {u"STEP:%1"_s.arg(Pick(n + 3) - 1),
                                     u"step:1"_s,
                                     QString(),
                                     u"STEP:"_s,
                                     u"STEP:1x"_s,
                                     u"STEP:+1"_s,
                                     u"STEP:%1"_s.arg(1 + Pick(n))};
            clipboard_ = texts[Pick(7)];
            PutClipboardText(clipboard_);
        }
        Note(u"'"_s + clipboard_ + u"'"_s);
        Trigger("mnuStepPaste");
        EditorState expected = before;
        // Digits alone may follow the colon, so a sign, a tail or lower case makes the paste do
        // nothing. A number too long for toLongLong gives 0, which names no step either.
        static const QRegularExpression reference(u"^STEP:([0-9]+)$"_s);
        const QRegularExpressionMatch m = reference.match(ClipboardText());
        const qlonglong source = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        if (source >= 1 && source <= n) {
            // Taken from the records and not from the live shape. Pasting a step onto itself
            // therefore brings back its stored values and drops changes not yet committed.
            const StepRecord r = before.records[static_cast<std::size_t>(source - 1)];
            expected.records[static_cast<std::size_t>(before.current - 1)] = r;
            expected.live = Loaded(r);
        }
        ExpectState(expected, u"paste"_s);
    }

    void Insert() {
        command_ = u"insert"_s;
        const EditorState before = State();
        const auto n = static_cast<std::int32_t>(before.records.size());
        Trigger("mnuStepInsert");
        EditorState expected = before;
        // The current step is committed, and the new one goes right behind it: inserting on step 2
        // of 5 leads to step 3 of 6, and the old step 3 becomes step 4.
        expected.records[static_cast<std::size_t>(before.current - 1)] =
            StepStore::RecordOf(before.live);
        expected.records.insert(expected.records.begin() + before.current, StepRecord{});
        expected.current = before.current + 1;
        expected.live = Preset(675);
        expected.status = StatusLine(before.current + 1, n + 1);
        ExpectState(expected, u"insert"_s);
    }

    // The play area by keyboard: an arrow moves the shape, Shift ten times as far.
    void ArrowKey() {
        static constexpr Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        const Qt::Key key = keys[Pick(4)];
        const bool shift = Chance(30);
        command_ = shift ? u"Shift+arrow"_s : u"arrow"_s;
        EditorState expected = State();
        // Keys reach the play area only once it has the focus, in the active window.
        BringMainToFront();
        E().Frame1()->setFocus();
        // No focus is a matter of the platform and not a fault of the editor, so the command ends
        // here and the note records it in the trail.
        if (!E().Frame1()->hasFocus()) {
            Note(u"the play area took no focus"_s);
            return;
        }
        QTest::keyClick(E().Frame1(), key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        // The distance is in twips. The edge of the play area does not stop the shape, so no limit
        // is applied to the expected position.
        const float step = shift ? 150.f : 15.f;
        PlainLiveShape& live = expected.live;
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            live.SetLeft(live.Left() + (key == Qt::Key_Left ? -step : step));
        } else {
            live.SetTop(live.Top() + (key == Qt::Key_Up ? -step : step));
        }
        ExpectState(expected, u"an arrow key"_s);
    }

    // The step list opened from the menu, or closed by its close box or Esc.
    void StepList() {
        FrmStepList& list = E().windows.frmStepList;
        const EditorState before = State();
        if (!list.isVisible()) {
            command_ = u"open the step list"_s;
            Trigger("mnuStepList");
            Expect(list.isVisible(), u"the step list did not open"_s);
        } else {
            const bool esc = Chance(50);
            command_ = esc ? u"step list Esc"_s : u"step list close box"_s;
            if (esc) {
                QTest::keyClick(list.List(), Qt::Key_Escape);
            } else {
                list.close();
            }
            // Closing the list must hide just that window. The editor ends with its main window,
            // which has to be still there.
            Expect(!list.isVisible() && E().frmMain.isVisible(),
                   u"closing the step list did more than hide it"_s);
        }
        ExpectState(before, u"the step list changed the problem"_s);
    }

    // A row of the step list chosen by a click, a double click or the keys and Return: it
    // goes there as Go to does.
    void StepListGo() {
        FrmStepList& list = E().windows.frmStepList;
        if (!list.isVisible()) {
            Trigger("mnuStepList");
        }
        // Taken after the list has been opened, so the comparison covers the choice of a row
        // alone.
        const EditorState before = State();
        const auto n = static_cast<std::int32_t>(before.records.size());
        const int row = Pick(n);
        StepListView* view = list.List();
        // The row has to be scrolled into view before its place is asked for. A row out of view
        // has an empty rectangle, and the click would miss it.
        view->ScrollTo(row);
        const QPoint at = view->RowRect(row).center();
        switch (Pick(3)) {
        case 0:
            command_ = u"step list click"_s;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            break;
        case 1:
            command_ = u"step list double click"_s;
            // A real double click arrives as press, release, double press, release. The first
            // click already goes to the step, so the rest must not lead anywhere else.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
            break;
        default:
            command_ = u"step list Return"_s;
            view->SetCursorRow(row);
            QTest::keyClick(view, Qt::Key_Return);
            break;
        }
        Note(u"row %1"_s.arg(row));
        // Rows count from 0 and steps from 1. Choosing the row of the current step still commits
        // the live shape, as MovedTo expects.
        ExpectState(MovedTo(before, row + 1), command_);
    }

    void Clear() {
        command_ = u"clear"_s;
        EditorState expected = State();
        const std::size_t messages = E().dialogs.messages.size();
        Trigger("mnuStepClear");
        Expect(E().dialogs.messages.size() == messages + 1, u"clear asked nothing"_s);
        if (LastAnswer() == MessageAnswer::Ok) {
            // Clear changes the live shape and leaves the record alone, which is replaced only
            // when the step is next committed.
            expected.live = Preset(675);
        }
        ExpectState(expected, u"clear"_s);
    }

    void Delete() {
        command_ = u"delete"_s;
        const EditorState before = State();
        const auto n = static_cast<std::int32_t>(before.records.size());
        const std::size_t messages = E().dialogs.messages.size();
        Trigger("mnuStepDelete");
        EditorState expected = before;
        // The question is asked even for a single step, but then nothing is removed, whatever the
        // answer: a problem keeps at least one step.
        if (n >= 2 && LastAnswer() == MessageAnswer::Ok) {
            expected.records.erase(expected.records.begin() + (before.current - 1));
            // The step that moves up takes the deleted one's number, and deleting the last step
            // goes back one. Of 5 steps, deleting step 2 stays on 2, and deleting step 5 goes to
            // 4. The live shape of the deleted step is not committed anywhere.
            expected.current = std::min(before.current, n - 1);
            expected.live =
                Loaded(expected.records[static_cast<std::size_t>(expected.current - 1)]);
            expected.status = StatusLine(expected.current, n - 1);
        }
        Expect(E().dialogs.messages.size() == messages + 1, u"delete asked nothing"_s);
        ExpectState(expected, u"delete"_s);
    }

    void UndoRedo() {
        const bool undo = Chance(60);
        command_ = undo ? u"undo"_s : u"redo"_s;
        // No resulting state is predicted here. What is checked is that the menu offers match the
        // document, and EndCommand then checks that windows and store still agree.
        Trigger(undo ? "mnuUndo" : "mnuRedo");
        const QUndoStack& stack = E().module.UndoStack();
        Expect(E().Action("mnuUndo")->isEnabled() == E().module.CanUndo() &&
                   E().Action("mnuRedo")->isEnabled() == E().module.CanRedo(),
               u"undo and redo are offered when there is nothing to do, or the other way"_s);
        // Out of drag mode, and with no run of arrow keys in the play area, no move is under
        // way: the offer is the stack's.
        Expect(E().frmMain.DragMode() || E().Frame1()->hasFocus() ||
                   (E().module.CanUndo() == stack.canUndo() &&
                    E().module.CanRedo() == stack.canRedo()),
               u"undo or redo offered other than the stack has it"_s);
    }

    // New, back to the title: the prompt, then a fresh problem unless it was cancelled.
    void New() {
        command_ = u"New"_s;
        FreshAfterPrompt([this] { Trigger("mnuNew"); }, false);
    }

    void BackToTitle() {
        command_ = u"back to title"_s;
        FreshAfterPrompt([this] { Trigger("mnuTitle"); }, true);
    }

    // Shared by New and the way back to the title. run starts the command, and title says which
    // window must be up when it is done. The outcomes are told apart in order: cancelled, save
    // failed, and gone through.
    void FreshAfterPrompt(const std::function<void()>& run, bool title) {
        const EditorState before = State();
        promptAnswer_.reset();
        // Cleared before the command, since a failure left over from an earlier save would be
        // taken for one of this command.
        lastSaveFailed_ = false;
        const bool titleShown = E().frmTitle.isVisible();
        run();
        const bool cancelled = promptAnswer_ == MessageAnswer::Cancel;
        // A save still pending here was followed by no box, since Answer would have judged it
        // otherwise.
        if (pendingSave_) {
            // NewProblem has run since a write that worked: only the file can be judged.
            JudgeSave(cancelled || !pendingSave_->writable);
        }
        if (cancelled) {
            ExpectState(before, u"a cancelled prompt changed the problem"_s);
            return;
        }
        if (lastSaveFailed_) {
            // The work stays to be saved elsewhere: the command goes no further.
            Expect(E().frmTitle.isVisible() == titleShown, u"a failed save changed windows"_s);
            return;
        }
        dialogPath_.clear();
        ExpectState(FreshProblem(before), command_);
        Expect(E().frmTitle.isVisible() == title, u"the wrong window is shown"_s);
    }

    void Open() {
        command_ = u"Open"_s;
        const EditorState before = State();
        promptAnswer_.reset();
        Trigger("mnuOpen");
        if (promptAnswer_ == MessageAnswer::Cancel) {
            // The rest is judged elsewhere: a save on the way by Answer when the file dialog comes
            // up, and the open itself by EndCommand.
            ExpectState(before, u"a cancelled prompt changed the problem"_s);
        }
    }

    void Save() {
        command_ = u"Save"_s;
        const EditorState before = State();
        if (!before.path.isEmpty()) {
            // With a path known no dialog comes up, so there is no later moment before the write
            // at which to record the expectation. Without one, AnswerFile does it when the target
            // is chosen.
            ExpectSave(before.path);
        }
        lastFileCancelled_ = false;
        Trigger("mnuSave");
        if (before.path.isEmpty() && LastFileAnswerCancelled()) {
            ExpectState(before, u"a cancelled Save changed the problem"_s);
        }
    }

    void SaveAs() {
        command_ = u"Save As"_s;
        const EditorState before = State();
        lastFileCancelled_ = false;
        Trigger("mnuSaveAs");
        if (LastFileAnswerCancelled()) {
            ExpectState(before, u"a cancelled Save As changed the problem"_s);
        }
    }

    // Exit, the close box, the title window's Exit: the prompt where there is one, then
    // every window closes and the editor ends; the walk goes on in a new one.
    void Exit() {
        const bool onTitle = E().frmTitle.isVisible();
        const int how = Pick(2);
        const EditorState before = State();
        promptAnswer_.reset();
        // Cleared for the same reason as the prompt's answer: both are read below as results of
        // this exit.
        lastSaveFailed_ = false;
        if (onTitle) {
            command_ = how == 0 ? u"title Exit"_s : u"title close box"_s;
            if (how == 0) {
                QTest::mouseClick(E().frmTitle.findChild<QAbstractButton*>(u"imgExit"_s),
                                  Qt::LeftButton);
            } else {
                E().frmTitle.close();
            }
        } else {
            command_ = how == 0 ? u"close box"_s : u"Exit"_s;
            if (how == 0) {
                E().frmMain.close();
            } else {
                Trigger("mnuExit");
            }
        }
        if (promptAnswer_ == MessageAnswer::Cancel) {
            if (pendingSave_) {
                JudgeSave(true);
            }
            Expect(E().frmMain.isVisible() && E().module.EndRequests() == 0,
                   u"a cancelled exit ended the editor"_s);
            ExpectState(before, u"a cancelled exit changed the problem"_s);
            return;
        }
        // The save has to be settled here, while the editor it belongs to still exists. After
        // Restart the state would be that of another editor. An exit leaves the document as it is,
        // so memory can be compared too.
        if (pendingSave_) {
            JudgeSave(true);
        }
        if (lastSaveFailed_) {
            Expect(E().frmMain.isVisible() && E().module.EndRequests() == 0,
                   u"an exit whose save failed ended the editor"_s);
            return;
        }
        Expect(!onTitle || !promptAnswer_, u"the title window asks before it ends the editor"_s);
        // Exactly one request to end is expected: none would leave the editor running without
        // windows, and a second would mean that closing the windows ended it again.
        Expect(E().module.EndRequests() == 1 && !E().frmMain.isVisible() &&
                   !E().frmTitle.isVisible(),
               u"an exit left a window or did not end the editor once"_s);
        // After a fault the walk is over, so no new editor is started.
        if (!Faulty()) {
            Restart();
        }
    }

    // A file dragged onto the window that is up: it opens as Open does, after the question
    // on the main window. Two files at once are not taken.
    void Drop() {
        const bool onTitle = E().frmTitle.isVisible();
        QWidget* window = onTitle ? static_cast<QWidget*>(&E().frmTitle) : &E().frmMain;
        // No dialog is involved, so there is no cancel, and dialogPath_ is left alone until the
        // open has worked.
        const QString path = PickPath(FileDialogMode::Open);
        const bool two = Chance(10);
        command_ = (onTitle ? u"title drop"_s : u"drop"_s) + (two ? u" of two files"_s : u""_s);
        Note(QDir(dir_).relativeFilePath(path));
        EditorState before = State();
        promptAnswer_.reset();
        lastSaveFailed_ = false;
        saveJudged_ = false;
        // Counted before the drop, because the expected open is written down after it has run.
        // JudgeOpen then still finds a failure box raised in between.
        const std::size_t messagesBefore = E().dialogs.messages.size();
        QMimeData data;
        QList<QUrl> urls{QUrl::fromLocalFile(path)};
        if (two) {
            urls << QUrl::fromLocalFile(Path(u"foreign0.csv"_s));
        }
        data.setUrls(urls);
        const QPointF at(40, 40);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The events are sent and not posted, so when these calls return, the question, the save
        // and the open have already happened, and their results can be read right away. The events
        // hold just a pointer to data, which must outlive both.
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        if (two || promptAnswer_ == MessageAnswer::Cancel) {
            ExpectState(before, u"a drop that opens nothing changed the problem"_s);
            Expect(!two || !promptAnswer_, u"a drop of two files asks to save"_s);
            return;
        }
        Expect(onTitle != promptAnswer_.has_value(),
               u"a drop asks to save on the title window, or does not on the main window"_s);
        if (lastSaveFailed_) {
            return; // judged with the save: nothing opened
        }
        if (pendingSave_) {
            // The open follows the write with no box between: the write is judged by its
            // file, and the open starts from what the write left.
            JudgeSave(false);
        }
        // If a save came first, the open began from the committed steps, with the saved path and
        // caption, and no longer from the state taken at the top. A failed open must leave exactly
        // that.
        if (saveJudged_) {
            before = afterLastSave_;
        }
        // Filled in after the event, for EndCommand to judge. The last but one value asks for a
        // message if the file cannot be opened, unlike for a choice in the dialog.
        pendingOpen_ = PendingOpen{path, before, onTitle, true, messagesBefore};
    }

    // The about box, left by its button, Esc or its close box; a second start from inside
    // it is dropped.
    void About() {
        command_ = u"about"_s;
        const EditorState before = State();
        BringMainToFront();
        const bool seen = WithModal(
            [this] { Trigger("mnuAbout"); },
            [this](QWidget* modal) {
                Expect(modal == &E().windows.frmAbout,
                       u"the about command showed another window"_s);
                if (Chance(20)) {
                    Note(u"again"_s);
                    // The box is still up at this point, so a second one would be nested inside
                    // it. The checks after the button would then find a window left open.
                    E().Action("mnuAbout")->trigger();
                }
                if (Chance(15)) {
                    Note(u"system information"_s);
                    QTest::mouseClick(modal->findChild<QPushButton*>(u"cmdSysInfo"_s),
                                      Qt::LeftButton);
                }
                switch (Pick(3)) {
                case 0:
                    Note(u"OK"_s);
                    QTest::mouseClick(modal->findChild<QPushButton*>(u"cmdOK"_s), Qt::LeftButton);
                    break;
                case 1:
                    Note(u"Esc"_s);
                    QTest::keyClick(modal, Qt::Key_Escape);
                    break;
                default:
                    Note(u"close box"_s);
                    modal->close();
                    break;
                }
                Expect(!modal->isVisible(), u"the about box stays open"_s);
            });
        Expect(seen, u"the about command showed nothing"_s);
        ExpectState(before, u"the about box changed the problem"_s);
    }

    // The file under the problem is taken away: deleted, spoilt or turned into a folder.
    void Sabotage() {
        command_ = u"sabotage"_s;
        const QString path = E().Store().CurrentFilePath();
        if (path.isEmpty()) {
            // With no file to spoil, one of the folders made earlier is removed instead, so that
            // its path can take a file again.
            if (!folders_.empty()) {
                const QString folder = *folders_.begin();
                QDir(folder).removeRecursively();
                folders_.erase(folder);
                Note(u"folder gone"_s);
            }
            return;
        }
        const QString name = QDir(dir_).relativeFilePath(path);
        if (QFileInfo(path).isDir()) {
            Note(u"already a folder"_s);
            return;
        }
        // The walk forgets the file before it touches the disk: an open of this path must now
        // fail. The editor is not told, so its problem still carries the path, and the next Save
        // meets what is left there.
        files_.erase(path);
        known_.erase(name);
        QFile::remove(path);
        switch (Pick(3)) {
        case 0:
            Note(u"deleted "_s + name);
            break;
        case 1:
            WriteBytes(path, "spoilt");
            known_.insert(name);
            // The path goes back into the pool of bad files and has no entry in files_. A later
            // save over it makes it valid again.
            malformed_.push_back(path);
            Note(u"spoilt "_s + name);
            break;
        default:
            // A folder at the path makes the next plain Save fail, which a deleted or spoilt file
            // does not: those are simply written anew.
            if (!QFileInfo(path).isDir() && QDir().mkdir(path)) {
                folders_.insert(path);
                Note(u"folder at "_s + name);
            }
            break;
        }
    }

    MessageAnswer LastAnswer() const { return lastAnswer_; }
    bool LastFileAnswerCancelled() const { return lastFileCancelled_; }

    void EndCommand() {
        if (pendingSave_) {
            JudgeSave(true);
        }
        // The save is judged first, because an open in the same command comes after it.
        if (pendingOpen_) {
            JudgeOpen();
        }
        CheckInvariants();
        ScriptedDialogs& d = E().dialogs;
        // An answer left in a queue would be given to a box of the next command, which would then
        // seem to go wrong for no reason.
        Expect(d.messageAnswers.empty() && d.inputAnswers.empty() && d.fileAnswers.empty(),
               u"a box that was answered never came up"_s);
        ++counts_[command_];
    }

    void CheckInvariants() {
        const StepStore& store = E().Store();
        const std::int32_t n = store.StepCount();
        if (n == 0) {
            // No problem yet: only the title window may be up.
            Expect(E().frmTitle.isVisible() && !E().frmMain.isVisible() &&
                       E().module.Caption() == kApplicationTitle,
                   u"a window other than the title shows while there is no problem"_s);
            return;
        }
        Expect(n >= 1 && store.CurrentStep() >= 1 && store.CurrentStep() <= n,
               u"step %1 of %2"_s.arg(store.CurrentStep()).arg(n));
        // The range that can be drawn is checked for every step, not just the current one, so a
        // bad record is found by the command that made it. One report is enough, so the loop ends
        // there.
        for (std::int32_t i = 1; i <= n; ++i) {
            const StepRecord& r = store.Record(i);
            if (r.Kind < kFirstShapeKind || r.Kind > kLastShapeKind || r.Height < 0 ||
                r.Width < 0) {
                Fail(u"step %1 cannot be drawn: kind %2, %3 x %4"_s.arg(i)
                         .arg(r.Kind)
                         .arg(r.Width)
                         .arg(r.Height));
                break;
            }
        }
        const LiveShape& live = E().Shape();
        Expect(live.Shape() >= 0 && live.Shape() <= 5 && live.Height() >= 0 && live.Width() >= 0,
               u"the live shape cannot be drawn"_s);
        // Compares what the play area draws with the document, which finds a change that was
        // stored but not passed on to the window.
        Expect(SameValues(E().frmMain.ShpMain().Shown(), live),
               u"the play area shows another shape than the document holds"_s);
        const QString status = StatusLine(store.CurrentStep(), n);
        Expect(E().module.StatusText() == status && E().frmMain.StatusText() == status,
               u"the status line reads '"_s + E().frmMain.StatusText() + u"'"_s);
        const QString caption = CaptionFor(store.CurrentFilePath());
        Expect(E().module.Caption() == caption && E().frmMain.windowTitle() == caption,
               u"the caption reads '"_s + E().frmMain.windowTitle() + u"' for the file '"_s +
                   store.CurrentFilePath() + u"'"_s);
        // Exactly one of the two is up. If both were shown or both hidden, the two sides would be
        // equal.
        Expect(E().frmMain.isVisible() != E().frmTitle.isVisible(),
               u"the title and main windows are not shown one at a time"_s);
        CheckStepList();
        Expect(QApplication::activeModalWidget() == nullptr, u"a dialog is left open"_s);
    }

    // The step list against the store: a row a step, the current one marked, its text the
    // live shape's, a few others their records'.
    void CheckStepList() {
        const FrmStepList& list = E().windows.frmStepList;
        const StepListView* view = list.List();
        const QAbstractItemModel* model = list.Model();
        const StepStore& store = E().Store();
        const std::int32_t n = store.StepCount();
        const std::int32_t current = store.CurrentStep();
        Expect(!list.isVisible() || E().frmMain.isVisible(),
               u"the step list shows without the main window"_s);
        // The checks below ask the model for particular rows, so a wrong number of rows ends the
        // method here.
        if (model->rowCount() != n) {
            Fail(u"the step list has %1 rows for %2 steps"_s.arg(model->rowCount()).arg(n));
            return;
        }
        Expect(view->RowCount() == n,
               u"the step list shows %1 rows for %2 steps"_s.arg(view->RowCount()).arg(n));
        Expect(view->CursorRow() == current - 1 && view->SelectedRow() == current - 1,
               u"the step list marks row %1 on step %2"_s.arg(view->SelectedRow()).arg(current));
        Expect(!list.isVisible() || !view->RowRect(current - 1).isEmpty(),
               u"the step list's row %1 is out of view"_s.arg(current - 1));
        // The current row must follow the live shape, which may be ahead of the record until the
        // step is committed. The other rows are compared with their records below.
        const QString live = model->index(current - 1, 0).data().toString();
        Expect(live == StepRowText(current, E().Shape()),
               u"the step list's current row reads '"_s + live + u"'"_s);
        // The first row, the last and one at random stand for the rest. The random one is drawn
        // from the walk's source, so this check is part of the sequence a seed replays.
        for (const std::int32_t step : {1, n, 1 + Pick(n)}) {
            if (step == current) {
                continue;
            }
            const QString text = model->index(step - 1, 0).data().toString();
            Expect(text == StepRowText(step, Loaded(store.Record(step))),
                   u"the step list's row %1 reads '"_s.arg(step) + text + u"'"_s);
        }
    }

    std::unique_ptr<Editor> e_;
    quint32 seed_;
    QRandomGenerator random_;
    QString dir_;
    int index_ = 0;
    QString command_;
    QString note_;
    QStringList trail_;
    QString fault_;
    std::map<QString, int> counts_;

    // How many boxes of each sort Answer has handled in this editor.
    std::size_t seenFiles_ = 0;
    std::size_t seenInputs_ = 0;
    std::size_t seenMessages_ = 0;
    std::optional<MessageAnswer> promptAnswer_;
    MessageAnswer lastAnswer_ = MessageAnswer::Ok;
    bool lastFileCancelled_ = false;

    // The path the next file dialog must offer, empty for none.
    QString dialogPath_;
    // What the walk last put or expects on the clipboard. It outlives a restart, as the clipboard
    // does.
    QString clipboard_;
    QString typed_;
    std::optional<PendingSave> pendingSave_;
    bool lastSaveFailed_ = false;
    // What the last save judged left in memory, for a command that goes on after it.
    EditorState afterLastSave_;
    bool saveJudged_ = false;
    std::optional<PendingOpen> pendingOpen_;
    // Valid problem files on disk and the steps each holds.
    std::map<QString, std::vector<StepRecord>> files_;
    std::vector<QString> malformed_;
    // Full paths, unlike known_, of the folders that stand where problem files were.
    std::set<QString> folders_;
    // Names the walk made, relative to its folder.
    std::set<QString> known_;
    int filesRead_ = 0;
    int filesWritten_ = 0;
    int starts_ = 0;
};

} // namespace

// Runs one walk per seed, with a folder and a Walker of its own, so a fault in one seed leaves the
// others untouched. A walk that passes prints how often each command ran.
class TestRandomWalk : public QObject {
    Q_OBJECT

private slots:
    void walk_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("commands");
        bool ok = false;
        int commands = qEnvironmentVariableIntValue("MORVA_WALK_COMMANDS", &ok);
        // A value that is missing, not a number or not positive must not lead to a walk without
        // commands, which would pass without checking anything.
        if (!ok || commands <= 0) {
            commands = kDefaultCommands;
        }
        const QByteArray seed = qgetenv("MORVA_WALK_SEED");
        // A seed in the environment replaces the default ones, so a replay runs that walk alone.
        if (!seed.isEmpty()) {
            QTest::newRow(seed.constData()) << seed.toUInt() << commands;
            return;
        }
        for (quint32 s : kDefaultSeeds) {
            QTest::newRow(QByteArray::number(s).constData()) << s << commands;
        }
    }

    void walk() {
        QFETCH(quint32, seed);
        QFETCH(int, commands);
        // A Qt warning with these words fails the test, even if the walk itself finds nothing
        // wrong.
        QTest::failOnWarning(QRegularExpression(u"Recursive call"_s));
        // Declared before the walker, so the folder is removed only after the editor working in it
        // is gone.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QElapsedTimer clock;
        clock.start();
        Walker walker(seed, dir.path());
        // Stops at the first fault: the report is complete then, and another Step would work on an
        // editor already known to be wrong.
        for (int i = 0; i < commands && !walker.Faulty(); ++i) {
            walker.Step(i);
        }
        if (walker.Faulty()) {
            QFAIL(qPrintable(walker.Fault()));
        }
        QString counts;
        for (const auto& [name, count] : walker.Counts()) {
            counts += u" %1 %2,"_s.arg(name).arg(count);
        }
        qInfo("seed %u: %d commands in %lld ms, %d editors, %d files written and read back, "
              "%d opened:%s",
              seed, commands, clock.elapsed(), walker.Starts(), walker.FilesWritten(),
              walker.FilesRead(), qPrintable(counts));
    }
};

// The editor's windows live in this process, so the test needs a full application object and not
// the one without a GUI.
QTEST_MAIN(TestRandomWalk)
#include "tst_editor_random_walk.moc"
