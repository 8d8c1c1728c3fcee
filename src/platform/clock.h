#pragma once

#include <cstdint>

// Microseconds on a clock that only moves forward; successive calls never answer the same value, so the
// numbers can name files written one after another.
std::int64_t microsecondClock();
