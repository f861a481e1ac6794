#pragma once

#include "problem/live_shape.h"
#include "problem/step_record.h"

#include <QUndoCommand>
#include <cstdint>

namespace morva {

class Module1;

// Undo and redo move to the step the edit touched and put back exactly what stood there.

// A command pushed after its edit is done: the stack's first redo has nothing to do.
class DoneCommand : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;
    void redo() final {
        if (done_) {
            done_ = false;
            return;
        }
        Redo();
    }

protected:
    virtual void Redo() = 0;

private:
    bool done_ = true;
};

// An edit of one step: its record and the live shape, before and after.
class StepEditCommand final : public DoneCommand {
public:
    struct State {
        StepRecord record;
        PlainLiveShape live;
    };
    StepEditCommand(Module1& document, const QString& text, std::int32_t step, State before,
                    State after);
    void undo() override;

protected:
    void Redo() override;

private:
    Module1& document_;
    std::int32_t step_;
    State before_;
    State after_;
};

// Next past the last step, or Insert: the step committed and a blank step after it.
class AddStepCommand final : public DoneCommand {
public:
    AddStepCommand(Module1& document, const QString& text, std::int32_t step, StepRecord record,
                   PlainLiveShape live);
    void undo() override;

protected:
    void Redo() override;

private:
    Module1& document_;
    std::int32_t step_;
    StepRecord record_;
    PlainLiveShape live_;
};

// A deleted step, with the live shape's edits that went with it.
class DeleteStepCommand final : public DoneCommand {
public:
    DeleteStepCommand(Module1& document, std::int32_t step, StepRecord record, PlainLiveShape live);
    void undo() override;

protected:
    void Redo() override;

private:
    Module1& document_;
    std::int32_t step_;
    StepRecord record_;
    PlainLiveShape live_;
};

} // namespace morva
