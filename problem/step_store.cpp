/*
 * Keeps a problem's steps in a vector and moves the current one to and from the live shape.
 * CommitLiveShape rounds the shape into the current record and LoadStepIntoLiveShape writes that
 * record back, so fractions of a twip are lost on the way. The current step starts at 0, which is
 * no valid step, so ResetStore or ReplaceSteps has to come before either.
 */
#include "problem/step_store.h"

#include "problem/rounding.h"

#include <cassert>

namespace morva {

namespace {

void ApplyPreset(LiveShape& shape, float side) {
    shape.SetTop(240);
    shape.SetLeft(120);
    shape.SetHeight(side);
    shape.SetWidth(side);
    shape.SetShape(static_cast<std::int16_t>(ShapeKind::Square));
}

} // namespace

void NewProblemShape(LiveShape& shape) {
    ApplyPreset(shape, 500);
}
void BlankStepShape(LiveShape& shape) {
    ApplyPreset(shape, 675);
}

const StepRecord& StepStore::Record(std::int32_t step) const {
    assert(step >= 1 && step <= StepCount());
    return records_[static_cast<std::size_t>(step - 1)];
}

StepRecord& StepStore::At(std::int32_t step) {
    assert(step >= 1 && step <= StepCount());
    return records_[static_cast<std::size_t>(step - 1)];
}

// Leaves the file path as it was. assign keeps the old capacity, hence the request to shrink.
void StepStore::ResetStore() {
    records_.assign(1, StepRecord{});
    records_.shrink_to_fit();
    current_ = 1;
}

void StepStore::ReplaceSteps(std::vector<StepRecord> records) {
    assert(!records.empty());
    records_ = std::move(records);
    // Set after the move, so that StepCount counts the new records.
    current_ = StepCount();
}

void StepStore::AppendStep() {
    records_.emplace_back();
}

void StepStore::RemoveStep() {
    assert(StepCount() >= 2);
    records_.erase(records_.begin() + (current_ - 1));
    // Removing step 2 of 3 stays on 2, now the former step 3; removing step 3 of 3 falls back to
    // 2.
    if (current_ > StepCount()) {
        current_ = StepCount();
    }
}

void StepStore::InsertStep(std::int32_t step, const StepRecord& record) {
    assert(step >= 1 && step <= StepCount() + 1);
    // At StepCount + 1 the position is end(), so the record goes last.
    records_.insert(records_.begin() + (step - 1), record);
    current_ = step;
}

void StepStore::SetRecord(std::int32_t step, const StepRecord& record) {
    At(step) = record;
}

void StepStore::CopyStepRecord(std::int32_t source, std::int32_t target) {
    At(target) = Record(source);
}

StepRecord StepStore::RecordOf(const LiveShape& shape) {
    return StepRecord{shape.Shape(), RoundHalfEven(shape.Height()), RoundHalfEven(shape.Width()),
                      RoundHalfEven(shape.Top()), RoundHalfEven(shape.Left())};
}

void StepStore::CommitLiveShape(const LiveShape& shape) {
    At(current_) = RecordOf(shape);
}

void StepStore::LoadStepIntoLiveShape(LiveShape& shape) const {
    const StepRecord& record = Record(current_);
    // Kinds stored by the editor and accepted by the reader are 0..5, so narrowing is exact.
    shape.SetShape(static_cast<std::int16_t>(record.Kind));
    shape.SetHeight(static_cast<float>(record.Height));
    shape.SetWidth(static_cast<float>(record.Width));
    shape.SetTop(static_cast<float>(record.Top));
    shape.SetLeft(static_cast<float>(record.Left));
}

} // namespace morva
