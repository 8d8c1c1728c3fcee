// The HTML5 conversion never goes down, whatever legacy markup it is given:
// - a sweep over the shapes of a block's first line (each inline element of the legacy set, text and a line
//   break, in every kind of block, under every kind of document type);
// - generated legacy pages (paragraphs, fonts, code, centres, tables, lists and line breaks, closed, left open
//   and mis-nested), from fixed seeds.
// For each: the conversion returns without failing, every line its summary names is a line of the converted
// page that holds a tag, the text a reader sees is the same, and a second conversion gives the same bytes.
// CONVERSION_SWEEP_SEEDS sets how many generated pages (1000), CONVERSION_SWEEP_FIRST_SEED the first seed (1):
// a failure prints its seed.
#include "html/html5_conversion.h"
#include "markup/html_tokens.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <random>

namespace {

// The text a reader sees: the page's character data outside scripts and style sheets, its white space runs
// made one space.
QString readerText(const QString &page)
{
    QString text;
    for (const markup::HtmlToken &t : markup::tokenizeHtml(page))
        if (t.kind == markup::HtmlToken::Kind::Text && t.textKind == markup::HtmlToken::TextKind::Data)
            text += QStringView(page).sliced(t.start, t.end - t.start).toString() + u' ';
    return text.simplified();
}

// The line numbers the log's entries name: "(line 4)", "(lines 4, 9 and 12)", "(lines 1, 2 ... and 3 more)".
QList<int> namedLines(const QStringList &log)
{
    static const QRegularExpression where(QStringLiteral("\\((lines? [0-9, and]+?)( and [0-9]+ more)?\\)$"));
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    QList<int> lines;
    for (const QString &entry : log) {
        const QRegularExpressionMatch m = where.match(entry);
        if (!m.hasMatch())
            continue;
        for (auto n = number.globalMatch(m.captured(1)); n.hasNext();)
            lines << n.next().captured().toInt();
    }
    return lines;
}

// Where two texts first differ, with some of each around it.
std::string firstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 60);
    return "at " + std::to_string(i) + ": \"" + a.mid(from, 120).toStdString() + "\" against \""
        + b.mid(from, 120).toStdString() + "\"";
}

// Converts page and checks what holds for every page; the trace names the page.
void expectSoundConversion(const QString &page, const std::string &trace)
{
    SCOPED_TRACE(trace);
    QStringList log;
    const Html5Conversion once = ConvertToHTML5(page, log);
    ASSERT_FALSE(once.error) << once.error->toStdString() << "\npage: " << page.toStdString();
    const QStringList lines = once.text.split(u'\n');
    for (const int line : namedLines(log)) {
        ASSERT_TRUE(line >= 1 && line <= lines.size())
            << "the summary names line " << line << " of " << lines.size() << "\n"
            << log.join(u'\n').toStdString() << "\npage: " << page.toStdString();
        EXPECT_TRUE(lines[line - 1].contains(u'<'))
            << "line " << line << " holds no tag: " << lines[line - 1].toStdString()
            << "\npage: " << page.toStdString();
    }
    const QString seen = readerText(page), seenAfter = readerText(once.text);
    EXPECT_TRUE(seenAfter == seen) << "the text differs " << firstDifference(seen, seenAfter)
                                   << "\npage: " << page.toStdString();
    QStringList again;
    const Html5Conversion twice = ConvertToHTML5(once.text, again);
    if (const QString dump = qEnvironmentVariable("CONVERSION_SWEEP_DUMP"); !dump.isEmpty()) {
        // The page, both conversions and their logs, to be looked at: CONVERSION_SWEEP_DUMP=/tmp/folder.
        const auto write = [&](const char *name, const QString &text) {
            QFile f(dump + u'/' + QLatin1String(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(text.toUtf8());
        };
        write("page.html", page);
        write("once.html", once.text);
        write("once.log", log.join(u'\n'));
        write("twice.html", twice.text);
        write("twice.log", again.join(u'\n'));
    }
    ASSERT_FALSE(twice.error) << twice.error->toStdString();
    EXPECT_TRUE(twice.text == once.text) << "a second conversion differs " << firstDifference(once.text, twice.text)
                                         << "\npage: " << page.toStdString();
}

const char *const kDeclarations[] = {
    "", // quirks
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n",
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n",
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n",
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n",
    "<!DOCTYPE html>\n",
};

// The crash shapes: a first line of code or smaller text, then text of the block's own, then a line break.
TEST(Html5ConversionSweep, FirstLinesOfCodeThenTextThenALineBreak)
{
    for (const char *page :
         {"<p><tt>a</tt> b<br>c</p>", "<p><code>a</code> b<br>c</p>", "<p><small>a</small> b<br>c</p>",
          "<p><font size=-1>a</font> b<br>c</p>", "<table><tr><td><tt>a</tt> b<br>c</td></tr></table>",
          "<dl><dt>t<dd><tt>a</tt> b<br>c</dl>", "<p><em>a</em> b<br>c</p>"})
        for (const char *declaration : kDeclarations)
            expectSoundConversion(QLatin1String(declaration) + QLatin1String(page), page);
}

// Every first line made of the legacy set's inline elements, text and line breaks, in every kind of block.
TEST(Html5ConversionSweep, FirstLineShapesInEveryBlock)
{
    const char *const inlines[] = {"a",
                                   "span",
                                   "font size=-1",
                                   "font size=2 face=\"Courier\"",
                                   "font face=Arial",
                                   "font color=red",
                                   "strong",
                                   "em",
                                   "b",
                                   "i",
                                   "code",
                                   "tt",
                                   "del",
                                   "small",
                                   "big",
                                   "nobr",
                                   "u",
                                   "s",
                                   "strike",
                                   "sub",
                                   "sup",
                                   "kbd",
                                   "samp",
                                   "var",
                                   "cite",
                                   "dfn",
                                   "abbr",
                                   "acronym",
                                   "q",
                                   "ins",
                                   "label",
                                   "a href=#x"};
    // %1 the element's start tag's inside, %2 its name.
    const char *const lines[] = {"<%1>a</%2> b<br>c",
                                 "<%1>a</%2><br>c",
                                 "<%1>a</%2> <br>c",
                                 "a <%1>b</%2><br>c",
                                 "<%1>a<br>b</%2>",
                                 "<%1>a</%2>",
                                 "<br><%1>a</%2>",
                                 "<%1><img src=i.png></%2><br>c",
                                 "<%1>a</%2> b<br>",
                                 "<%1><%1>a</%2></%2> b<br>c<br>d",
                                 "<%1>a</%2><br><%1>b</%2> c<br>d"};
    // %1 the block's content.
    const char *const blocks[] = {"<p>%1</p>",
                                  "<p>%1",
                                  "<table><tr><td>%1</td><td>x</td></tr></table>",
                                  "<table><tr><th>%1</table>",
                                  "<table><caption>%1</caption><tr><td>x</td></tr></table>",
                                  "<ul><li>%1</li><li>x</ul>",
                                  "<ol><li>%1</ol>",
                                  "<dl><dt>%1<dd>x</dl>",
                                  "<dl><dt>t<dd>%1</dl>",
                                  "<h2>%1</h2>",
                                  "<h4>%1",
                                  "<div>%1</div>",
                                  "<center>%1</center>",
                                  "%1"};
    for (const char *declaration : kDeclarations)
        for (const char *block : blocks)
            for (const char *line : lines)
                for (const char *element : inlines) {
                    const QString start = QLatin1String(element);
                    const QString name = start.section(u' ', 0, 0);
                    const QString body = QString::fromLatin1(block).arg(QString::fromLatin1(line).arg(start, name));
                    const QString page = QLatin1String(declaration)
                        + QStringLiteral("<html><head><title>t</title></head><body>\n") + body
                        + QStringLiteral("\n</body></html>");
                    expectSoundConversion(page, body.toStdString());
                    if (::testing::Test::HasFatalFailure())
                        return;
                }
}

// ---- generated legacy pages ----

using Rng = std::mt19937;

int pick(Rng &rng, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

template <size_t N> const char *pickOf(Rng &rng, const char *const (&items)[N])
{
    return items[pick(rng, int(N))];
}

// A legacy page: a document type or none, a head that may hold a style sheet, and a body of pieces that open
// elements, close the open ones, close others (mis-nested or never opened) and leave the rest open.
QString legacyPage(unsigned seed)
{
    Rng rng(seed);
    QString page = QLatin1String(pickOf(rng, kDeclarations));
    page += QStringLiteral("<html><head><title>page %1</title>\n").arg(seed);
    if (pick(rng, 3) == 0)
        page += QStringLiteral("<style>")
            + QLatin1String(
                    pickOf(rng,
                           {"code { margin: 2px }", "td { line-height: 1.2 }", "a:before { content: \"*\" }",
                            "tt { color: red }", "a[name] { display: inline-block }", "pre { font-family: serif }"}))
            + QStringLiteral("</style>\n");
    if (pick(rng, 4) == 0)
        page += QStringLiteral("</head>");
    page += QLatin1String(pickOf(rng, {"<body>", "<body bgcolor=\"#ffffff\" text=black>", "", "<body marginwidth=0>"}));
    const char *const opening[] = {"p",
                                   "p align=center",
                                   "font size=-1",
                                   "font size=2 face=\"Arial\"",
                                   "font face=\"Courier New\"",
                                   "font color=red size=+1",
                                   "tt",
                                   "code",
                                   "small",
                                   "b",
                                   "i",
                                   "center",
                                   "table border=1 cellpadding=4 cellspacing=0",
                                   "table width=\"100%\"",
                                   "tr",
                                   "td",
                                   "td height=38 valign=top",
                                   "th align=left",
                                   "ul",
                                   "ol type=a",
                                   "li",
                                   "dl",
                                   "dt",
                                   "dd",
                                   "h2",
                                   "h3",
                                   "pre",
                                   "div align=right",
                                   "a href=\"#x\"",
                                   "a name=\"n\"",
                                   "blockquote",
                                   "sup",
                                   "kbd",
                                   "u"};
    const char *const single[] = {"<br>",
                                  "<br>",
                                  "<br clear=all>",
                                  "<img src=\"i.png\">",
                                  "<img src=\"i.png\" align=left width=20>",
                                  "<hr size=2>",
                                  "text",
                                  "more words",
                                  "&nbsp;",
                                  "\n",
                                  "\r\n",
                                  "<!-- a <p> comment -->",
                                  " ",
                                  "</p>",
                                  "</td>",
                                  "</tr>",
                                  "</table>",
                                  "</li>",
                                  "</font>",
                                  "</tt>"};
    std::vector<QString> open;
    const int pieces = 10 + pick(rng, 120);
    for (int k = 0; k < pieces; ++k) {
        const int what = pick(rng, 10);
        if (what < 4) {
            const QString start = QLatin1String(pickOf(rng, opening));
            page += u'<' + start + u'>';
            open.push_back(start.section(u' ', 0, 0));
        } else if (what < 7) {
            page += QLatin1String(pickOf(rng, single));
        } else if (what < 9 && !open.empty()) {
            // The innermost, or one further out (mis-nested).
            const size_t at = pick(rng, 3) == 0 ? size_t(pick(rng, int(open.size()))) : open.size() - 1;
            page += QStringLiteral("</") + open[at] + u'>';
            open.erase(open.begin() + qsizetype(at));
        } else {
            page += QStringLiteral("</") + QString::fromLatin1(pickOf(rng, opening)).section(u' ', 0, 0) + u'>';
        }
    }
    if (pick(rng, 2) == 0)
        page += QStringLiteral("</body></html>");
    return page;
}

unsigned envOr(const char *name, unsigned otherwise)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? unsigned(n) : otherwise;
}

TEST(Html5ConversionSweep, GeneratedLegacyPages)
{
    const unsigned first = envOr("CONVERSION_SWEEP_FIRST_SEED", 1);
    const unsigned count = envOr("CONVERSION_SWEEP_SEEDS", 1000);
    std::cout << "[ seeds    ] " << first << " to " << first + count - 1 << "\n";
    for (unsigned seed = first; seed - first < count; ++seed) {
        expectSoundConversion(legacyPage(seed), "seed " + std::to_string(seed));
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) {
            std::cout << "[ failed   ] seed " << seed << " (CONVERSION_SWEEP_FIRST_SEED=" << seed
                      << " CONVERSION_SWEEP_SEEDS=1 runs it alone)\n";
            return;
        }
    }
}

} // namespace
