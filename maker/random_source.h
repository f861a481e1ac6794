#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

namespace morva {

// Where the generator's uniform values come from.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    // Stirs the clock (or whatever the source uses) into the state; never restarts it.
    virtual void Reseed() = 0;
    // A uniform value u with 0 <= u < 1.
    virtual double Next() = 0;
};

// splitmix64: a Weyl counter through a bijective mixer, so two draws give the same 64 bits
// only if the counter itself came back to the same value.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t state) : state_(state) {}

    void Add(std::uint64_t value) { state_ += value; }
    double NextUnit() {
        state_ += kGamma;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

private:
    static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;
    std::uint64_t state_;
};

// A clock reading spread over all 64 bits, so the counter's stride never degenerates into
// the small, slowly changing numbers that raw nanoseconds are.
constexpr std::uint64_t SpreadClockReading(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// clock_gettime as the kernel's vDSO gives it, called without the C library's wrapper,
// which costs half as much again as the coarse reading itself; the C library's where this
// platform has no such entry.
using ClockGettime = int (*)(clockid_t, timespec*);
ClockGettime DirectClockGettime();

// Where the kernel keeps the coarse clock for the vDSO, as the vDSO of the kernels this was
// measured on lays it out: a sequence word that the kernel moves before and after every change
// of the page (odd while it writes), and the coarse monotonic reading as seconds and
// nanoseconds. Empty where the page was not found or did not pass CheckClockPage.
struct ClockPage {
    const std::uint32_t* sequence = nullptr;
    const std::int64_t* coarseSeconds = nullptr; // the nanoseconds follow
};

// The page starting at page if it holds the layout above: at a moment its sequence word stands
// still and is even, its reading is the one read gives. A time namespace's page, whose word
// stays odd, and any other layout fail.
ClockPage CheckClockPage(const void* page, ClockGettime read);

// This process's page ([vvar] in its maps), found and checked once, against the first read
// given.
ClockPage ProcessClockPage(ClockGettime read);

// The coarse monotonic clock in nanoseconds. It reads in a fifth of the time of the fine
// one, which matters at a dozen reseeds a step; freshness never rested on the clock moving,
// only on the counter, so a reading that repeats is harmless. Even so the read is most of a
// reseed, and the clock moves only a few hundred times a second: while the page's sequence
// word and seconds are those seen just before the last read, the kernel has not written the
// page since, so a read now would give that reading again, and it is returned unread. The
// seconds catch the word coming round to the same value after 2^31 updates.
struct CoarseClock {
    std::uint64_t operator()() {
        if (page.sequence) {
            const std::uint32_t sequence = __atomic_load_n(page.sequence, __ATOMIC_ACQUIRE);
            const std::int64_t seconds = __atomic_load_n(page.coarseSeconds, __ATOMIC_RELAXED);
            if (sequence == lastSequence && seconds == lastSeconds && sequence % 2 == 0) {
                return lastReading;
            }
            lastSequence = sequence;
            lastSeconds = seconds;
        }
        return ReadAndKeep();
    }
    // Out of line, so that the kept reading is returned without a stack frame.
    std::uint64_t ReadAndKeep();

    ClockGettime read = DirectClockGettime();
    ClockPage page = ProcessClockPage(read);
    // Odd: matches no page until the first read.
    std::uint32_t lastSequence = 1;
    std::int64_t lastSeconds = -1;
    std::uint64_t lastReading = 0;
};

// Every reseed adds the clock reading, spread over 64 bits, to the counter rather than
// restarting from it, so draws taken while the clock stands still are still fresh: the
// counter moves by a large pseudo-random stride every draw and would have to come back to
// exactly where it was. The coarse clock stands still for milliseconds, thousands of
// reseeds, so the spread of the last reading is kept and only worked out again when the
// reading changes; the stream is the same as spreading every reading.
template <typename Clock> class ClockStirredSource final : public RandomSource {
public:
    ClockStirredSource(std::uint64_t seed, Clock clock)
        : generator_(seed), clock_(std::move(clock)) {}

    void Reseed() override {
        const std::uint64_t reading = clock_();
        if (reading != lastReading_) {
            lastReading_ = reading;
            lastSpread_ = SpreadClockReading(reading);
        }
        generator_.Add(lastSpread_);
    }
    double Next() override { return generator_.NextUnit(); }

private:
    SplitMix64 generator_;
    Clock clock_;
    std::uint64_t lastReading_ = 0;
    std::uint64_t lastSpread_ = SpreadClockReading(0);
};

// The program's source: the coarse clock, started from the wall clock so that two runs
// started in the same boot-relative nanosecond are still told apart.
class ClockRandomSource final : public RandomSource {
public:
    ClockRandomSource();

    void Reseed() override { source_.Reseed(); }
    double Next() override { return source_.Next(); }

private:
    ClockStirredSource<CoarseClock> source_;
};

// A fixed sequence for tests and baselines: the same seed gives the same draws, and a
// reseed touches nothing, so the clock is never read.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : generator_(seed) {}

    void Reseed() override {}
    double Next() override { return generator_.NextUnit(); }

private:
    SplitMix64 generator_;
};

} // namespace morva
