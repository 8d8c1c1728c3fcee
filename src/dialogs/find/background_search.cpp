#include "dialogs/find/background_search.h"

#include "platform/prompts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace BackgroundSearch {

namespace {

int &progressDelay()
{
    static int milliseconds = kDefaultProgressDelayMs;
    return milliseconds;
}

// How often the wait looks at the time and at the progress prompt's Cancel.
constexpr int kPollMs = 50;

} // namespace

void setProgressDelay(int milliseconds)
{
    progressDelay() = milliseconds;
}

bool run(const std::function<void(const std::atomic<bool> &cancel)> &job, const QString &progressText)
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            job(cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer sinceStart;
    sinceStart.start();
    thread->start();
    // However the wait ends, the job ends before what it reads goes.
    const auto join = qScopeGuard([&] {
        cancel = true;
        thread->wait();
    });
    poll.start();

    std::unique_ptr<ProgressPrompt> progress;
    while (!done) {
        if (!cancel) {
            if (progress && progress->cancelRequested()) {
                cancel = true;
                progress.reset();
            } else if (!progress && sinceStart.elapsed() >= progressDelay()) {
                progress = Prompts::instance().progress(progressText);
            }
        }
        if (done)
            break;
        // Until the modal progress prompt shows, the window takes no input.
        loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    progress.reset();
    const bool cancelled = cancel;
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
    return !cancelled;
}

} // namespace BackgroundSearch
