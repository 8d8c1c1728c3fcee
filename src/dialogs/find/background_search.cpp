#include "dialogs/find/background_search.h"

#include "platform/waiting.h"

#include <QScopeGuard>
#include <QThread>

#include <exception>
#include <memory>

namespace BackgroundSearch {

namespace {

int &progressDelay()
{
    static int milliseconds = kDefaultProgressDelayMs;
    return milliseconds;
}

} // namespace

void setProgressDelay(int milliseconds)
{
    progressDelay() = milliseconds;
}

bool run(const std::function<void(const std::atomic<bool> &cancel)> &job, const QString &progressText)
{
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            job(cancel);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    Wait wait(progressText, progressDelay());
    QObject::connect(thread.get(), &QThread::finished, wait.context(), [&wait] { wait.finish(); });
    // However the wait ends, the job ends before what it reads goes.
    const auto join = qScopeGuard([&] {
        cancel = true;
        thread->wait();
    });
    thread->start();
    const Wait::End end = wait.run([&] {
        if (thread->isFinished())
            wait.finish();
    });
    // Cancelled or quitting: the job is told, and ends soon, its result unused.
    if (end != Wait::End::Finished)
        cancel = true;
    thread->wait();
    if (failure && end == Wait::End::Finished)
        std::rethrow_exception(failure);
    return end == Wait::End::Finished;
}

} // namespace BackgroundSearch
