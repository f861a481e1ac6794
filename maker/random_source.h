#pragma once

#include <cstdint>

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

// The system clock in whole seconds. A dozen reseeds a step read it, and time() reads in
// under half the time of even the coarse clock_gettime; freshness never rests on the
// reading moving, only on the counter.
std::uint64_t SystemClockSeconds();

// Every reseed adds the clock reading, spread over 64 bits, to the counter rather than
// restarting from it, so draws taken while the clock stands still (for a whole second) are
// still fresh: the counter moves by a large stride every draw and would have to come back to
// exactly where it was.
class ClockRandomSource final : public RandomSource {
public:
    using Clock = std::uint64_t (*)();

    // Started from the fine wall clock, so that two runs within one second differ.
    ClockRandomSource();
    ClockRandomSource(std::uint64_t seed, Clock clock) : generator_(seed), clock_(clock) {}

    void Reseed() override { generator_.Add(SpreadClockReading(clock_())); }
    double Next() override { return generator_.NextUnit(); }

private:
    SplitMix64 generator_;
    Clock clock_;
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
