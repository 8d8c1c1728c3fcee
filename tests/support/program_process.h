#pragma once

// The program (or this test binary acting as it) started as a process of its own for a test: in a process
// group of its own, so that the test ends it and every process it started (its web engine's) together,
// however it ended; and with its output through pipes of this process, passed on here as it comes, so that
// no process of its group ever holds the test runner's output.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

class ProgramProcess {
public:
    // keepOutput: the test reads the program's standard output itself (readLine and the rest); otherwise it
    // is passed on to this process's, as its error output always is.
    explicit ProgramProcess(bool keepOutput = false)
    {
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { passOn(m_process.readAllStandardError(), stderr); });
        if (!keepOutput)
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                             [this] { passOn(m_process.readAllStandardOutput(), stdout); });
    }
    // The program's group ends with the test, whatever is left of it.
    ~ProgramProcess() { endGroup(); }
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        if (m_process.waitForStarted())
            m_group = pid_t(m_process.processId());
    }

    QProcess &process() { return m_process; }
    QProcess *operator->() { return &m_process; }
    // The group's number (the program's process number); 0 before it started.
    pid_t group() const { return m_group; }

    // The processes of the program's group that still run (an ended one that waits for its parent to learn
    // of it runs no more): the program's engine among them, and once the program ended, what outlived it.
    int groupProcesses() const
    {
        int running = 0;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (m_group <= 0 || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state parent group ...": the name may hold anything, the last ")" ends it.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.sliced(text.lastIndexOf(')') + 1).simplified().split(' ');
            if (fields.size() > 2 && fields[2].toInt() == m_group && fields[0] != "Z")
                ++running;
        }
        return running;
    }
    bool groupRuns() const { return groupProcesses() > 0; }

    // Ends every process of the group at once, and waits for the program itself.
    void endGroup()
    {
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(30000);
        passOn(m_process.readAllStandardError(), stderr);
    }

private:
    static void passOn(const QByteArray &bytes, FILE *to)
    {
        if (bytes.isEmpty())
            return;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
        std::fflush(to);
    }

    QProcess m_process;
    pid_t m_group = 0;
};

} // namespace testsupport
