// zovezur-worker: runs one library job for the editor and exits. The editor starts it for every run of
// HTML Tidy or of the Markdown conversion, so a library that crashes (both recurse once per nesting level
// and overflow the stack on deep enough input) ends this process, never the editor and its document.
//
//   zovezur-worker tidy [BLOCKLEVEL INLINE]
//                                    input: a UTF-8 document; reply: Tidy's output, Tidy's report;
//                                    BLOCKLEVEL and INLINE: the page's custom elements, names separated
//                                    by spaces (either may be empty)
//   zovezur-worker markdown PARSEFLAGS COMPILEFLAGS
//                                    input: UTF-8 Markdown (LF line ends); reply: "1" or "0" (compiled),
//                                    the style blocks, the body HTML
//
// Input and reply are framed as worker_protocol.h says.
#include "worker/markdown_job.h"
#include "worker/tidy_job.h"
#include "worker/worker_protocol.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string &message, int status = 2)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(status);
}

std::string readAll(int fd)
{
    std::string data;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0)
            return data;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(std::string("cannot read the input: ") + std::strerror(errno));
        }
        data.append(chunk.data(), std::size_t(n));
    }
}

void writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(std::string("cannot write the reply: ") + std::strerror(errno));
        }
        done += std::size_t(n);
    }
}

// The input: exactly one framed block, nothing cut off and nothing after it.
std::string_view takeInput(const std::string &data)
{
    std::string_view rest = data;
    const std::optional<std::string_view> input = WorkerProtocol::takeFrame(rest);
    if (!input || !rest.empty())
        fail("the input is incomplete");
    return *input;
}

unsigned parseFlags(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno || !end || *end || end == text || value > 0xffffffffUL)
        fail(std::string("not a flag value: ") + text);
    return unsigned(value);
}

int run(int argc, char **argv)
{
    // A worker whose editor went away has no one to answer: it ends with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2)
        fail("usage: zovezur-worker tidy [BLOCKLEVEL INLINE] | markdown PARSEFLAGS COMPILEFLAGS");
    const std::string job = argv[1];
    if (job == "tidy" && (argc == 2 || argc == 4)) {
        TidyJobTags tags;
        if (argc == 4) {
            tags.blocklevel = argv[2];
            tags.inlineTags = argv[3];
        }
        const std::string data = readAll(STDIN_FILENO);
        TidyJobResult r = runTidyJob(takeInput(data), tags);
        writeAll(STDOUT_FILENO, WorkerProtocol::reply({std::move(r.output), std::move(r.report)}));
        return 0;
    }
    if (job == "markdown" && argc == 4) {
        const unsigned parse = parseFlags(argv[2]);
        const unsigned compile = parseFlags(argv[3]);
        const std::string data = readAll(STDIN_FILENO);
        MarkdownJobResult r = runMarkdownJob(takeInput(data), parse, compile);
        writeAll(STDOUT_FILENO,
                 WorkerProtocol::reply({r.compiled ? "1" : "0", std::move(r.css), std::move(r.document)}));
        return 0;
    }
    fail("unknown job: " + job);
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        fail("out of memory", 3);
    } catch (const std::exception &e) {
        fail(e.what(), 3);
    }
}
