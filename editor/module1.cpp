/*
 * Holds the problem being edited and carries out the editor's commands on it. The store keeps a
 * record for each step, while the live shape is the working copy of the current one: edits change
 * the live shape, and it is committed to the store before the editor moves to another step, adds
 * one or saves. Changes to the live shape, caption, status and undo offer go out as signals, and
 * signals also ask for windows to be shown or unloaded. Edits go on the undo stack as commands; a
 * drag is held apart and becomes one command when it finishes, so commands that touch steps finish
 * it first. Loading or starting a problem drops both the drag and the stack.
 */
#include "editor/module1.h"

#include "editor/edit_commands.h"
#include "platform/clipboard.h"
#include "platform/typed_number.h"
#include "problem/problem_file.h"
#include "problem/rounding.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <bit>
#include <cerrno>
#include <memory>
#include <new>

namespace morva {

namespace {

constexpr float kResizeStep = 240;

// The open and save dialogs' flags.
constexpr int kOpenFlags = CommonDialog::kHideReadOnly;
constexpr int kSaveFlags =
    CommonDialog::kOverwritePrompt + CommonDialog::kHideReadOnly + CommonDialog::kFileMustExist;

QString Text(const char16_t* literal) {
    return QString::fromUtf16(literal);
}

// 「name」 and what could not be done with it, then why.
QString FailureText(const QString& path, const char16_t* failed, const QString& why) {
    return Text(u"「") + QFileInfo(path).fileName() + Text(failed) + QStringLiteral("\r\n\r\n") +
           why;
}

// The step number of a clipboard reference "STEP:n", or nullopt when the text is not one:
// the prefix exactly, then plain ASCII digits only.
std::optional<std::int64_t> StepReference(const QString& text) {
    const QString prefix = QStringLiteral("STEP:");
    if (!text.startsWith(prefix, Qt::CaseSensitive) || text.size() == prefix.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (qsizetype i = prefix.size(); i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // For "STEP:12" the value goes 1, then 12. The check after each digit keeps it at or below
        // 2147483647, so the next multiplication by ten stays well inside 64 bits.
        value = value * 10 + (c - u'0');
        // Past any step count: stop before the value can overflow.
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
    }
    return value;
}

// In the order every preset uses: Top, Left, Height, Width, Shape.
void SetValues(float top, float left, float height, float width, std::int16_t kind,
               LiveShape& shape) {
    shape.SetTop(top);
    shape.SetLeft(left);
    shape.SetHeight(height);
    shape.SetWidth(width);
    shape.SetShape(kind);
}

} // namespace

PlainLiveShape ValuesOf(const LiveShape& shape) {
    PlainLiveShape values;
    SetValues(shape.Top(), shape.Left(), shape.Height(), shape.Width(), shape.Shape(), values);
    return values;
}

void ApplyValues(const PlainLiveShape& values, LiveShape& shape) {
    SetValues(values.Top(), values.Left(), values.Height(), values.Width(), values.Shape(), shape);
}

// Compares the floats by their bits rather than with ==: a NaN equals the same NaN, so it does not
// count as a change each time, while 0 and -0 count as different.
bool SameValues(const LiveShape& a, const LiveShape& b) {
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return a.Shape() == b.Shape() && bits(a.Height()) == bits(b.Height()) &&
           bits(a.Width()) == bits(b.Width()) && bits(a.Top()) == bits(b.Top()) &&
           bits(a.Left()) == bits(b.Left());
}

Module1::Module1(Dialogs& dialogs, QObject* parent)
    : QObject(parent), EndProcess([] { QCoreApplication::exit(0); }), dialogs_(dialogs) {
    // The live shape before any problem exists: the play area's design values.
    SetValues(240, 120, 495, 495, static_cast<std::int16_t>(ShapeKind::Square), live_.values);
    // UpdateUndoOffer compares with what it last announced, so several of these signals for one
    // push lead to at most one announcement for each real change.
    connect(&undo_, &QUndoStack::indexChanged, this, &Module1::UpdateUndoOffer);
    connect(&undo_, &QUndoStack::canUndoChanged, this, &Module1::UpdateUndoOffer);
    connect(&undo_, &QUndoStack::canRedoChanged, this, &Module1::UpdateUndoOffer);
}

bool Module1::CanUndo() const {
    return undo_.canUndo() || DragMoved();
}

// Redo finishes the drag first, and pushing the drag's command discards whatever could be redone.
// So nothing is offered for redo once a drag has moved the shape, while undo is offered even if
// the stack is empty.
bool Module1::CanRedo() const {
    return undo_.canRedo() && !DragMoved();
}

bool Module1::DragMoved() const {
    return drag_ && !SameValues(drag_->live, live_);
}

void Module1::UpdateUndoOffer() {
    const bool canUndo = CanUndo();
    const bool canRedo = CanRedo();
    if (canUndo != offeredUndo_ || canRedo != offeredRedo_) {
        offeredUndo_ = canUndo;
        offeredRedo_ = canRedo;
        emit UndoOfferChanged(canUndo, canRedo);
    }
}

Module1::~Module1() {
    // The commands refer to this document; they go first, telling nobody: the live shape
    // they would look at may have gone with its window already.
    QObject::disconnect(&undo_, nullptr, this, nullptr);
    undo_.clear();
}

// Changes one value on a copy and hands the whole copy to SetLiveShape, so a setter called from
// outside is compared and announced like any other change. Setting several values this way
// announces each of them; code that has a whole shape ready passes it in one go instead.
template <typename Value>
void Module1::DocumentShape::Set(void (PlainLiveShape::*setter)(Value), Value value) {
    PlainLiveShape changed = values;
    (changed.*setter)(value);
    owner_.SetLiveShape(changed);
}
void Module1::DocumentShape::SetShape(std::int16_t kind) {
    Set(&PlainLiveShape::SetShape, kind);
}
void Module1::DocumentShape::SetHeight(float twips) {
    Set(&PlainLiveShape::SetHeight, twips);
}
void Module1::DocumentShape::SetWidth(float twips) {
    Set(&PlainLiveShape::SetWidth, twips);
}
void Module1::DocumentShape::SetTop(float twips) {
    Set(&PlainLiveShape::SetTop, twips);
}
void Module1::DocumentShape::SetLeft(float twips) {
    Set(&PlainLiveShape::SetLeft, twips);
}

void Module1::SetLiveShape(const PlainLiveShape& values) {
    if (SameValues(values, live_.values)) {
        return;
    }
    // Stored before the signal, so a slot that reads the live shape back already finds the new
    // values.
    live_.values = values;
    emit ShapeChanged(live_.values);
}

void Module1::SetCaption(const QString& caption) {
    caption_ = caption;
    emit CaptionChanged(caption_);
}

void Module1::SetCaptionFromPath(const QString& path) {
    SetCaption(QFileInfo(path).fileName() + QStringLiteral(" - ") + kApplicationTitle);
}

void Module1::LoadCurrentStep() {
    // Filled in a plain shape first, so a step with five new values gives one ShapeChanged. The
    // old live values are overwritten: a caller that wants to keep them commits them beforehand.
    PlainLiveShape loaded;
    store_.LoadStepIntoLiveShape(loaded);
    SetLiveShape(loaded);
}

void Module1::LoadShape(const PlainLiveShape& values) {
    SetLiveShape(values);
}

// ---- Shared routines --------------------------------------------------------------------

void Module1::NewProblem() {
    // Dropped, not finished: finishing would push a move for a step that is about to go.
    drag_.reset();
    store_.ResetStore();
    PlainLiveShape preset;
    NewProblemShape(preset);
    SetLiveShape(preset);
    // With no path, the next Save goes on to SaveAs and asks for a name.
    store_.SetCurrentFilePath(QString());
    SetCaption(QStringLiteral("新規ファイル - ") + kApplicationTitle);
    CommonDialog1.FileName.clear();
    undo_.clear();
    // Called by hand because dropping a drag can change the offer without the stack sending a
    // signal, for instance when the stack was empty already.
    UpdateUndoOffer();
    ShowStepStatus();
}

void Module1::ShowStepStatus() {
    status_ = StepStatusText(store_.CurrentStep(), store_.StepCount());
    emit StatusChanged(status_);
}

QString Module1::StepStatusText(std::int32_t current, std::int32_t count) {
    // QString::number writes plain digits whatever the locale.
    return QStringLiteral("現在のステップ：") + QString::number(current) + QStringLiteral(" / ") +
           QStringLiteral("最大ステップ：") + QString::number(count);
}

void Module1::UnloadAllForms() {
    // A window may call this again while it closes, as FrmTitle does in its closeEvent. The inner
    // call takes the depth from 1 to 2 and back to 1, so it skips the ending; the outer call
    // brings it to 0 after the signal has been handled and ends the process. The request count
    // keeps a later call from ending it a second time.
    ++unloadDepth_;
    emit UnloadWanted();
    --unloadDepth_;
    if (unloadDepth_ == 0 && endRequests_ == 0) {
        ++endRequests_;
        if (EndProcess) {
            EndProcess();
        }
    }
}

// ---- File commands ----------------------------------------------------------------------

bool Module1::PromptSaveChanges() {
    // Asked without looking whether anything has changed. On Cancel or a failed write this returns
    // false, and the calling command stops there.
    const MessageAnswer answer = dialogs_.Message(
        QStringLiteral("現在作成中/編集中の問題を保存しますか？"), MessageIcon::Question,
        MessageButtons::YesNoCancel, MessageAnswer::Cancel, kApplicationTitle);
    if (answer == MessageAnswer::Cancel) {
        return false;
    }
    if (answer == MessageAnswer::Yes && Save() == SaveResult::Failed) {
        return false;
    }
    return true;
}

// Asks nothing about unsaved work: the title window calls it directly, while Open puts the
// question first. Returns false both when the dialog is cancelled and when the file is refused.
bool Module1::OpenProblem() {
    CommonDialog1.Flags = kOpenFlags;
    CommonDialog1.DialogTitle = QStringLiteral("MORVA セーブデータを開く");
    CommonDialog1.Filter = kProblemFileFilter;
    if (!CommonDialog1.ShowOpen(dialogs_)) {
        return false;
    }
    return OpenFile(CommonDialog1.FileName);
}

QString OpenFailureText(const QString& path, const ReadRefusal& refusal) {
    using Why = ReadRefusal::Why;
    const QString line = QString::number(refusal.line);
    QString why;
    switch (refusal.why) {
    case Why::Unreadable:
        // The system's error code matters only for a file that could not be read; the other causes
        // are told in fixed words, some with the line number.
        switch (refusal.error.value()) {
        case ENOENT:
        case ENOTDIR:
            why = Text(u"ファイルが見つかりません。");
            break;
        case EACCES:
        case EPERM:
            why = Text(u"ファイルを読む権限がありません。");
            break;
        default:
            why = QString::fromLocal8Bit(refusal.error.message());
            break;
        }
        break;
    case Why::NotAFile:
        why = Text(u"通常のファイルではありません。");
        break;
    case Why::NoSteps:
        why = Text(u"MORVAの問題ファイルではありません：ステップの行がありません。");
        break;
    case Why::Malformed:
        why =
            Text(u"MORVAの問題ファイルではありません：") + line +
            Text(
                u"行目が、図形・縦幅・横幅・左・上の5つの整数をカンマで区切った行ではありません。");
        break;
    case Why::KindOutside:
        why = Text(u"MORVAの問題ファイルではありません：") + line +
              Text(u"行目の図形の番号が0から5の範囲にありません。");
        break;
    case Why::NegativeSize:
        why = Text(u"MORVAの問題ファイルではありません：") + line +
              Text(u"行目の縦幅または横幅が負の値です。");
        break;
    case Why::TooManySteps:
        why = Text(u"ステップが多すぎます（") + line + Text(u"行目）。");
        break;
    case Why::NoMemory:
        why = Text(u"メモリが足りません。");
        break;
    }
    return FailureText(path, u"」を開けませんでした。", why);
}

bool Module1::OpenFile(const QString& path, bool tell) {
    ReadRefusal refusal;
    // The whole file is read into records before anything here changes, so a refused file leaves
    // the present problem, its drag and its undo stack as they were.
    std::optional<std::vector<StepRecord>> records = ReadStepRecords(path, &refusal);
    if (!records) {
        // A lack of memory is reported even where the caller asked for silence.
        if (tell || refusal.why == ReadRefusal::Why::NoMemory) {
            dialogs_.Message(OpenFailureText(path, refusal), MessageIcon::Warning,
                             MessageButtons::Ok, std::nullopt, kApplicationTitle);
        }
        return false;
    }
    drag_.reset();
    store_.ReplaceSteps(std::move(*records));
    LoadCurrentStep();
    store_.SetCurrentFilePath(path);
    SetCaptionFromPath(path);
    // A file opened without the dialog is offered by the next dialog too.
    CommonDialog1.FileName = path;
    // The commands name steps of the former problem and would put its records into this one.
    undo_.clear();
    UpdateUndoOffer();
    ShowStepStatus();
    emit MainWindowWanted();
    return true;
}

Module1::SaveResult Module1::Save() {
    if (store_.CurrentFilePath().isEmpty()) {
        return SaveAs();
    }
    return WriteProblemFile(store_.CurrentFilePath()) ? SaveResult::Saved : SaveResult::Failed;
}

// The chosen path becomes the problem's own only in WriteProblemFile, after the write has
// succeeded. After a cancelled dialog or a failed write, Save still goes to the former path.
Module1::SaveResult Module1::SaveAs() {
    CommonDialog1.Flags = kSaveFlags;
    CommonDialog1.DialogTitle = QStringLiteral("MORVA セーブデータの保存");
    CommonDialog1.Filter = kProblemFileFilter;
    if (!CommonDialog1.ShowSave(dialogs_)) {
        return SaveResult::Cancelled;
    }
    return WriteProblemFile(CommonDialog1.FileName) ? SaveResult::Saved : SaveResult::Failed;
}

QString SaveFailureText(const QString& path, const WriteResult& result) {
    QString why;
    if (result.notAFile) {
        why = Text(u"保存先が通常のファイルではありません。");
    } else {
        switch (result.error.value()) {
        case ENOSPC:
        case EDQUOT:
            why = Text(u"ディスクの空き容量が足りません。");
            break;
        case EACCES:
        case EPERM:
            why = Text(u"保存先に書き込む権限がありません。");
            break;
        case EROFS:
            why = Text(u"保存先は読み取り専用のファイルシステムです。");
            break;
        case ENOENT:
        case ENOTDIR:
            why = Text(u"保存先のフォルダーが見つかりません。");
            break;
        case ENAMETOOLONG:
            why = Text(u"ファイル名が長すぎます。");
            break;
        default:
            // Any other cause in the system's own words.
            why = QString::fromLocal8Bit(result.error.message());
            break;
        }
    }
    return FailureText(path, u"」を保存できませんでした。", why);
}

bool Module1::WriteProblemFile(const QString& path) {
    // The drag is closed and the live shape committed before the write, so the file also gets
    // edits that were so far only in the working copy.
    FinishDrag();
    store_.CommitLiveShape(live_);
    if (const WriteResult written = WriteStepRecords(path, store_.Pieces()); !written) {
        // Nothing else changes: the file, the caption and the committed step stay as they are.
        dialogs_.Message(SaveFailureText(path, written), MessageIcon::Warning, MessageButtons::Ok,
                         std::nullopt, kApplicationTitle);
        return false;
    }
    store_.SetCurrentFilePath(path);
    SetCaptionFromPath(path);
    return true;
}

void Module1::New() {
    if (!PromptSaveChanges()) {
        return;
    }
    NewProblem();
}

void Module1::Open() {
    if (!PromptSaveChanges()) {
        return;
    }
    OpenProblem();
}

bool Module1::OpenNamedFile(const QString& path, bool promptFirst) {
    if (promptFirst && !PromptSaveChanges()) {
        return false;
    }
    // A file named outright is always answered: if it cannot be opened, the user is told why.
    return OpenFile(path, true);
}

void Module1::EndSession() {
    // Set before the windows are asked to go, so it already holds while they close. Unlike Exit,
    // this asks no question.
    sessionEnding_ = true;
    UnloadAllForms();
}

void Module1::Exit() {
    if (!PromptSaveChanges()) {
        return;
    }
    UnloadAllForms();
}

void Module1::BackToTitle() {
    if (!PromptSaveChanges()) {
        return;
    }
    // Reset before the title window is wanted: closing that window ends the editor without a
    // question, so no unsaved work may be left behind it.
    NewProblem();
    emit TitleWindowWanted();
}

void Module1::NewFromTitle() {
    NewProblem();
    emit MainWindowWanted();
}

// ---- Step navigation --------------------------------------------------------------------

void Module1::MoveToStep(std::int32_t target) {
    // The order matters: the commit writes to the step the store stands on, so it has to come
    // before SetCurrentStep, and the load after it. The target is expected to be in 1..StepCount;
    // the callers see to that before they get here.
    FinishDrag();
    store_.CommitLiveShape(live_);
    store_.SetCurrentStep(target);
    LoadCurrentStep();
    ShowStepStatus();
}

void Module1::Back() {
    if (store_.CurrentStep() == 1) {
        dialogs_.Message(Text(u"現在より前のステップは存在しません。"), MessageIcon::Information);
        return;
    }
    MoveToStep(store_.CurrentStep() - 1);
}

void Module1::Next() {
    FinishDrag();
    if (store_.CurrentStep() < store_.StepCount()) {
        MoveToStep(store_.CurrentStep() + 1);
        return;
    }
    // On the last step, Next adds one instead of refusing: on step 3 of 3 a blank step goes in at
    // 4, as an edit that can be undone.
    AddStep(QStringLiteral("ステップの追加"));
}

void Module1::StepInsert() {
    FinishDrag();
    AddStep(QStringLiteral("ステップの挿入"));
}

void Module1::AddStep(const QString& text) {
    const std::int32_t step = store_.CurrentStep();
    // Both are taken before AddStepNow, which commits the live shape over this record and then
    // blanks the live shape. The command needs them to bring the step back as it was.
    const StepRecord record = store_.Record(step);
    const PlainLiveShape live = live_.values;
    Growing([&] {
        // Built before the store grows, so a failed allocation here leaves the steps untouched.
        // The unique_ptr frees the command if AddStepNow throws; after that the stack owns it.
        // QUndoStack::push calls the command's redo at once, when the step is already in.
        auto command = std::make_unique<AddStepCommand>(*this, text, step, record, live);
        AddStepNow();
        undo_.push(command.release());
    });
}

bool Module1::Growing(const std::function<void()>& command) {
    // Where the system has no room for what the command adds, the store keeps every step as
    // it was, and the command is refused aloud.
    try {
        command();
        return true;
    } catch (const std::bad_alloc&) {
        dialogs_.Message(Text(u"メモリが足りないため、この操作を行えませんでした。"),
                         MessageIcon::Exclamation);
        ShowStepStatus();
        return false;
    }
}

void Module1::AddStepNow() {
    // The commit belongs to the step being left, so it comes before the insertion. On step 2 the
    // blank record goes in at 3. Nothing is put on the undo stack here; that is left to AddStep.
    store_.CommitLiveShape(live_);
    store_.InsertStep(store_.CurrentStep() + 1, StepRecord{});
    PlainLiveShape blank;
    BlankStepShape(blank);
    SetLiveShape(blank);
    ShowStepStatus();
}

void Module1::GoToStep() {
    FinishDrag();
    const QString prompt = Text(u"移動先のステップ数を入力してください。") +
                           QStringLiteral("\r\n\r\n") + Text(u"最小ステップ：1　最大ステップ：") +
                           QString::number(store_.StepCount());
    const QString typed = dialogs_.InputBox(prompt);
    // A number beyond the 32-bit range names no step; it is let go like an empty answer.
    const std::optional<std::int32_t> n = RoundHalfEvenToInt32(LeadingNumber(typed));
    if (n && *n >= 1 && *n <= store_.StepCount()) {
        MoveToStep(*n);
        return;
    }
    // With 5 steps, 3 moves there and 9 is answered with a message. A 0 is passed over silently
    // and only the status line is shown again.
    if (n && *n != 0) {
        dialogs_.Message(Text(u"ステップ") + QString::number(*n) + Text(u"は存在しません。"),
                         MessageIcon::Exclamation);
    }
    ShowStepStatus();
}

void Module1::FirstStep() {
    MoveToStep(1);
}

void Module1::LastStep() {
    MoveToStep(store_.StepCount());
}

// ---- The tools --------------------------------------------------------------------------

void Module1::EditLiveShape(const QString& what,
                            const std::function<void(PlainLiveShape&)>& change) {
    // Finished first so that the drag gets an undo entry of its own and the values taken below
    // already include the move.
    FinishDrag();
    const std::int32_t step = store_.CurrentStep();
    const StepRecord record = store_.Record(step);
    const PlainLiveShape before = live_.values;
    PlainLiveShape after = before;
    change(after);
    // An edit that changes nothing, such as choosing the kind the shape already has, adds no entry
    // and so leaves the redo side alone.
    if (SameValues(before, after)) {
        return;
    }
    SetLiveShape(after);
    // Both states carry the same record because only the live shape has changed; the store gets
    // the new values at the next commit.
    undo_.push(new StepEditCommand(*this, what, step, {record, before}, {record, after}));
}

void Module1::Enlarge() {
    // Both sides grow by the same amount, so 495 by 600 becomes 735 by 840, and one side reaching
    // the limit refuses both. The sizes can be worked out before EditLiveShape finishes a drag,
    // since a drag changes only the position.
    const float height = live_.Height() + kResizeStep;
    const float width = live_.Width() + kResizeStep;
    if (height >= kSizeMax || width >= kSizeMax) {
        dialogs_.Message(Text(u"これ以上拡大できません。"), MessageIcon::Information);
        return;
    }
    EditLiveShape(QStringLiteral("拡大"), [&](PlainLiveShape& shape) {
        shape.SetHeight(height);
        shape.SetWidth(width);
    });
}

void Module1::Shrink() {
    const float height = live_.Height() - kResizeStep;
    const float width = live_.Width() - kResizeStep;
    // The limit itself is refused too: both sides have to stay above it.
    if (height <= kSizeMin || width <= kSizeMin) {
        dialogs_.Message(Text(u"これ以上縮小できません。"), MessageIcon::Information);
        return;
    }
    EditLiveShape(QStringLiteral("縮小"), [&](PlainLiveShape& shape) {
        shape.SetHeight(height);
        shape.SetWidth(width);
    });
}

void Module1::ChangeKind(std::int16_t kind) {
    EditLiveShape(QStringLiteral("図形変更"), [&](PlainLiveShape& shape) { shape.SetShape(kind); });
}

void Module1::ChangeSize(float height, float width) {
    EditLiveShape(QStringLiteral("サイズを指定して変更"), [&](PlainLiveShape& shape) {
        shape.SetHeight(height);
        shape.SetWidth(width);
    });
}

void Module1::StartDrag() {
    // Only the first movement records the start; later ones keep it, so the whole drag is undone
    // to where it began.
    if (!drag_) {
        const std::int32_t step = store_.CurrentStep();
        drag_ = DragStart{step, store_.Record(step), live_.values};
    }
}

void Module1::DragTo(float x, float y) {
    StartDrag();
    PlainLiveShape moved = live_.values;
    // The point becomes the shape's centre: for a 495 by 495 shape, x = 1000 and y = 800 give left
    // 752.5 and top 552.5.
    moved.SetLeft(x - moved.Width() / 2);
    moved.SetTop(y - moved.Height() / 2);
    SetLiveShape(moved);
    // A drag is not on the stack yet, so no stack signal announces that undo has become possible,
    // or that the shape is back where it started.
    UpdateUndoOffer();
}

void Module1::MoveBy(float dx, float dy) {
    // Uses the same drag state as DragTo: successive small moves add up and are undone together,
    // until something finishes the drag.
    StartDrag();
    PlainLiveShape moved = live_.values;
    moved.SetLeft(moved.Left() + dx);
    moved.SetTop(moved.Top() + dy);
    SetLiveShape(moved);
    UpdateUndoOffer();
}

void Module1::EndDrag() {
    FinishDrag();
}

void Module1::FinishDrag() {
    if (!drag_) {
        return;
    }
    const DragStart start = *drag_;
    // Cleared before the push, whose signals lead to UpdateUndoOffer: a drag still set there would
    // be counted beside its own command. The copy above keeps the start values. A shape brought
    // back to where it began gets no entry.
    drag_.reset();
    if (SameValues(start.live, live_)) {
        UpdateUndoOffer();
        return;
    }
    undo_.push(new StepEditCommand(*this, QStringLiteral("移動"), start.step,
                                   {start.record, start.live}, {start.record, live_.values}));
}

// ---- Step editing -----------------------------------------------------------------------

void Module1::StepCopy() {
    // Only the number goes to the clipboard, "STEP:4" for step 4. Pasting reads that step as it is
    // stored then, not as it was when copied.
    PutClipboardText(QStringLiteral("STEP:") + QString::number(store_.CurrentStep()));
}

void Module1::StepPaste() {
    const std::optional<std::int64_t> source = StepReference(ClipboardText());
    // Checked before the drag is finished, so text from elsewhere on the clipboard changes nothing
    // at all. The upper bound also makes the cast to 32 bits below exact.
    if (!source || *source < 1 || *source > store_.StepCount()) {
        return;
    }
    FinishDrag();
    const std::int32_t target = store_.CurrentStep();
    // Pasting changes the stored record as well as the live shape, so the states before and after
    // hold both, and both have to match for the paste to count as no change.
    const StepEditCommand::State before{store_.Record(target), live_.values};
    store_.CopyStepRecord(static_cast<std::int32_t>(*source), target);
    LoadCurrentStep();
    const StepEditCommand::State after{store_.Record(target), live_.values};
    if (before.record == after.record && SameValues(before.live, after.live)) {
        return;
    }
    undo_.push(
        new StepEditCommand(*this, QStringLiteral("ステップの貼り付け"), target, before, after));
}

void Module1::StepClear() {
    const MessageAnswer answer =
        dialogs_.Message(QStringLiteral("このステップの作業内容をクリアします。よろしいですか？"),
                         MessageIcon::Warning, MessageButtons::OkCancel, MessageAnswer::Cancel,
                         QStringLiteral("ステップのクリア"));
    if (answer != MessageAnswer::Ok) {
        return;
    }
    // Clearing edits only the live shape: the stored record keeps its values until the next
    // commit, and undo brings the shape back.
    EditLiveShape(QStringLiteral("ステップのクリア"),
                  [](PlainLiveShape& shape) { BlankStepShape(shape); });
}

void Module1::StepDelete() {
    // At least one step has to remain, as there must be a current step to load afterwards.
    if (store_.StepCount() < 2) {
        dialogs_.Message(
            QStringLiteral("ステップが１つしかない場合、ステップを削除することはできません。"),
            MessageIcon::Information);
        return;
    }
    const MessageAnswer answer = dialogs_.Message(
        QStringLiteral("現在のステップを削除します。よろしいですか？"), MessageIcon::Warning,
        MessageButtons::OkCancel, MessageAnswer::Cancel, QStringLiteral("ステップの削除"));
    if (answer != MessageAnswer::Ok) {
        return;
    }
    // Finished only after the answer, so a refused deletion leaves the drag running. Its move
    // lands below the deletion on the stack: the first undo brings the step back, the next one
    // moves the shape.
    FinishDrag();
    const std::int32_t step = store_.CurrentStep();
    // Taken before DeleteStepNow, which removes the record and loads another step over the live
    // values.
    const StepRecord record = store_.Record(step);
    const PlainLiveShape live = live_.values;
    DeleteStepNow();
    undo_.push(new DeleteStepCommand(*this, step, record, live));
}

void Module1::DeleteStepNow() {
    // The live shape is not committed: its edits go with the deleted step.
    store_.RemoveStep();
    LoadCurrentStep();
    ShowStepStatus();
}

void Module1::Undo() {
    // A drag under way is an edit of its own: it is what the first undo takes back.
    FinishDrag();
    // Taking a delete back puts its step back in: the store grows.
    Growing([this] { undo_.undo(); });
}

void Module1::Redo() {
    // If the drag has moved the shape, its push has just emptied the redo side, and redo then does
    // nothing.
    FinishDrag();
    Growing([this] { undo_.redo(); });
}

void Module1::StandOn(std::int32_t step) {
    drag_.reset();
    // Leaving another step commits its live values, which would otherwise be lost. On the same
    // step there is no commit, because RestoreStep replaces both the record and the live shape
    // anyway.
    if (step != store_.CurrentStep()) {
        store_.CommitLiveShape(live_);
        store_.SetCurrentStep(step);
    }
}

void Module1::RestoreStep(std::int32_t step, const StepRecord& record, const PlainLiveShape& live) {
    // Has to come first: were the live shape loaded earlier, the commit in StandOn would write the
    // restored values into the step being left. The record and the live shape are restored
    // separately because the live one may hold edits that were not yet committed.
    StandOn(step);
    store_.SetRecord(step, record);
    LoadShape(live);
    ShowStepStatus();
}

} // namespace morva
