#pragma once

#include <QEventLoop>
#include <QString>

#include <functional>
#include <memory>

class ProgressPrompt;

// The one way the window's thread waits for work that runs elsewhere (a helper process, a thread of its
// own): the window goes on answering (it paints, its timers and the work's signals run) but takes no
// input, so nothing the user does changes the document meanwhile. Once the wait lasts past a moment the
// program's progress prompt shows, and its Cancel ends the wait. When the program is asked to quit (the
// end signals, a quit of the application) every event loop returns: the wait ends at once, and the caller
// cancels its work, rather than turning round until the work ends by itself.
class Wait {
public:
    enum class End {
        Finished,  // finish() was called
        Cancelled, // the user pressed the progress prompt's Cancel
        Quit,      // the program is quitting
    };

    // progressText shows in the progress prompt once the wait has lasted progressDelayMs.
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

private:
    QString m_progressText;
    int m_progressDelayMs;
    QEventLoop m_loop;
    bool m_finished = false;
    bool m_woken = false;
    std::unique_ptr<ProgressPrompt> m_progress;
};
