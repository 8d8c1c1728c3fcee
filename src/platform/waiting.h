#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>

#include <functional>
#include <memory>

class InputHold;
class ProgressPrompt;

// The one way the window's thread waits for work: work that runs elsewhere (a helper process, a thread of its
// own), and work it does itself in steps (a large change of the editor's text made or taken back in parts).
// Meanwhile the window goes on answering within a frame: it paints, its timers and the work's signals run, and
// it takes the user's input. Nothing the user does reaches the document meanwhile: a key, a click or the
// wheel over any of the program's windows is answered at once by the wait's progress prompt, which otherwise
// shows once the wait has lasted a moment, and whose Cancel ends the wait. When the program is asked to quit
// (the end signals, a quit of the application) every event loop returns: the wait ends at once, and the caller
// cancels its work, rather than turning round until the work ends by itself.
class Wait {
public:
    enum class End {
        Finished,  // finish() was called
        Cancelled, // the user pressed the progress prompt's Cancel
        Quit,      // the program is quitting
    };

    // progressText shows in the progress prompt once the wait has lasted progressDelayMs, or as soon as the
    // user's input arrives.
    Wait(QString progressText, int progressDelayMs);
    ~Wait();
    Wait(const Wait &) = delete;
    Wait &operator=(const Wait &) = delete;

    // The receiver for the work's signals while the wait lasts (their connections end with it).
    QObject *context() { return &m_loop; }
    // Ends run() with Finished, from a slot run during the wait or from its poll.
    void finish();

    // Waits until finish(), Cancel or the quit; poll (when given) runs every pollMs meanwhile, and once
    // before the first wait. Returns at once with Quit when the program is quitting already.
    End run(const std::function<void()> &poll = {}, int pollMs = 50);

    // For work done here in steps, between two of them: the window answers what came meanwhile (paints,
    // timers, input) and the answer is whether to go on; once it is false (Cancel, or the quit), end() says
    // which.
    bool between();
    End end() const { return m_end; }

    // Runs job on a thread of its own while the window waits for it (with progressText). Answers true once the
    // job ended; false when the user cancelled the wait or the program is quitting: the job then goes on by
    // itself and ends unwaited for, its outcome unused, so what it reads and writes must be its own (copies,
    // held by what it captures). An exception the job threw is thrown here.
    static bool runBeside(std::function<void()> job, const QString &progressText, int progressDelayMs);

private:
    void showProgressWhenDue();
    bool cancelRequested();

    QString m_progressText;
    int m_progressDelayMs;
    QElapsedTimer m_sinceStart;
    QEventLoop m_loop;
    bool m_finished = false;
    bool m_woken = false;
    End m_end = End::Finished;
    std::unique_ptr<InputHold> m_hold;
    std::unique_ptr<ProgressPrompt> m_progress;
};
