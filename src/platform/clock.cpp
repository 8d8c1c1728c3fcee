/*
 * Hands out strictly increasing steady-clock microseconds from one atomic that all callers share.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

std::int64_t microsecondClock()
{
    static std::atomic<std::int64_t> last{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::int64_t prev = last.load();
    std::int64_t next;
    do {
        // If now and prev are both 100, next is 101; a failed exchange reloads prev.
        next = now > prev ? now : prev + 1;
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}
