#pragma once

#include "problem/live_shape.h"
#include "problem/step_record.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace morva {

// The editor's problem in memory: records 1..StepCount, the step shown and its file.
// The operations check no preconditions; the commands that call them keep step numbers
// within 1..StepCount and call RemoveStep only with two steps or more.
//
// The records lie in blocks, so that no edit moves or copies the whole problem: a block is
// either a slice of the array a file read gave (adopted whole, never copied) or an array of
// its own of at most kBlockRecords. An edit moves records inside one block, splits a slice
// where it lands, and merges small neighbours so the blocks stay few. Records moved out of a
// slice keep their old place in the read's array until the next New or Open.
class StepStore {
public:
    static constexpr std::int32_t kBlockRecords = 4096;

    std::int32_t StepCount() const { return count_; }
    std::int32_t CurrentStep() const { return current_; }
    void SetCurrentStep(std::int32_t step) { current_ = step; }
    const QString& CurrentFilePath() const { return filePath_; }
    void SetCurrentFilePath(const QString& path) { filePath_ = path; }

    // 1-based, like every step number the user sees.
    const StepRecord& Record(std::int32_t step) const;
    // Every record in order, as the blocks hold them; valid until the next change.
    std::vector<std::span<const StepRecord>> Pieces() const;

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
    struct Block {
        StepRecord* data = nullptr;
        std::int32_t size = 0;
        std::int32_t room = 0;               // records data has space for
        std::unique_ptr<StepRecord[]> owned; // null: a slice of adopted_, never grown
    };

    StepRecord& At(std::int32_t step);
    // The block holding 0-based index i (i < count_).
    std::size_t BlockOf(std::int32_t i) const;
    void Insert(std::int32_t i, const StepRecord& record);
    static Block OwnedBlock(std::int32_t room);
    void ReserveBlocks();
    bool TryReserveBlocks();
    void NewBlockAt(std::size_t b, const StepRecord& record);
    void GrowBlock(Block& block);
    void SplitBlock(std::size_t b, std::int32_t at);
    void MergeAround(std::size_t b);
    // Block b changed size by by; the later blocks' starts follow.
    void Resized(std::size_t b, std::int32_t by);
    void Renumber(std::size_t from);

    std::vector<StepRecord> adopted_; // the array the last read gave, sliced by the blocks
    std::vector<Block> blocks_;
    std::vector<std::int32_t> starts_; // 0-based index of each block's first record
    std::int32_t count_ = 0;
    std::int32_t current_ = 0;
    QString filePath_;
};

} // namespace morva
