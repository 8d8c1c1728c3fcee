/*
 * Runs a helper program as a child process, gives it one input on standard input and returns the
 * parts of its reply. run() starts the program, then stays in a Wait while signal handlers gather
 * output and a polling function watches for a stall. Output, bytes taken from the input and
 * processor time used each restart the same stall clock, so a run has no limit on its total time,
 * only on silence. Each way of failing leaves run() as an exception. The setters fill process-wide
 * settings that run() reads.
 */
#include "platform/worker_process.h"

#include "platform/errors.h"
#include "platform/waiting.h"
#include "worker/worker_protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <cstring>
#include <optional>

namespace {

const QString kProgramName = QStringLiteral("zovezur-worker");

struct Settings {
    QString programPath;
    int stallBoundMs = WorkerProcess::kDefaultStallBoundMs;
    int progressDelayMs = WorkerProcess::kDefaultProgressDelayMs;
};

Settings &settings()
{
    static Settings s;
    return s;
}

// The processor time a process has used so far, in clock ticks; nothing when it cannot be read.
std::optional<qulonglong> cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold blanks; the fields after it are fixed: state is the first,
    // user and system time the twelfth and thirteenth.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // The text after the parenthesis starts with a blank, which simplified() drops so that the
    // indexes hold: "7 (a b) S 1 ..." gives fields[0] = "S", and the two times are fields[11] and
    // fields[12].
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toULongLong() + fields[12].toULongLong();
}

QString lastLine(const QByteArray &bytes)
{
    // Trimmed before splitting, or a final newline would make the last line empty: "a\nb\n" gives
    // "b".
    const QList<QByteArray> lines = bytes.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last()).trimmed();
}

} // namespace

namespace WorkerProcess {

QString programPath()
{
    // An empty path stands for the default, so setting an empty one restores it.
    if (!settings().programPath.isEmpty())
        return settings().programPath;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kProgramName;
}

void setProgramPath(const QString &path)
{
    settings().programPath = path;
}

// The bound is read at each poll, so a change also reaches a run under way. A negative bound never
// expires.
void setStallBound(int milliseconds)
{
    settings().stallBoundMs = milliseconds;
}

void setProgressDelay(int milliseconds)
{
    settings().progressDelayMs = milliseconds;
}

QString utf8Part(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call; ConvertInitialBom keeps a leading byte order mark in the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoding happens in this conversion to QString, so hasError() can only be asked
    // afterwards.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw AppError(QStringLiteral("the helper process answered text that is not valid UTF-8"));
    return text;
}

QList<QByteArray> run(const QStringList &arguments, const QByteArray &input, int partCount, const QString &progressText)
{
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable())
        throw AppError(QStringLiteral("the helper program %1 is missing beside the editor").arg(program));

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        throw AppError(
            QStringLiteral("the helper program %1 could not be started (%2)").arg(program, process.errorString()));

    // Declared before wait, and so destroyed after it, because the handlers below hold references
    // to them.
    QByteArray out;
    QByteArray err;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    std::optional<qulonglong> ticks = cpuTicks(process.processId());

    // The window answers meanwhile, but nothing the user does reaches the document while the helper works on
    // it (Wait).
    Wait wait(progressText, settings().progressDelayMs);
    // Tells a stall from a normal end, since both end the wait through finish().
    bool stalled = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, wait.context(), [&] {
        out += process.readAllStandardOutput();
        sinceProgress.restart();
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, wait.context(), [&] {
        // Only the last lines matter; a chatty helper cannot fill the editor's memory.
        err += process.readAllStandardError();
        // Cutting well below the limit avoids a cut at every further chunk: 60000 bytes held plus
        // 8000 new ones leave 16384.
        if (err.size() > 65536)
            err = err.right(16384);
        sinceProgress.restart();
    });
    QObject::connect(&process, &QProcess::bytesWritten, wait.context(), [&] { sinceProgress.restart(); });
    QObject::connect(&process, &QProcess::finished, wait.context(), [&] { wait.finish(); });

    // The input with its length, so that the helper can tell a complete input from a cut one.
    process.write(QByteArray::number(input.size()) + '\n');
    // For "abc" the helper reads "3\nabc". The channel closes only once the buffered bytes are
    // written.
    process.write(input);
    process.closeWriteChannel();

    const Wait::End end = wait.run(
        [&] {
            if (process.state() == QProcess::NotRunning) {
                wait.finish();
                return;
            }
            const std::optional<qulonglong> now = cpuTicks(process.processId());
            // A helper that computes without output still counts as progressing. Two unreadable
            // results compare equal and do not restart the clock.
            if (now != ticks) {
                ticks = now;
                sinceProgress.restart();
            }
            if (sinceProgress.hasExpired(settings().stallBoundMs)) {
                stalled = true;
                wait.finish();
            }
        },
        100);
    if (end != Wait::End::Finished || stalled) {
        // Cancelled, stalled, or the program is quitting: the helper goes.
        QObject::disconnect(&process, nullptr, wait.context(), nullptr);
        // The handlers are disconnected first, as waitForFinished() would otherwise emit finished
        // into a wait that is already over.
        process.kill();
        process.waitForFinished(-1);
        if (stalled)
            throw AppError(QStringLiteral("the helper process stopped making progress and was ended"));
        throw RunCancelled();
    }
    process.waitForFinished(-1);
    // Takes what no handler had read yet; without it the reply could lack its end.
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();

    if (process.exitStatus() == QProcess::CrashExit) {
        // After a crash on Unix the exit code holds the signal number, so 11 is reported as a
        // segmentation fault.
        const int signal = process.exitCode();
        const char *name = signal > 0 ? strsignal(signal) : nullptr;
        throw AppError(QStringLiteral("the helper process crashed (%1)")
                           .arg(name ? QString::fromLocal8Bit(name) : QStringLiteral("signal %1").arg(signal)));
    }
    // Checked before the reply is parsed, so output of a failed run is never returned. Status 2
    // with a last error line "bad input" reads "exit status 2: bad input".
    if (process.exitCode() != 0) {
        const QString why = lastLine(err);
        throw AppError(QStringLiteral("the helper process failed (exit status %1%2)")
                           .arg(process.exitCode())
                           .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    const auto parts =
        WorkerProtocol::parseReply(std::string_view(out.constData(), std::size_t(out.size())), std::size_t(partCount));
    if (!parts)
        throw AppError(QStringLiteral("the helper process gave an answer that is not well-formed"));
    QList<QByteArray> result;
    result.reserve(partCount);
    // The parts are views, so each is copied into an array of its own that outlives out.
    for (const std::string_view part : *parts)
        result.append(QByteArray(part.data(), qsizetype(part.size())));
    return result;
}

} // namespace WorkerProcess
