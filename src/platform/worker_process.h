#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

// The user cancelled a long run; nothing was changed.
class RunCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// The helper process zovezur-worker runs the C libraries (HTML Tidy, Discount) for the editor: a crash,
// a hang or an exhausted stack there ends that process, never the editor and its unsaved document.
namespace WorkerProcess {

// Runs one job of the helper: arguments go on its command line, input (any bytes, NUL included) on its
// standard input. Waits for its reply without taking user input; a run that lasts shows progressText in a
// busy dialog whose Cancel ends it (Prompts::progress). A slow run that keeps going is never cut short;
// a helper that stopped making progress (no processor time used, nothing read or written) for a long
// while is ended.
// Answers the reply's parts, exactly partCount of them. Throws AppError with the reason when the helper is
// missing or cannot start, crashes, fails, stops making progress or answers something that is not a
// well-formed reply; throws RunCancelled when the user cancelled or the program is quitting (Wait). The
// helper has ended either way.
QList<QByteArray> run(const QStringList &arguments, const QByteArray &input, int partCount,
                      const QString &progressText);

// A reply part as text: it must be valid UTF-8 (throws AppError otherwise).
QString utf8Part(const QByteArray &bytes);

// Where the helper is looked for: beside the program's own executable, in the build tree and when
// installed alike.
QString programPath();
// For tools that live elsewhere than the program (the benchmarks); empty restores the default.
void setProgramPath(const QString &path);

// How long a helper may go without any progress before it is ended, and how long a run lasts before its
// progress dialog shows. For tests and tools.
inline constexpr int kDefaultStallBoundMs = 60000;
inline constexpr int kDefaultProgressDelayMs = 500;
void setStallBound(int milliseconds);
void setProgressDelay(int milliseconds);

} // namespace WorkerProcess
