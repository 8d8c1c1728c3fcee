#pragma once

#include <QString>

#include <atomic>
#include <functional>

// The find window's searches run on a thread of their own while the window's thread waits for them.
namespace BackgroundSearch {

// Runs job on a thread of its own and waits for it (Wait: the window answers, input to it shows the progress
// prompt with progressText, as does a job that lasts past a moment, and nothing reaches the document).
// Cancel in the prompt, and the program's quit, set cancel for the job to see. Answers true when the job ended uncancelled; after a Cancel or on
// the quit, false once the job has ended (a cancelled search ends soon, its result unused). An exception
// thrown by an uncancelled job is thrown here.
bool run(const std::function<void(const std::atomic<bool> &cancel)> &job, const QString &progressText);

// How long a search runs before its progress prompt shows. For tests and tools.
inline constexpr int kDefaultProgressDelayMs = 500;
void setProgressDelay(int milliseconds);

} // namespace BackgroundSearch
