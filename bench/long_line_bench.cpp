// A page whose text is one long line, as minified pages, style sheets and scripts come, beside the same text
// in ordinary lines: the time from opening the file until the Edit tab has painted it, and the time from a
// typed character until the editor has painted it, with the caret at the start, in the middle and at the
// end of the text. In the shown main window, through the program's own open of a file; run it on a display
// (Xvfb) to time the real window:
//
//   DISPLAY=:NN QT_QPA_PLATFORM=xcb build/bench/long_line_bench [keys] [sizes in MB...] [css|js|book...]
//       [one|lines]
//
// Three texts, made from the real pages of the corpus: the style sheet rustdoc.css in a page's style block,
// the script rustdoc-scripts.js in a page's script block (their lines joined, the whole repeated to the
// size), and the Rust book on one page (its line ends turned into spaces). The text "in lines" is the same
// with a line end after every "}" and ";" (the style sheet and the script) or the book page as it stands.
// Each typed character is timed apart (the median of keys, 9 by default, at each place is shown); the
// resident memory of the process is read once the page has painted.

#include "app/application.h"
#include "app/win_main.h"
#include "bench_timing.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "startup/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

QByteArray corpusFile(const char *name)
{
    QFile f(QString::fromLatin1(ZOVEZUR_CORPUS_DIR "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing corpus file %s\n", name);
        std::exit(1);
    }
    return f.readAll();
}

QByteArray withoutLineEnds(QByteArray text, char joiner)
{
    text.replace("\r\n", QByteArray(1, joiner));
    text.replace('\n', joiner);
    text.replace('\r', joiner);
    return text;
}

// piece repeated to bytes, the last copy cut short on a character's start.
QByteArray repeated(const QByteArray &piece, qsizetype bytes)
{
    QByteArray text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    while (bytes > 0 && (text.at(bytes) & 0xC0) == 0x80)
        --bytes;
    text.truncate(bytes);
    return text;
}

// A line end after every "}" and ";": the style sheet or script as it is written before it is minified.
QByteArray inLines(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        out += c;
        if (c == '}' || c == ';')
            out += '\n';
    }
    return out;
}

enum class Shape { StyleSheet, Script, Book };

const char *shapeName(Shape shape)
{
    switch (shape) {
    case Shape::StyleSheet: return "style sheet";
    case Shape::Script: return "script";
    case Shape::Book: return "book page";
    }
    return "";
}

QByteArray page(Shape shape, qsizetype megabytes, bool oneLine)
{
    const qsizetype bytes = megabytes * 1024 * 1024;
    if (shape == Shape::Book) {
        const QByteArray book = corpusFile("rust-book-print.html");
        return repeated(oneLine ? withoutLineEnds(book, ' ') : book, bytes);
    }
    const bool css = shape == Shape::StyleSheet;
    const QByteArray body =
        repeated(withoutLineEnds(corpusFile(css ? "rustdoc.css" : "rustdoc-scripts.js"), ' '), bytes);
    const QByteArray block = css ? "style" : "script";
    QByteArray text = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Minified</title><" + block + ">"
        + (oneLine ? body : inLines(body)) + "</" + block + "></head><body><p>Text.</p></body></html>";
    if (!oneLine)
        text.replace("><", ">\n<");
    return text;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Runs the event loop until the widget has painted (the paint done), at most a few minutes.
double untilPainted(PaintWatch &watch, const QElapsedTimer &since)
{
    while (!watch.painted && since.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ms(since);
}

// Lets what the editor queued after a paint run (a few rounds of the event loop), untimed.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Row {
    qsizetype bytes = 0;
    double open = 0;
    double resident = 0;
    double type[3] = {0, 0, 0};
    double typeCpu[3] = {0, 0, 0};
};

Row measure(winMain &w, const QString &path, qsizetype bytes, int keys)
{
    Row row;
    row.bytes = bytes;
    SourceEditor &editor = *w.ScintillaControlMBS1();
    {
        PaintWatch watch(editor.viewport());
        QElapsedTimer t;
        t.start();
        LoadFromCommandLine(w, path);
        row.open = untilPainted(watch, t);
    }
    settle();
    row.resident = residentMiB();
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    const long places[3] = {0, length / 2, length};
    for (int p = 0; p < 3; ++p) {
        // On a character start, so that the typed character lands between two characters.
        const long at = editor.characterStartAtOrBefore(places[p]);
        editor.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(at));
        {
            PaintWatch watch(editor.viewport());
            QElapsedTimer t;
            t.start();
            editor.viewport()->update();
            untilPainted(watch, t);
        }
        settle();
        std::vector<double> times, cpu;
        for (int k = 0; k < keys; ++k) {
            PaintWatch watch(editor.viewport());
            const double cpuStart = cpuMs();
            QElapsedTimer t;
            t.start();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&editor, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&editor, &up);
            times.push_back(untilPainted(watch, t));
            cpu.push_back(cpuMs() - cpuStart);
            settle();
        }
        row.type[p] = median(times);
        row.typeCpu[p] = median(cpu);
    }
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    Startup::prepareEnvironment();
    App app(argc, argv);
    Startup::earlyStartup(app);
    // Numbers: the keys at each place, then the sizes; words: the texts and layouts to run (all by default).
    int keys = 0;
    std::vector<qsizetype> sizes;
    std::vector<Shape> shapes;
    std::vector<bool> layouts;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "css")
            shapes.push_back(Shape::StyleSheet);
        else if (arg == "js")
            shapes.push_back(Shape::Script);
        else if (arg == "book")
            shapes.push_back(Shape::Book);
        else if (arg == "one" || arg == "lines")
            layouts.push_back(arg == "one");
        else if (keys == 0)
            keys = std::max(1, arg.toInt());
        else
            sizes.push_back(std::max(1, arg.toInt()));
    }
    if (keys == 0)
        keys = 9;
    if (sizes.empty())
        sizes = {1, 10};
    if (shapes.empty())
        shapes = {Shape::StyleSheet, Shape::Script, Shape::Book};
    if (layouts.empty())
        layouts = {false, true};

    QTemporaryDir dir;
    // The numbers and words above name no document for the window to open.
    ReadCommandLine::setProcessArguments({QStringLiteral("bench")});
    winMain *w = winMain::instance();
    w->resize(1200, 850);
    w->show();
    w->activateWindow();
    wait(1000);
    SourceEditor &editor = *w->ScintillaControlMBS1();
    editor.setFocus();

    std::printf("platform %s; times in ms: open = from the open until the Edit tab painted; type = from a key "
                "until the editor painted it (median of %d keys), with the processor time of the program's thread "
                "in brackets\n",
                qPrintable(QGuiApplication::platformName()), keys);
    std::printf("%-11s | %5s | %-8s | %9s | %-16s | %-16s | %-16s | %s\n", "text", "MB", "lines", "open", "type start",
                "type middle", "type end", "resident MiB");
    for (const qsizetype mb : sizes) {
        for (const Shape shape : shapes) {
            for (const bool oneLine : layouts) {
                const QByteArray bytes = page(shape, mb, oneLine);
                const QString path =
                    dir.filePath(QStringLiteral("page-%1-%2-%3.html").arg(int(shape)).arg(mb).arg(oneLine));
                QFile out(path);
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                    return 1;
                out.close();
                const Row row = measure(*w, path, bytes.size(), keys);
                const auto cell = [&](int p) {
                    char text[40];
                    std::snprintf(text, sizeof text, "%7.1f (%.1f)", row.type[p], row.typeCpu[p]);
                    return std::string(text);
                };
                std::printf("%-11s | %5.1f | %-8s | %9.1f | %-16s | %-16s | %-16s | %.0f\n", shapeName(shape),
                            row.bytes / 1048576.0, oneLine ? "one line" : "in lines", row.open, cell(0).c_str(),
                            cell(1).c_str(), cell(2).c_str(), row.resident);
                std::fflush(stdout);
                // The next page replaces this one: back to an empty editor so its memory goes first.
                editor.loadDocumentText(QString());
                settle();
            }
        }
    }
    delete w;
    return 0;
}
