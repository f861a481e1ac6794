#include "editor/edit_commands.h"

#include "editor/module1.h"

namespace morva {

StepEditCommand::StepEditCommand(Module1& document, const QString& text, std::int32_t step,
                                 State before, State after)
    : DoneCommand(text), document_(document), step_(step), before_(before), after_(after) {}

void StepEditCommand::undo() {
    document_.RestoreStep(step_, before_.record, before_.live);
}

void StepEditCommand::Redo() {
    document_.RestoreStep(step_, after_.record, after_.live);
}

AddStepCommand::AddStepCommand(Module1& document, const QString& text, std::int32_t step,
                               StepRecord record, PlainLiveShape live)
    : DoneCommand(text), document_(document), step_(step), record_(record), live_(live) {}

void AddStepCommand::undo() {
    // Stand on the added step, drop it with the live shape that belonged to it, and give the
    // step before it back as it was.
    document_.StandOn(step_ + 1);
    document_.store_.RemoveStep();
    document_.store_.SetCurrentStep(step_);
    document_.RestoreStep(step_, record_, live_);
}

void AddStepCommand::Redo() {
    document_.RestoreStep(step_, record_, live_);
    document_.AddStepNow();
}

DeleteStepCommand::DeleteStepCommand(Module1& document, std::int32_t step, StepRecord record,
                                     PlainLiveShape live)
    : DoneCommand(QStringLiteral("ステップの削除")), document_(document), step_(step),
      record_(record), live_(live) {}

void DeleteStepCommand::undo() {
    // Commit where the editor stands, as any move does, then put the step back in its place.
    document_.store_.CommitLiveShape(document_.Shape());
    document_.store_.InsertStep(step_, record_);
    document_.LoadShape(live_);
    document_.ShowStepStatus();
}

void DeleteStepCommand::Redo() {
    document_.StandOn(step_);
    document_.DeleteStepNow();
}

} // namespace morva
