#pragma once

#include "problem/live_shape.h"
#include "problem/step_record.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace morva {

// The editor's problem in memory: records 1..StepCount, the step shown and its file.
// The operations check no preconditions; the commands that call them keep step numbers
// within 1..StepCount and call RemoveStep only with two steps or more.
class StepStore {
public:
    std::int32_t StepCount() const { return static_cast<std::int32_t>(records_.size()); }
    std::int32_t CurrentStep() const { return current_; }
    void SetCurrentStep(std::int32_t step) { current_ = step; }
    const QString& CurrentFilePath() const { return filePath_; }
    void SetCurrentFilePath(const QString& path) { filePath_ = path; }

    // 1-based, like every step number the user sees.
    const StepRecord& Record(std::int32_t step) const;
    std::span<const StepRecord> Records() const { return records_; }

    void ResetStore();                                  // one zeroed step, standing on it
    void ReplaceSteps(std::vector<StepRecord> records); // non-empty; stands on the last step
    void AppendStep();                                  // a zeroed record after the last
    void RemoveStep();                                  // drops the current step's record
    // Puts record at position step (1..StepCount + 1), moving later records up one place, and
    // stands on it: RemoveStep taken back.
    void InsertStep(std::int32_t step, const StepRecord& record);
    void SetRecord(std::int32_t step, const StepRecord& record);
    void CopyStepRecord(std::int32_t source, std::int32_t target);

    void CommitLiveShape(const LiveShape& shape);
    // The record a commit of shape would write.
    static StepRecord RecordOf(const LiveShape& shape);
    void LoadStepIntoLiveShape(LiveShape& shape) const;

private:
    StepRecord& At(std::int32_t step);

    // One array of records rather than five parallel ones: the same 20 bytes a step,
    // and a file read moves into the store without a copy.
    std::vector<StepRecord> records_;
    std::int32_t current_ = 0;
    QString filePath_;
};

} // namespace morva
