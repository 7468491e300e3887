// The process's random source: 15-bit results (0 to 32767) from the linear
// congruential step state = state * 214013 + 2531011, output bits 16-30.
#pragma once

#include <cstdint>

class Random {
public:
    explicit Random(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    static constexpr int kMax = 32767;
    // The generator's state: it changes with every draw (its period is
    // 2^32), so a caller can tell whether anything drew in between.
    uint32_t State() const { return state_; }

private:
    uint32_t state_;
};

// The shared generator used by tie-breaks and random blocks.
Random& ProcessRandom();
