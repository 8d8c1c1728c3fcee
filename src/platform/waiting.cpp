#include "platform/waiting.h"

#include "platform/prompts.h"

#include <QElapsedTimer>
#include <QTimer>

Wait::Wait(QString progressText, int progressDelayMs)
    : m_progressText(std::move(progressText)), m_progressDelayMs(progressDelayMs)
{
}

Wait::~Wait() = default;

void Wait::finish()
{
    m_finished = true;
    m_loop.quit();
}

Wait::End Wait::run(const std::function<void()> &poll, int pollMs)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer timer;
    timer.setInterval(pollMs);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, [this] {
        m_woken = true;
        m_loop.quit();
    });
    timer.start();
    End end = End::Finished;
    while (!m_finished) {
        if (poll)
            poll();
        if (m_finished)
            break;
        if (m_progress && m_progress->cancelRequested()) {
            end = End::Cancelled;
            break;
        }
        if (!m_progress && sinceStart.elapsed() >= m_progressDelayMs)
            m_progress = Prompts::instance().progress(m_progressText);
        if (m_finished)
            break;
        m_woken = false;
        // Until the modal progress prompt shows, the window takes no input.
        m_loop.exec(m_progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        // Neither the timer nor finish() ended the loop: the application's quit did, and every loop
        // entered now would return at once.
        if (!m_woken && !m_finished) {
            end = End::Quit;
            break;
        }
    }
    m_progress.reset();
    return end;
}
