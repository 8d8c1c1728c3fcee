// Randomised and hostile input for every formatter (fixed seeds, so every run tests the same documents):
// - generated documents with literals in known places: formatting changes only white space, keeps every
//   literal and raw content exactly, and a second run changes nothing;
// - the same documents mutated (bytes flipped, cut, spliced, truncated): every formatter returns, and
//   formatting its own output changes nothing;
// - deep nesting, a long single line, unclosed comments, strings and tags: every formatter returns.
// The suite runs a fixed number of seeds at sizes that take seconds on a busy machine. The same file built
// as bench/format_fuzz_long (ZOVEZUR_FORMAT_FUZZ_LONG) runs many more seeds, 100 000 nesting levels and
// 10 MB lines, by hand.
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/html_scan.h"
#include "source/format/js_beautifier.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

#include <random>

namespace {

using Rng = std::mt19937;

int pick(Rng &rng, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

template <size_t N>
const char *pickOf(Rng &rng, const char *const (&items)[N])
{
    return items[pick(rng, int(N))];
}

// A generated document and the literal texts it holds that every formatter must leave as they are.
struct Doc {
    QString text;
    QStringList literals;
};

class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    Doc document()
    {
        Doc d;
        d.text += pickOf(rng, {"", "<!DOCTYPE html>\n", "\r\n\r\n<!doctype html>\r\n"});
        d.text += QStringLiteral("<html>\n<head>\n");
        for (int i = pick(rng, 3); i > 0; --i)
            style(d);
        d.text += QStringLiteral("</head>\n<body>\n");
        for (int i = 2 + pick(rng, 12); i > 0; --i)
            block(d, 0);
        d.text += QStringLiteral("</body>\n</html>");
        if (pick(rng, 2))
            d.text.replace(u'\n', QStringLiteral("\r\n"));
        return d;
    }

    Rng rng;

private:
    QString id() { return QString::number(++counter); }
    QString ws() { return QString::fromLatin1(pickOf(rng, {"", " ", "  ", "\t", "\n", "\n\n\n", " \n  "})); }

    void block(Doc &d, int depth)
    {
        switch (pick(rng, depth > 6 ? 5 : 8)) {
        case 0:
            d.text += ws() + QString::fromUtf8(pickOf(rng, {"text é€😀", "a <b>b</b> c", "<br>", "<img src=x>",
                                                            "<!-- note <p> -->", "<p></p>", "<hr/>", "x &amp; y"}));
            break;
        case 1:
            script(d);
            break;
        case 2: {
            const QString content = QStringLiteral("  P") + id() + QStringLiteral("  \n\n\n\n  <b>x</b></i>  \t");
            const char *tag = pickOf(rng, {"pre", "textarea", "PRE"});
            d.text += ws() + u'<' + QLatin1String(tag) + u'>' + content + QStringLiteral("</") + QLatin1String(tag) +
                      u'>';
            d.literals.append(content);
            break;
        }
        case 3:
            style(d);
            break;
        case 4:
            d.text += ws() + QStringLiteral("<p>") + ws() + QStringLiteral("line") + ws() + QStringLiteral("</p>");
            break;
        default: {
            const char *tag = pickOf(rng, {"div", "section", "ul", "li", "span", "table", "td", "DIV"});
            d.text += ws() + u'<' + QLatin1String(tag) + pickOf(rng, {"", " class=\"a\"", "\nid=x"}) + u'>';
            for (int i = pick(rng, 4); i > 0; --i)
                block(d, depth + 1);
            d.text += ws() + QStringLiteral("</") + QLatin1String(tag) + u'>';
            break;
        }
        }
    }

    void style(Doc &d)
    {
        QString css;
        for (int i = 1 + pick(rng, 4); i > 0; --i) {
            css += ws() + QLatin1String(pickOf(rng, {"p", "a:hover", "@media print", ".x > .y", "h1,h2"})) + ws() +
                   u'{' + ws();
            for (int j = pick(rng, 4); j > 0; --j) {
                QString literal;
                switch (pick(rng, 4)) {
                case 0:
                    literal = QStringLiteral("\"S") + id() + QStringLiteral(";  {x}  \\\"\"");
                    break;
                case 1:
                    literal = QStringLiteral("url(data:image/png;base64,U") + id() + QStringLiteral("{}==)");
                    break;
                case 2:
                    literal = QStringLiteral("/* K") + id() + QStringLiteral(" ;\n  { } */");
                    break;
                default:
                    literal = QStringLiteral("'Q") + id() + QStringLiteral("; }'");
                    break;
                }
                d.literals.append(literal);
                css += QStringLiteral("prop") + ws() + u':' + ws() + literal + ws() + u';' + ws();
            }
            css += u'}' + ws();
        }
        d.text += ws() + QStringLiteral("<style>") + css + QStringLiteral("</style>");
    }

    void script(Doc &d)
    {
        const bool javascript = pick(rng, 4) != 0;
        QString js;
        for (int i = 1 + pick(rng, 6); i > 0; --i) {
            QString literal;
            switch (pick(rng, 6)) {
            case 0:
                literal = QStringLiteral("\"L") + id() + QStringLiteral(";{ }  if(x) \\\" '\"");
                break;
            case 1:
                literal = QStringLiteral("`T") + id() + QStringLiteral(";{\n   } ${a ? `{;}` : '}'} \\``");
                break;
            case 2:
                literal = QStringLiteral("/R") + id() + QStringLiteral(";{[/}]\\//gi");
                break;
            case 3:
                literal = QStringLiteral("/* C") + id() + QStringLiteral("; {\n    } */");
                break;
            case 4:
                literal = QStringLiteral("'Q") + id() + QStringLiteral(";{ \\' }'");
                break;
            default:
                literal = QStringLiteral("// D") + id() + QStringLiteral("; { if(");
                break;
            }
            d.literals.append(literal);
            js += ws() + QLatin1String(pickOf(rng, {"var x", "x", "if(a){y", "for(;;){z", "f(function(){w"})) +
                  QStringLiteral(" = ") + literal + (literal.startsWith(QStringLiteral("//")) ? u'\n' : u';');
            js += ws() + QLatin1String(pickOf(rng, {"", "}", "}else{q();}", "case 1:", "default:"}));
        }
        const char *tag = javascript ? pickOf(rng, {"<script>", "<SCRIPT type=\"module\">", "<script type=''>"})
                                     : pickOf(rng, {"<script type=\"text/template\">", "<script type=importmap>"});
        if (!javascript)
            d.literals.append(js);
        d.text += ws() + QLatin1String(tag) + js + QStringLiteral("</script>");
    }

    int counter = 0;
};

QString withoutWhiteSpace(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            out += c;
    return out;
}

QString lf(QString s)
{
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

#ifdef ZOVEZUR_FORMAT_FUZZ_LONG
constexpr unsigned kSeeds = 20000;
constexpr qsizetype kLevels = 100000;
constexpr qsizetype kLineBytes = 10 * 1024 * 1024;
#else
constexpr unsigned kSeeds = 300;
constexpr qsizetype kLevels = 20000;
constexpr qsizetype kLineBytes = 1024 * 1024;
#endif

// The number of seeds of each randomised test; FORMAT_FUZZ_SEEDS sets another.
unsigned seedCount()
{
    const int n = qEnvironmentVariableIntValue("FORMAT_FUZZ_SEEDS");
    return n > 0 ? unsigned(n) : kSeeds;
}

TEST(FormatFuzz, GeneratedDocumentsKeepTheirLiteralsAndAreStable)
{
    for (unsigned seed = 1; seed <= seedCount(); ++seed) {
        Generator gen(seed);
        const Doc d = gen.document();
        const std::pair<const char *, QString (*)(const QString &)> formatters[] = {
            {"TidyHTML", &TidyHTML},
            {"BeautifyEmbeddedCSS", &BeautifyEmbeddedCSS},
            {"BeautifyEmbeddedJavaScript", &BeautifyEmbeddedJavaScript},
            {"FormatAll", &FormatAll},
        };
        for (const auto &[name, fn] : formatters) {
            const QString out = fn(d.text);
            ASSERT_EQ(withoutWhiteSpace(out), withoutWhiteSpace(d.text)) << name << " seed " << seed;
            const QString outLf = lf(out);
            for (const QString &literal : d.literals)
                ASSERT_TRUE(outLf.contains(literal)) << name << " seed " << seed << " lost " << literal.toStdString();
            ASSERT_EQ(fn(out), out) << name << " seed " << seed << " is not stable";
        }
    }
}

// Mutations of generated documents: whatever comes in, every formatter answers, and its own output
// comes through a second run unchanged.
TEST(FormatFuzz, MutatedDocumentsAreFormattedAndStable)
{
    static const char16_t noise[] = u"<>/!-\"'`{}();*\\\r\n \t$[]é😀";
    for (unsigned seed = 1; seed <= seedCount(); ++seed) {
        Generator gen(seed);
        QString text = gen.document().text;
        Rng &rng = gen.rng;
        for (int m = 1 + pick(rng, 8); m > 0 && !text.isEmpty(); --m) {
            const qsizetype at = pick(rng, int(text.size()));
            switch (pick(rng, 5)) {
            case 0: // flip to a character with meaning
                text[at] = QChar(noise[pick(rng, int(std::size(noise)) - 1)]);
                break;
            case 1: // cut a range
                text.remove(at, pick(rng, 40));
                break;
            case 2: // splice a piece of the document elsewhere
                text.insert(pick(rng, int(text.size())), text.mid(at, pick(rng, 60)));
                break;
            case 3: // truncate
                text.truncate(at);
                break;
            default: // a random code unit, a lone surrogate included
                text[at] = QChar(char16_t(pick(rng, 0x10000)));
                break;
            }
        }
        const std::pair<const char *, QString (*)(const QString &)> formatters[] = {
            {"TidyHTML", &TidyHTML},
            {"BeautifyEmbeddedCSS", &BeautifyEmbeddedCSS},
            {"BeautifyEmbeddedJavaScript", &BeautifyEmbeddedJavaScript},
            {"BeautifyCSS", &BeautifyCSS},
            {"BeautifyJavaScript", &BeautifyJavaScript},
            {"FormatAll", &FormatAll},
        };
        for (const auto &[name, fn] : formatters) {
            const QString out = fn(text);
            const QString again = fn(out);
            if (again != out) {
                qsizetype at = 0;
                while (at < out.size() && at < again.size() && out[at] == again[at])
                    ++at;
                ADD_FAILURE() << name << " is not stable, seed " << seed << ", first difference at " << at
                              << ":\n" << out.mid(at - 120, 240).toStdString() << "\n---\n"
                              << again.mid(at - 120, 240).toStdString();
                if (qEnvironmentVariableIsSet("FORMAT_FUZZ_DUMP")) {
                    QFile f(QStringLiteral("/tmp/fmt-fuzz-in.txt"));
                    f.open(QIODevice::WriteOnly);
                    f.write(text.toUtf8());
                }
                return;
            }
        }
    }
}

TEST(FormatFuzz, HostileInputsReturn)
{
    const qsizetype n = kLevels;
    const qsizetype bytes = kLineBytes;
    auto repeat = [](const QString &unit, qsizetype n) { return unit.repeated(n); };
    struct Input {
        const char *name;
        QString text;
    };
    const Input inputs[] = {
        {"nested elements on one line", repeat(QStringLiteral("<div>"), n)},
        {"nested elements, one a line",
         repeat(QStringLiteral("<div>\n"), n) + repeat(QStringLiteral("</div>\n"), n)},
        {"nested rules", QStringLiteral("<style>") + repeat(QStringLiteral("a{"), n) + QStringLiteral("</style>")},
        {"nested blocks and brackets",
         QStringLiteral("<script>") + repeat(QStringLiteral("{(["), n) + QStringLiteral("</script>")},
        {"nested templates", QStringLiteral("<script>x=") + repeat(QStringLiteral("`${"), n) + QStringLiteral("</script>")},
        {"a line of inline tags", repeat(QStringLiteral("<b>x</b>"), bytes / 8)},
        {"a line of statements", QStringLiteral("<script>") + repeat(QStringLiteral("a;"), bytes / 2) + QStringLiteral("</script>")},
        {"a line of declarations", QStringLiteral("<style>p{") + repeat(QStringLiteral("a:b;"), bytes / 4) + QStringLiteral("}</style>")},
        {"a long tag name and end tags", u'<' + QString(bytes / 2, u'a') + u'>' + repeat(QStringLiteral("</aa"), bytes / 8)},
        {"a line of split points", repeat(QStringLiteral("<i></i>"), bytes / 7)},
        {"unclosed comment", QStringLiteral("<p>\n<!--") + repeat(QStringLiteral("<div>\n"), 2 * n)},
        {"unclosed script string", QStringLiteral("<script>x = '") + repeat(QStringLiteral("a;{\n"), 2 * n)},
        {"unclosed style comment", QStringLiteral("<style>/*") + repeat(QStringLiteral("a{b;}\n"), 2 * n)},
        {"unclosed start tags", repeat(QStringLiteral("<script <style <pre <div "), 2 * n)},
        {"only line breaks", repeat(QStringLiteral("\r\n\r"), bytes / 3)},
    };
    for (const Input &in : inputs) {
        for (QString (*fn)(const QString &) :
             {&TidyHTML, &BeautifyEmbeddedCSS, &BeautifyEmbeddedJavaScript, &BeautifyCSS, &BeautifyJavaScript}) {
            const QString out = fn(in.text);
            EXPECT_FALSE(out.isEmpty()) << in.name;
        }
    }
}

} // namespace
