// Millisecond clock as a replaceable service, so that tests can drive time.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t Milliseconds() = 0;
};

// Monotonic clock of the machine.
class SystemClock : public Clock {
public:
    uint64_t Milliseconds() override;
};

// A clock that only moves when told to.
class ManualClock : public Clock {
public:
    uint64_t Milliseconds() override { return now_; }
    void Advance(uint64_t ms) { now_ += ms; }
    void Set(uint64_t ms) { now_ = ms; }

private:
    uint64_t now_ = 0;
};
