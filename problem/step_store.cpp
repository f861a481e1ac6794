#include "problem/step_store.h"

#include "problem/rounding.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <new>

namespace morva {

namespace {

void ApplyPreset(LiveShape& shape, float side) {
    shape.SetTop(240);
    shape.SetLeft(120);
    shape.SetHeight(side);
    shape.SetWidth(side);
    shape.SetShape(static_cast<std::int16_t>(ShapeKind::Square));
}

constexpr std::int32_t kSmallRoom = 16;

} // namespace

void NewProblemShape(LiveShape& shape) {
    ApplyPreset(shape, 500);
}
void BlankStepShape(LiveShape& shape) {
    ApplyPreset(shape, 675);
}

const StepRecord& StepStore::Record(std::int32_t step) const {
    assert(step >= 1 && step <= StepCount());
    const std::int32_t i = step - 1;
    const std::size_t b = BlockOf(i);
    return blocks_[b].data[i - starts_[b]];
}

StepRecord& StepStore::At(std::int32_t step) {
    return const_cast<StepRecord&>(Record(step));
}

std::vector<std::span<const StepRecord>> StepStore::Pieces() const {
    std::vector<std::span<const StepRecord>> pieces;
    pieces.reserve(blocks_.size());
    for (const Block& block : blocks_) {
        pieces.emplace_back(block.data, static_cast<std::size_t>(block.size));
    }
    return pieces;
}

std::size_t StepStore::BlockOf(std::int32_t i) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), i);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

void StepStore::ResetStore() {
    std::vector<Block> blocks;
    blocks.push_back(OwnedBlock(kSmallRoom));
    blocks[0].size = 1;
    std::vector<std::int32_t> starts(1, 0);
    std::vector<StepRecord>().swap(adopted_);
    blocks_ = std::move(blocks);
    starts_ = std::move(starts);
    count_ = 1;
    current_ = 1;
}

void StepStore::ReplaceSteps(std::vector<StepRecord> records) {
    assert(!records.empty());
    if (records.empty()) {
        ResetStore();
        return;
    }
    const auto count = static_cast<std::int32_t>(records.size());
    std::vector<Block> blocks;
    blocks.push_back(Block{records.data(), count, count, nullptr});
    std::vector<std::int32_t> starts(1, 0);
    // Moving the array keeps its records where they are, so the slice stays valid.
    adopted_ = std::move(records);
    blocks_ = std::move(blocks);
    starts_ = std::move(starts);
    count_ = count;
    current_ = count_;
}

void StepStore::AppendStep() {
    Insert(count_, StepRecord{});
}

void StepStore::InsertStep(std::int32_t step, const StepRecord& record) {
    assert(step >= 1 && step <= StepCount() + 1);
    Insert(step - 1, record);
    current_ = step;
}

// Whatever fails for want of memory fails before any record moves: the store is left as it
// was, and the caller refuses the command.
void StepStore::Insert(std::int32_t i, const StepRecord& record) {
    ReserveBlocks();
    std::size_t b = i == count_ ? blocks_.size() - 1 : BlockOf(i);
    std::int32_t p = i - starts_[b];
    // At a block's start, the end of the block before is the cheaper place when it has room.
    if (p == 0 && b > 0 && blocks_[b - 1].owned && blocks_[b - 1].size < kBlockRecords) {
        --b;
        p = blocks_[b].size;
    }
    Block& block = blocks_[b];
    if (block.owned && block.size < kBlockRecords) {
        if (block.size == block.room) {
            GrowBlock(block);
        }
        std::copy_backward(block.data + p, block.data + block.size, block.data + block.size + 1);
        block.data[p] = record;
        ++block.size;
        Resized(b, 1);
        return;
    }
    // A full block or a slice of the read's array: neither grows.
    if (p == 0) {
        NewBlockAt(b, record);
    } else if (p == block.size) {
        NewBlockAt(b + 1, record);
    } else if (block.owned) {
        SplitBlock(b, block.size / 2);
        Insert(i, record);
        return;
    } else {
        SplitBlock(b, p);
        NewBlockAt(b + 1, record);
    }
    MergeAround(b);
}

void StepStore::RemoveStep() {
    assert(StepCount() >= 2);
    const std::int32_t i = current_ - 1;
    const std::size_t b = BlockOf(i);
    const std::int32_t p = i - starts_[b];
    Block& block = blocks_[b];
    if (block.size == 1) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
        --count_;
        Renumber(b);
        MergeAround(b > 0 ? b - 1 : 0);
    } else if (p == 0) {
        // The first record goes by moving the block's start, whatever kind of block.
        ++block.data;
        --block.size;
        --block.room;
        Resized(b, -1);
        MergeAround(b);
    } else if (block.owned || p == block.size - 1 || !TryReserveBlocks()) {
        // A slice moves what follows only where there is no room left for one more block.
        std::copy(block.data + p + 1, block.data + block.size, block.data + p);
        --block.size;
        if (!block.owned) {
            block.room = block.size;
        }
        Resized(b, -1);
        MergeAround(b);
    } else {
        // Inside a slice: cut it around the record rather than move what follows.
        SplitBlock(b, p);
        Block& rest = blocks_[b + 1];
        ++rest.data;
        --rest.size;
        --rest.room;
        Resized(b + 1, -1);
        MergeAround(b);
    }
    if (current_ > StepCount()) {
        current_ = StepCount();
    }
}

StepStore::Block StepStore::OwnedBlock(std::int32_t room) {
    Block block;
    block.owned = std::make_unique<StepRecord[]>(static_cast<std::size_t>(room));
    block.data = block.owned.get();
    block.room = room;
    return block;
}

void StepStore::ReserveBlocks() {
    // Room for the two blocks an insert may add, so that nothing after can fail.
    if (blocks_.capacity() < blocks_.size() + 2) {
        blocks_.reserve(2 * blocks_.size() + 2);
    }
    if (starts_.capacity() < starts_.size() + 2) {
        starts_.reserve(2 * starts_.size() + 2);
    }
}

bool StepStore::TryReserveBlocks() {
    try {
        ReserveBlocks();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void StepStore::NewBlockAt(std::size_t b, const StepRecord& record) {
    Block block = OwnedBlock(kSmallRoom);
    block.data[0] = record;
    block.size = 1;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b), std::move(block));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b), 0);
    ++count_;
    Renumber(b);
}

void StepStore::GrowBlock(Block& block) {
    Block grown = OwnedBlock(std::min(kBlockRecords, std::max(kSmallRoom, 2 * block.room)));
    std::copy(block.data, block.data + block.size, grown.data);
    grown.size = block.size;
    block = std::move(grown);
}

void StepStore::SplitBlock(std::size_t b, std::int32_t at) {
    Block& block = blocks_[b];
    Block rest;
    if (block.owned) {
        rest = OwnedBlock(kBlockRecords);
        std::copy(block.data + at, block.data + block.size, rest.data);
        rest.size = block.size - at;
    } else {
        rest = Block{block.data + at, block.size - at, block.size - at, nullptr};
        block.room = at;
    }
    block.size = at;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(rest));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), starts_[b] + at);
}

// Two neighbours that fit in half a block become one, so that there are never more than
// about 4 * StepCount / kBlockRecords blocks, whatever the edits.
void StepStore::MergeAround(std::size_t b) {
    for (std::size_t i = b > 0 ? b - 1 : 0; i + 1 < blocks_.size() && i <= b + 1;) {
        Block& first = blocks_[i];
        const Block& second = blocks_[i + 1];
        const std::int32_t size = first.size + second.size;
        if (size > kBlockRecords / 2) {
            ++i;
            continue;
        }
        if (!first.owned || first.room < size) {
            Block merged;
            try {
                merged = OwnedBlock(std::max(kSmallRoom, static_cast<std::int32_t>(std::bit_ceil(
                                                             static_cast<std::uint32_t>(size)))));
            } catch (const std::bad_alloc&) {
                // Merging only keeps the blocks few: without the memory for it, they stay apart.
                return;
            }
            std::copy(first.data, first.data + first.size, merged.data);
            merged.size = first.size;
            first = std::move(merged);
        }
        std::copy(second.data, second.data + second.size, first.data + first.size);
        first.size = size;
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
}

void StepStore::Resized(std::size_t b, std::int32_t by) {
    count_ += by;
    for (std::size_t j = b + 1; j < starts_.size(); ++j) {
        starts_[j] += by;
    }
}

void StepStore::Renumber(std::size_t from) {
    starts_[0] = 0;
    for (std::size_t j = std::max<std::size_t>(from, 1); j < starts_.size(); ++j) {
        starts_[j] = starts_[j - 1] + blocks_[j - 1].size;
    }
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
