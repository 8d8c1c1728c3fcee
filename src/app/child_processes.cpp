#include "app/child_processes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Process {
    pid_t pid;
    pid_t parent;
    bool ended; // it ended and waits for its parent to learn of it: it runs no more
};

// Every process the system lists, with its parent.
std::vector<Process> processes()
{
    std::vector<Process> all;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return all;
    while (const dirent *entry = ::readdir(proc)) {
        char *rest = nullptr;
        const long pid = std::strtol(entry->d_name, &rest, 10);
        if (pid <= 0 || *rest != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[512];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        text[got] = '\0';
        // "pid (name) state parent ...": the name may hold anything, the last ")" ends it.
        const char *name = std::strrchr(text, ')');
        char state = 0;
        long parent = 0;
        if (name && std::sscanf(name + 1, " %c %ld", &state, &parent) == 2)
            all.push_back({pid_t(pid), pid_t(parent), state == 'Z'});
    }
    ::closedir(proc);
    return all;
}

// The processes below this one that still run: its children, theirs, and so on.
std::vector<pid_t> descendants()
{
    const std::vector<Process> all = processes();
    std::vector<pid_t> below{::getpid()};
    for (std::size_t i = 0; i < below.size(); ++i)
        for (const Process &p : all)
            if (p.parent == below[i])
                below.push_back(p.pid);
    std::vector<pid_t> running;
    for (std::size_t i = 1; i < below.size(); ++i)
        for (const Process &p : all)
            if (p.pid == below[i] && !p.ended)
                running.push_back(p.pid);
    return running;
}

long elapsedMs(const timespec &since)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

} // namespace

void endChildProcesses(int boundMs)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const std::vector<pid_t> found = descendants();
        if (found.empty())
            return;
        for (const pid_t pid : found)
            ::kill(pid, SIGKILL);
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        // The program's own children are let go of; the others go to the system once their parents end.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (elapsedMs(start) >= boundMs)
            return;
    }
}
