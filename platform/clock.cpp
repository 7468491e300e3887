/*
 * Counts from an arbitrary start, so only differences between readings mean anything.
 */
#include "platform/clock.h"

#include <chrono>

uint64_t SystemClock::Milliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
