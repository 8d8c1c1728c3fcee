// Formats one file to standard output with one of the program's formatters, for the side-by-side
// comparison with other tools (compare.sh):
//   format_tool html FILE   the built-in HTML formatter
//   format_tool css FILE    the CSS beautifier over a style sheet
//   format_tool js FILE     the JavaScript beautifier over a script
#include "source/format/css_beautifier.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"

#include "source/format/format_text.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Reads the file as UTF-8 straight from its mapping into memory aligned for large pages (see
// formattext::preferLargePages), without a copy of the bytes. The text lives until the tool exits.
static bool readFile(const char *path, QString &out)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() == 0)
        return true;
    const uchar *bytes = f.map(0, f.size());
    const QByteArray all = bytes ? QByteArray() : f.readAll();
    const QByteArrayView in = bytes ? QByteArrayView(bytes, f.size()) : QByteArrayView(all);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const qsizetype capacity = decoder.requiredSpace(in.size());
    void *memory = nullptr;
    if (posix_memalign(&memory, 2 * 1024 * 1024, size_t(capacity) * sizeof(QChar)) != 0)
        return false;
    QChar *data = static_cast<QChar *>(memory);
    formattext::preferLargePages(data, capacity);
    QChar *end = decoder.appendToBuffer(data, in);
    out = QString::fromRawData(data, end - data);
    return true;
}

// Writes the text as UTF-8 in slices through one small buffer.
static void writeText(const QString &text)
{
    constexpr qsizetype slice = 1 << 16;
    QStringEncoder encoder(QStringEncoder::Utf8);
    std::vector<char> buf(size_t(encoder.requiredSpace(slice)));
    for (qsizetype at = 0; at < text.size(); at += slice) {
        const QStringView part = QStringView(text).sliced(at, std::min(slice, text.size() - at));
        char *end = encoder.appendToBuffer(buf.data(), part);
        std::fwrite(buf.data(), 1, size_t(end - buf.data()), stdout);
    }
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
    QString result;
    if (!std::strcmp(argv[1], "html"))
        result = TidyHTML(text);
    else if (!std::strcmp(argv[1], "css"))
        result = BeautifyCSS(text);
    else
        result = BeautifyJavaScript(text);
    writeText(result);
    return 0;
}
