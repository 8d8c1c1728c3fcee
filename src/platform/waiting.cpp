#include "platform/waiting.h"

#include "platform/prompts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <exception>
#include <functional>

// Holds back the user's input to the program's windows while a wait lasts: the event loop takes it (nothing
// waits in the window system's queue), the windows never see it, and a press of a key, a button or the
// wheel calls pressed(). Input to the wait's own prompt goes through.
class InputHold : public QObject {
public:
    explicit InputHold(std::function<void()> pressed) : m_pressed(std::move(pressed))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHold() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        prompts().removeAll(m_prompt);
    }
    // The wait's prompt takes input, that of a wait inside this one too.
    void letThrough(QWidget *prompt)
    {
        m_prompt = prompt;
        if (prompt)
            prompts().append(prompt);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        bool press = false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::ContextMenu: press = true; break;
        // What a key or a press goes on to make (a shortcut, a typed text, a drop).
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::TouchUpdate:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: break;
        // Releases and moves change nothing of a press the window never had; a press it had before the wait
        // gets its release.
        default: return false;
        }
        if (toPrompt(receiver))
            return false;
        if (press && m_pressed)
            m_pressed();
        return true;
    }

private:
    static QList<QPointer<QWidget>> &prompts()
    {
        static QList<QPointer<QWidget>> shown;
        return shown;
    }
    static bool toPrompt(QObject *receiver)
    {
        auto *window = qobject_cast<QWindow *>(receiver);
        auto *widget = qobject_cast<QWidget *>(receiver);
        for (const QPointer<QWidget> &prompt : prompts()) {
            if (prompt
                && (window ? window == prompt->windowHandle()
                           : widget && (widget == prompt || prompt->isAncestorOf(widget))))
                return true;
        }
        return false;
    }

    std::function<void()> m_pressed;
    QPointer<QWidget> m_prompt;
};

Wait::Wait(QString progressText, int progressDelayMs)
    : m_progressText(std::move(progressText)), m_progressDelayMs(progressDelayMs)
{
    m_sinceStart.start();
    m_hold = std::make_unique<InputHold>([this] {
        // Answered at once: the prompt shows as soon as the loop it came through turns again.
        m_progressDelayMs = 0;
        m_woken = true;
        m_loop.quit();
    });
}

Wait::~Wait() = default;

void Wait::finish()
{
    m_finished = true;
    m_loop.quit();
}

void Wait::showProgressWhenDue()
{
    if (m_progress || m_sinceStart.elapsed() < m_progressDelayMs)
        return;
    m_progress = Prompts::instance().progress(m_progressText);
    m_hold->letThrough(m_progress->widget());
}

bool Wait::cancelRequested()
{
    return m_progress && m_progress->cancelRequested();
}

Wait::End Wait::run(const std::function<void()> &poll, int pollMs)
{
    QTimer timer;
    timer.setInterval(pollMs);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, [this] {
        m_woken = true;
        m_loop.quit();
    });
    timer.start();
    m_end = End::Finished;
    while (!m_finished) {
        if (cancelRequested()) {
            m_end = End::Cancelled;
            break;
        }
        if (poll)
            poll();
        if (m_finished)
            break;
        showProgressWhenDue();
        if (m_finished)
            break;
        m_woken = false;
        m_loop.exec(QEventLoop::AllEvents);
        // Neither the timer, the input nor finish() ended the loop: the application's quit did, and every
        // loop entered now would return at once.
        if (!m_woken && !m_finished) {
            m_end = End::Quit;
            break;
        }
    }
    // A Cancel the user gave holds even when the work ended meanwhile: what they asked for is what was before.
    if (m_end == End::Finished && cancelRequested())
        m_end = End::Cancelled;
    m_progress.reset();
    return m_end;
}

bool Wait::between()
{
    if (m_end != End::Finished)
        return false;
    // What came meanwhile, and then the loop ends: at the end of this turn, or at once on input.
    m_woken = false;
    QTimer::singleShot(0, &m_loop, [this] {
        m_woken = true;
        m_loop.quit();
    });
    m_loop.exec(QEventLoop::AllEvents);
    if (!m_woken) {
        m_end = End::Quit;
        return false;
    }
    if (cancelRequested()) {
        m_end = End::Cancelled;
        return false;
    }
    showProgressWhenDue();
    return true;
}

bool Wait::runBeside(std::function<void()> job, const QString &progressText, int progressDelayMs)
{
    // Shared with the thread, which may outlive the wait.
    struct Outcome {
        std::atomic<bool> done{false};
        std::exception_ptr failure;
    };
    const auto outcome = std::make_shared<Outcome>();
    QThread *thread = QThread::create([outcome, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    Wait wait(progressText, progressDelayMs);
    QObject::connect(thread, &QThread::finished, wait.context(), [&wait] { wait.finish(); });
    thread->start();
    const End end = wait.run([&] {
        if (outcome->done)
            wait.finish();
    });
    if (end != End::Finished)
        return false;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return true;
}
