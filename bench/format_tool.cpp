// Formats one file to standard output with one of the program's formatters, for the side-by-side
// comparison with other tools (compare.sh):
//   format_tool html FILE   the built-in HTML formatter
//   format_tool css FILE    the CSS beautifier over a style sheet
//   format_tool js FILE     the JavaScript beautifier over a script
#include "source/format/css_beautifier.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"

#include "source/format/format_text.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The tool is timed as a whole process, where memory touched for the first time costs more than the
// formatting: every large block is aligned for large pages (see formattext::preferLargePages), and the
// file is read with plain system calls rather than mapped a few pages at a time.
static void *largeBlock(size_t bytes)
{
    constexpr size_t page = 2 * 1024 * 1024;
    bytes = (bytes + page - 1) & ~(page - 1);
    void *memory = nullptr;
    if (posix_memalign(&memory, page, bytes) != 0)
        return nullptr;
    formattext::preferLargePages(memory, bytes);
    return memory;
}

// Reads the file as UTF-8, through one buffer of a large page: the text lives until the tool exits.
static bool readFile(const char *path, QString &out)
{
    const int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    const size_t size = size_t(st.st_size);
    if (size == 0)
        return true;
    constexpr size_t chunk = 2 * 1024 * 1024;
    char *bytes = static_cast<char *>(largeBlock(chunk));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar *data = static_cast<QChar *>(largeBlock(size_t(decoder.requiredSpace(qsizetype(size))) * sizeof(QChar)));
    if (!bytes || !data)
        return false;
    QChar *end = data;
    for (size_t got = 0; got < size;) { // no further than the size the text has room for
        const ssize_t n = read(fd, bytes, std::min(chunk, size - got));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
        end = decoder.appendToBuffer(end, QByteArrayView(bytes, n));
    }
    close(fd);
    out = QString::fromRawData(data, end - data);
    return true;
}

// Writes text as UTF-8 in slices through one small buffer, straight to the output file.
static bool writeText(QStringView text)
{
    constexpr qsizetype slice = 1 << 16;
    static char buf[3 * slice];
    // One encoder for the whole output: a surrogate pair split between two pieces is kept whole.
    static QStringEncoder encoder(QStringEncoder::Utf8);
    for (qsizetype at = 0; at < text.size(); at += slice) {
        const QStringView part = text.sliced(at, std::min(slice, text.size() - at));
        const char *end = encoder.appendToBuffer(buf, part);
        for (const char *p = buf; p < end;) {
            const ssize_t n = write(STDOUT_FILENO, p, size_t(end - p));
            if (n <= 0)
                return false;
            p += n;
        }
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "html") && std::strcmp(argv[1], "css") && std::strcmp(argv[1], "js"))) {
        std::fprintf(stderr, "usage: format_tool html|css|js FILE\n");
        return 2;
    }
    QString text;
    if (!readFile(argv[2], text)) {
        std::fprintf(stderr, "format_tool: cannot read %s\n", argv[2]);
        return 1;
    }
    bool written;
    if (!std::strcmp(argv[1], "html")) {
        // Written as it is made: the whole output is never held, and its memory is never touched.
        written = TidyHTMLTo(text, writeText);
    } else {
        written = writeText(!std::strcmp(argv[1], "css") ? BeautifyCSS(text) : BeautifyJavaScript(text));
    }
    // The process ends here: its memory goes back to the system at once, without freeing block by block.
    std::_Exit(written ? 0 : 1);
}
