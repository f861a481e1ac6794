#pragma once

#include "problem/live_shape.h"
#include "problem/step_record.h"

#include <QUndoCommand>
#include <cstdint>

namespace morva {

class Module1;

// Each command is pushed after its edit is done, so its first redo does nothing.
// Undo and redo move to the step the edit touched and put back exactly what stood there.

// An edit of one step: its record and the live shape, before and after.
class StepEditCommand final : public QUndoCommand {
public:
    struct State {
        StepRecord record;
        PlainLiveShape live;
    };
    StepEditCommand(Module1& document, const QString& text, std::int32_t step, State before,
                    State after);
    void undo() override;
    void redo() override;

private:
    Module1& document_;
    std::int32_t step_;
    State before_;
    State after_;
    bool done_ = true;
};

// Next past the last step: the last step committed and a blank step after it.
class AppendStepCommand final : public QUndoCommand {
public:
    AppendStepCommand(Module1& document, std::int32_t lastStep, StepRecord record,
                      PlainLiveShape live);
    void undo() override;
    void redo() override;

private:
    Module1& document_;
    std::int32_t lastStep_;
    StepRecord record_;
    PlainLiveShape live_;
    bool done_ = true;
};

// A deleted step, with the live shape's edits that went with it.
class DeleteStepCommand final : public QUndoCommand {
public:
    DeleteStepCommand(Module1& document, std::int32_t step, StepRecord record, PlainLiveShape live);
    void undo() override;
    void redo() override;

private:
    Module1& document_;
    std::int32_t step_;
    StepRecord record_;
    PlainLiveShape live_;
    bool done_ = true;
};

} // namespace morva
