#pragma once

#include <QString>

#include <atomic>
#include <functional>

// The find window's searches run on a thread of their own while the window's thread waits for them.
namespace BackgroundSearch {

// Runs job on a thread of its own and waits for it. The window goes on answering (it paints, its timers
// run) but takes no input, so nothing the user does changes the document meanwhile; once the job lasts
// past a moment the program's progress prompt shows progressText, and its Cancel sets cancel for the job
// to see. Answers true when the job ended uncancelled; after a Cancel, false once the job has ended (a
// cancelled search ends soon, its result unused). An exception thrown by the job is thrown here.
bool run(const std::function<void(const std::atomic<bool> &cancel)> &job, const QString &progressText);

// How long a search runs before its progress prompt shows. For tests and tools.
inline constexpr int kDefaultProgressDelayMs = 500;
void setProgressDelay(int milliseconds);

} // namespace BackgroundSearch
