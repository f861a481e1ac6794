#pragma once

#include "editor/app_info.h"
#include "platform/common_dialog.h"
#include "platform/dialogs.h"
#include "problem/live_shape.h"
#include "problem/problem_file.h"
#include "problem/step_store.h"

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <optional>

namespace morva {

// The editor's document: the one problem in memory, the live shape, the file dialog's last
// path and the undo stack, with every command that works on them. It tells, it does not
// reach: the windows follow its signals and call its commands, so a test can drive it with
// no window at all.
class Module1 final : public QObject {
    Q_OBJECT

public:
    explicit Module1(Dialogs& dialogs, QObject* parent = nullptr);
    ~Module1() override;

    StepStore& Store() { return store_; }
    const StepStore& Store() const { return store_; }
    Dialogs& Boxes() { return dialogs_; }
    QUndoStack& UndoStack() { return undo_; }
    // What Undo and Redo would do now. A drag under way that has moved the shape is an edit
    // of its own, the one Undo takes back first, and leaves nothing to redo.
    bool CanUndo() const;
    bool CanRedo() const;

    // The live shape: the step being edited, apart from its record in the store. Every change
    // is told once through ShapeChanged; a set through this interface is an edit of its own,
    // as a person's would be.
    LiveShape& Shape() { return live_; }
    const LiveShape& Shape() const { return live_; }
    const PlainLiveShape& ShapeValues() const { return live_.values; }

    // Keeps the last full path either file dialog returned; offered as the next name.
    CommonDialog CommonDialog1;

    const QString& Caption() const { return caption_; }
    const QString& StatusText() const { return status_; }

    // A fresh one-step problem with no file; shows and hides nothing.
    void NewProblem();
    // "現在のステップ：n / 最大ステップ：m".
    void ShowStepStatus();
    static QString StepStatusText(std::int32_t current, std::int32_t count);
    // Asks every window to close, in their order (UnloadWanted); the process ends after the
    // outermost call. A window's own close that comes of it runs this again, to no effect.
    void UnloadAllForms();
    bool Unloading() const { return unloadDepth_ > 0 || endRequests_ > 0; }
    // How the process ends; tests count the calls instead.
    std::function<void()> EndProcess;
    int EndRequests() const { return endRequests_; }
    // The desktop session is ending: every window closes with no question.
    void EndSession();
    bool SessionEnding() const { return sessionEnding_; }

    // The file commands. A save that fails says why and changes nothing; an open through the
    // dialog that fails changes nothing.
    // Yes saves and proceeds (also when its dialog is cancelled), No proceeds, Cancel stops,
    // and so does a save that fails: the work is still there to save elsewhere.
    bool PromptSaveChanges();
    // The open dialog, then OpenFile. True when a problem was opened.
    bool OpenProblem();
    // The steps of an open after the dialog: read, replace, stand on the last step. tell: a
    // file that cannot be opened says why (it came from outside the dialog); a file too
    // large for the memory left always says so.
    bool OpenFile(const QString& path, bool tell = false);
    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult Save();
    SaveResult SaveAs();
    // Commits, writes and names the file; false, after a message saying why, when it failed.
    bool WriteProblemFile(const QString& path);
    void New();  // the prompt, then NewProblem
    void Open(); // from the main window: the prompt, then OpenProblem
    // A file dropped on a window or named at start: OpenFile, after the prompt if asked; one
    // that cannot be opened says why.
    bool OpenNamedFile(const QString& path, bool promptFirst);
    void Exit();         // the prompt, then UnloadAllForms
    void BackToTitle();  // the prompt, NewProblem, the title window
    void NewFromTitle(); // NewProblem and the main window, no prompt

    // Step navigation: each commits the live shape before it leaves the step.
    void MoveToStep(std::int32_t target);
    void Back();
    void Next();
    void GoToStep();
    void FirstStep();
    void LastStep();

    // The click tools and the dialogs' answers: they change the live shape only.
    void Enlarge();
    void Shrink();
    void ChangeKind(std::int16_t kind);
    void ChangeSize(float height, float width);
    // The shape's centre under (x, y) in twips. The moves until EndDrag undo as one.
    void DragTo(float x, float y);
    // The shape moved by (dx, dy) twips, as a drag moves it: the moves until EndDrag, or until
    // any other command, undo as one.
    void MoveBy(float dx, float dy);
    void EndDrag();

    // Step editing.
    void StepCopy();
    void StepPaste();
    // A blank step after the current one, as Next adds one past the last.
    void StepInsert();
    void StepClear();
    void StepDelete();

    // Undo and redo of the edits above; navigation, saving and the prompts are not edits.
    void Undo();
    void Redo();

    // A step as it stood: moves there (committing the step it leaves), then puts back
    // its record and the live shape, uncommitted edits included. Undo and redo use it.
    void RestoreStep(std::int32_t step, const StepRecord& record, const PlainLiveShape& live);
    // Moves to step, committing the step it leaves, and shows nothing yet: for an undo or
    // redo that changes the steps themselves next.
    void StandOn(std::int32_t step);

signals:
    void CaptionChanged(const QString& caption);
    void StatusChanged(const QString& text);
    // The live shape changed, by a command, a load or a preset: one signal a change.
    void ShapeChanged(const morva::PlainLiveShape& shape);
    // Every window is to close, in the order the editor made them.
    void UnloadWanted();
    void MainWindowWanted();
    void TitleWindowWanted();
    // CanUndo or CanRedo changed.
    void UndoOfferChanged(bool canUndo, bool canRedo);

private:
    friend class AddStepCommand;
    friend class DeleteStepCommand;

    void SetCaption(const QString& caption);
    void SetCaptionFromPath(const QString& path);
    void LoadCurrentStep();
    void LoadShape(const PlainLiveShape& values);
    // The one way the live shape changes; tells ShapeChanged when anything differs.
    void SetLiveShape(const PlainLiveShape& values);
    // Runs change on a copy of the live shape, takes the result and records it as one undo
    // step if it changed anything.
    void EditLiveShape(const QString& what, const std::function<void(PlainLiveShape&)>& change);
    void StartDrag();
    void FinishDrag();
    bool DragMoved() const;
    void UpdateUndoOffer();
    // Commits the current step and puts a blank step after it, standing there.
    void AddStepNow();
    // Next past the last step and Insert: one undo step named text.
    void AddStep(const QString& text);
    // Runs a command that may grow the store; false, with a message, where memory ran out.
    bool Growing(const std::function<void()>& command);
    void DeleteStepNow();

    // The live shape as the document holds it: each set goes through SetLiveShape.
    class DocumentShape final : public LiveShape {
    public:
        explicit DocumentShape(Module1& owner) : owner_(owner) {}
        std::int16_t Shape() const override { return values.Shape(); }
        float Height() const override { return values.Height(); }
        float Width() const override { return values.Width(); }
        float Top() const override { return values.Top(); }
        float Left() const override { return values.Left(); }
        void SetShape(std::int16_t kind) override;
        void SetHeight(float twips) override;
        void SetWidth(float twips) override;
        void SetTop(float twips) override;
        void SetLeft(float twips) override;

        PlainLiveShape values;

    private:
        template <typename Value> void Set(void (PlainLiveShape::*setter)(Value), Value value);

        Module1& owner_;
    };

    Dialogs& dialogs_;
    StepStore store_;
    DocumentShape live_{*this};
    QUndoStack undo_;
    QString caption_ = kApplicationTitle;
    QString status_;
    int unloadDepth_ = 0;
    int endRequests_ = 0;
    bool sessionEnding_ = false;

    struct DragStart {
        std::int32_t step;
        StepRecord record;
        PlainLiveShape live;
    };
    std::optional<DragStart> drag_;
    bool offeredUndo_ = false;
    bool offeredRedo_ = false;
};

// What a failed save tells: the file's name and the cause in plain words.
QString SaveFailureText(const QString& path, const WriteResult& result);
// What a failed open tells: the file's name and why it is no problem to open.
QString OpenFailureText(const QString& path, const ReadRefusal& refusal);

// The live shape's values as a plain copy, and back, in the order Top, Left, Height, Width,
// Shape.
PlainLiveShape ValuesOf(const LiveShape& shape);
void ApplyValues(const PlainLiveShape& values, LiveShape& shape);
// Equal as stored, bit for bit, so that a NaN equals itself and -0 differs from 0.
bool SameValues(const LiveShape& a, const LiveShape& b);

} // namespace morva
