// Randomised and hostile input for every formatter (fixed seeds, so every run tests the same documents):
// - generated documents with literals in known places: formatting changes only white space, keeps every
//   literal and raw content exactly, indents no line by more than 40 columns beyond the beautifiers' own 8
//   (also under hundreds of unclosed elements, rules and blocks), and a second run changes nothing;
// - the same documents mutated (bytes flipped, cut, spliced, truncated): every formatter returns, and
//   formatting its own output changes nothing;
// - the mutated documents with foreign content and odd attributes spliced in: the HTML5 clean-up changes
//   only how tags are written (as the parser reads them) and cleaning again changes nothing; removing
//   attributes from their tags leaves the others as they read, joins none and doubles no white space;
// - 100 000 nesting levels, a single line of megabytes, unclosed comments, strings and tags: every
//   formatter returns, with an output of bounded size.
// CI runs a few hundred seeds and 512 KB inputs in seconds; the same file built as bench/format_fuzz_long
// (FORMAT_FUZZ_LONG) runs 20 000 seeds and 10 MB inputs by hand. FORMAT_FUZZ_SEEDS sets the number of
// seeds, FORMAT_FUZZ_FIRST_SEED the first (1).
#include "html/html5_conversion.h"
#include "markup/html_tokens.h"
#include "markup/tag_attributes.h"
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/html_scan.h"
#include "source/format/js_beautifier.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Rng = std::mt19937;

int pick(Rng &rng, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

template <size_t N> const char *pickOf(Rng &rng, const char *const (&items)[N])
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
            d.text += ws()
                + QString::fromUtf8(
                          pickOf(rng,
                                 {"text é€😀", "a <b>b</b> c", "<br>", "<img src=x>", "<!-- note <p> -->", "<p></p>",
                                  "<hr/>", "x &amp; y", "<!-- closed --!>", "<!-->", "a<b><i>b</i></b>c"}));
            break;
        case 1: script(d); break;
        case 2: {
            const QString content = QStringLiteral("  P") + id() + QStringLiteral("  \n\n\n\n  <b>x</b></i>  \t");
            const char *tag = pickOf(rng, {"pre", "textarea", "PRE"});
            d.text +=
                ws() + u'<' + QLatin1String(tag) + u'>' + content + QStringLiteral("</") + QLatin1String(tag) + u'>';
            d.literals.append(content);
            break;
        }
        case 3: style(d); break;
        case 4:
            d.text += ws() + QStringLiteral("<p>") + ws() + QStringLiteral("line") + ws() + QStringLiteral("</p>");
            break;
        case 5:
            if (pick(rng, 3) == 0) {
                unbalanced(d);
                break;
            }
            [[fallthrough]];
        default: {
            const char *tag = pickOf(rng, {"div", "section", "ul", "li", "span", "table", "td", "DIV"});
            // Quoted values hold markup and line breaks: they stay exactly as written.
            const QString value = QStringLiteral("V") + id()
                + QLatin1String(pickOf(rng, {"<!-- <pre> ></b>", "a\n    b  \n\n\n\nc", "<script>"}));
            const QString attribute = QLatin1String(pickOf(rng, {"", " class=\"a\"", "\nid=x"}))
                + (pick(rng, 3) ? QString() : QStringLiteral(" title='") + value + u'\'');
            if (attribute.contains(value))
                d.literals.append(value);
            d.text += ws() + u'<' + QLatin1String(tag) + attribute + u'>';
            for (int i = pick(rng, 4); i > 0; --i)
                block(d, depth + 1);
            d.text += ws() + QStringLiteral("</") + QLatin1String(tag) + u'>';
            break;
        }
        }
    }

    // Openers that never close: elements, rules or blocks, hundreds deep.
    void unbalanced(Doc &d)
    {
        const int n = 20 + pick(rng, 400);
        switch (pick(rng, 3)) {
        case 0: d.text += QStringLiteral("<div>\n").repeated(n); break;
        case 1:
            d.text += QStringLiteral("<style>") + QStringLiteral("p{").repeated(n) + QStringLiteral("</style>");
            break;
        default:
            d.text += QStringLiteral("<script>") + QStringLiteral("if(a){").repeated(n) + QStringLiteral("</script>");
            break;
        }
    }

    void style(Doc &d)
    {
        QString css;
        for (int i = 1 + pick(rng, 4); i > 0; --i) {
            css += ws() + QLatin1String(pickOf(rng, {"p", "a:hover", "@media print", ".x > .y", "h1,h2"})) + ws() + u'{'
                + ws();
            for (int j = pick(rng, 4); j > 0; --j) {
                QString literal;
                switch (pick(rng, 4)) {
                case 0: literal = QStringLiteral("\"S") + id() + QStringLiteral(";  {x}  \\\"\""); break;
                case 1: literal = QStringLiteral("url(data:image/png;base64,U") + id() + QStringLiteral("{}==)"); break;
                case 2: literal = QStringLiteral("/* K") + id() + QStringLiteral(" ;\n  { } */"); break;
                default: literal = QStringLiteral("'Q") + id() + QStringLiteral("; }'"); break;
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
            switch (pick(rng, 7)) {
            case 0: literal = QStringLiteral("\"L") + id() + QStringLiteral(";{ }  if(x) \\\" '\""); break;
            case 1: literal = QStringLiteral("`T") + id() + QStringLiteral(";{\n   } ${a ? `{;}` : '}'} \\``"); break;
            case 2: literal = QStringLiteral("/R") + id() + QStringLiteral(";{[/}]\\//gi"); break;
            case 3: literal = QStringLiteral("/* C") + id() + QStringLiteral("; {\n    } */"); break;
            case 4: literal = QStringLiteral("'Q") + id() + QStringLiteral(";{ \\' }'"); break;
            case 6: // a regular expression after a division (after "++", or a function expression's "}")
                literal = QStringLiteral("/E") + id() + QStringLiteral(";{[/}]/");
                break;
            default: literal = QStringLiteral("// D") + id() + QStringLiteral("; { if("); break;
            }
            d.literals.append(literal);
            const char *target = literal.startsWith(QStringLiteral("/E"))
                ? pickOf(rng, {"h = n++ / 2, r", "f = function () {} / 1, r", "o = {a: 1} / 2, r"})
                : pickOf(rng, {"var x", "x", "if(a){y", "for(;;){z", "f(function(){w"});
            js += ws() + QLatin1String(target) + QStringLiteral(" = ") + literal
                + (literal.startsWith(QStringLiteral("//")) ? u'\n' : u';');
            js += ws() + QLatin1String(pickOf(rng, {"", "}", "}else{q();}", "case 1:", "default:"}));
        }
        const char *tag = javascript ? pickOf(rng, {"<script>", "<SCRIPT type=\"module\">", "<script type=''>"})
                                     : pickOf(rng, {"<script type=\"text/template\">", "<script type=importmap>"});
        if (pick(rng, 6) == 0) {
            // The escaped states: after "<!--", a "<script>" makes the next "</script>" part of the script.
            const QString write = QStringLiteral("\"<script>W") + id() + QStringLiteral("()</script>\"");
            js = QStringLiteral("<!--\ndocument.write(") + write + QStringLiteral(");") + js + QStringLiteral("\n-->");
            d.literals.append(write);
        }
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

#ifdef FORMAT_FUZZ_LONG
constexpr unsigned defaultSeeds = 20000;
constexpr qsizetype hostileSize = 10 * 1024 * 1024;
#else
constexpr unsigned defaultSeeds = 300;
constexpr qsizetype hostileSize = 512 * 1024;
#endif

// The number of seeds of each randomised test.
unsigned seedCount()
{
    const int n = qEnvironmentVariableIntValue("FORMAT_FUZZ_SEEDS");
    return n > 0 ? unsigned(n) : defaultSeeds;
}

// The first seed (1 unless FORMAT_FUZZ_FIRST_SEED says another: a failure's seed, or the next range).
unsigned firstSeed()
{
    const int n = qEnvironmentVariableIntValue("FORMAT_FUZZ_FIRST_SEED");
    return n > 0 ? unsigned(n) : 1;
}

// Whether seed is one of the seeds to run, counting from firstSeed().
bool seedToRun(unsigned seed)
{
    return seed - firstSeed() < seedCount();
}

// The widest leading white space of the text's lines.
qsizetype widestIndent(const QString &text)
{
    qsizetype widest = 0, column = 0;
    bool leading = true;
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r') {
            column = 0;
            leading = true;
        } else if (leading && (c == u' ' || c == u'\t')) {
            widest = std::max(widest, ++column);
        } else {
            leading = false;
        }
    }
    return widest;
}

TEST(FormatFuzz, GeneratedDocumentsKeepTheirLiteralsAndAreStable)
{
    for (unsigned seed = firstSeed(); seedToRun(seed); ++seed) {
        Generator gen(seed);
        const Doc d = gen.document();
        const std::pair<const char *, QString (*)(const QString &)> formatters[] = {
            {"TidyHTML", &TidyHTML},
            {"BeautifyEmbeddedCSS", &BeautifyEmbeddedCSS},
            {"BeautifyEmbeddedJavaScript", &BeautifyEmbeddedJavaScript},
            {"formatAll", &formatAll},
        };
        for (const auto &[name, fn] : formatters) {
            const QString out = fn(d.text);
            ASSERT_EQ(withoutWhiteSpace(out), withoutWhiteSpace(d.text)) << name << " seed " << seed;
            const QString outLf = lf(out);
            for (const QString &literal : d.literals)
                ASSERT_TRUE(outLf.contains(literal)) << name << " seed " << seed << " lost " << literal.toStdString();
            ASSERT_EQ(fn(out), out) << name << " seed " << seed << " is not stable";
            // Unclosed openers indent no line by more than 40 columns (the beautifiers start at 8), which
            // bounds the output: a "p{" becomes a line of at most 52 characters.
            ASSERT_LE(widestIndent(out), std::max<qsizetype>(48, widestIndent(d.text))) << name << " seed " << seed;
            ASSERT_LE(out.size(), 30 * d.text.size() + 4096) << name << " seed " << seed;
        }
    }
}

// A generated document, mutated (bytes flipped, cut, spliced, truncated); rng goes on from the generator's.
QString mutatedDocument(Generator &gen)
{
    static const char16_t noise[] = u"<>/!-\"'`{}();*\\\r\n \t$[]é😀";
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
    return text;
}

// Mutations of generated documents: whatever comes in, every formatter answers, and its own output
// comes through a second run unchanged.
TEST(FormatFuzz, MutatedDocumentsAreFormattedAndStable)
{
    for (unsigned seed = firstSeed(); seedToRun(seed); ++seed) {
        Generator gen(seed);
        const QString text = mutatedDocument(gen);
        const std::pair<const char *, QString (*)(const QString &)> formatters[] = {
            {"TidyHTML", &TidyHTML},
            {"BeautifyEmbeddedCSS", &BeautifyEmbeddedCSS},
            {"BeautifyEmbeddedJavaScript", &BeautifyEmbeddedJavaScript},
            {"BeautifyCSS", &BeautifyCSS},
            {"BeautifyJavaScript", &BeautifyJavaScript},
            {"formatAll", &formatAll},
        };
        for (const auto &[name, fn] : formatters) {
            const QString out = fn(text);
            const QString again = fn(out);
            if (again != out) {
                qsizetype at = 0;
                while (at < out.size() && at < again.size() && out[at] == again[at])
                    ++at;
                ADD_FAILURE() << name << " is not stable, seed " << seed << ", first difference at " << at << ":\n"
                              << out.mid(at - 120, 240).toStdString() << "\n---\n"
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

// Pieces that the attribute and clean-up tests splice into mutated documents: foreign content, whose
// script and style hold markup, end tags and comments a raw text reader would take apart, and attributes
// written as the clean-up and the removal must read them.
const char *const kMarkupPieces[] = {"<svg>",
                                     "</svg>",
                                     "<math>",
                                     "<foreignObject>",
                                     "<script>",
                                     "</script  >",
                                     "<style>",
                                     "<!</script  >",
                                     "<!",
                                     "</",
                                     "<a  b=\"\"  c>",
                                     "<p x=\"\"=8>",
                                     "<i ;\n!x=y\n=8>",
                                     "<b a=\"\"c>",
                                     "<q a=\"\" =1>",
                                     "<u  />",
                                     "=\"\"",
                                     "  ",
                                     " =",
                                     "<![CDATA[ <b  x=\"\"> ]]>",
                                     "<textarea>",
                                     "<title>",
                                     "</title  >",
                                     "-->",
                                     "<a title=\"t\"target=\"_blank\" href=\"y.html\">",
                                     "<a x y=\"\"z =1 w/>",
                                     "<img  a = b c='d'e=\"\"f>"};

// A mutated document with a few of those pieces spliced in.
QString markupDocument(unsigned seed)
{
    Generator gen(seed);
    QString text = mutatedDocument(gen);
    for (int i = 1 + pick(gen.rng, 12); i > 0; --i)
        text.insert(text.isEmpty() ? 0 : pick(gen.rng, int(text.size()) + 1),
                    QLatin1String(pickOf(gen.rng, kMarkupPieces)));
    return text;
}

// The attributes of a tag as the parser reads them: names and values.
QStringList attributeList(QStringView text, const markup::HtmlToken &tag)
{
    QStringList out;
    for (const markup::HtmlAttribute &a : markup::tagAttributes(text, tag))
        out << text.sliced(a.nameStart, a.nameEnd - a.nameStart).toString() + u'='
                + text.sliced(a.valueStart, a.valueEnd - a.valueStart).toString();
    return out;
}

// The HTML5 clean-up works only inside tags, as the parser reads them (inside svg and math too): the
// document reads as the same tokens, text, comments and raw text exactly as written, each tag with the
// same attributes and values; and cleaning its own output changes nothing.
TEST(FormatFuzz, CleanUpChangesOnlyHowTagsAreWritten)
{
    for (unsigned seed = firstSeed(); seedToRun(seed); ++seed) {
        const QString text = markupDocument(seed);
        QStringList log;
        const QString out = CleanupHTML5(text, log);
        ASSERT_EQ(CleanupHTML5(out, log), out) << "seed " << seed;
        const std::vector<markup::HtmlToken> before = markup::tokenizeHtml(text), after = markup::tokenizeHtml(out);
        ASSERT_EQ(before.size(), after.size()) << "seed " << seed;
        for (size_t i = 0; i < before.size(); ++i) {
            const markup::HtmlToken &a = before[i], &b = after[i];
            ASSERT_EQ(a.kind, b.kind) << "seed " << seed << " token " << i;
            const QStringView at = QStringView(text).sliced(a.start, a.end - a.start);
            const QStringView bt = QStringView(out).sliced(b.start, b.end - b.start);
            if (!a.isTag()) {
                ASSERT_EQ(at, bt) << "seed " << seed << " token " << i;
                continue;
            }
            ASSERT_EQ(markup::tagName(text, a), markup::tagName(out, b)) << "seed " << seed;
            ASSERT_EQ(attributeList(text, a), attributeList(out, b))
                << "seed " << seed << ": " << at.toString().toStdString() << " -> " << bt.toString().toStdString();
            ASSERT_FALSE(bt.contains(QStringLiteral("  ")) && !at.contains(QStringLiteral("  ")));
        }
    }
}

// Removing attributes from the tags of mutated documents, one to three at a time: the others read as they
// were written, the tag still ends where it ended, and no white space is doubled.
TEST(FormatFuzz, AttributeRemovalKeepsTheOtherAttributes)
{
    const auto doubledSpaces = [](QStringView t) {
        int n = 0;
        for (qsizetype i = 1; i < t.size(); ++i)
            n += markup::isHtmlSpace(t[i]) && markup::isHtmlSpace(t[i - 1]);
        return n;
    };
    const auto read = [](QStringView tag) {
        QStringList out;
        for (const markup::NamedTagAttribute &a : markup::startTagAttributes(tag))
            out << a.name + (a.attribute.hasValue ? QStringLiteral("=") + a.attribute.value : QString());
        return out;
    };
    for (unsigned seed = firstSeed(); seedToRun(seed); ++seed) {
        const QString text = markupDocument(seed);
        Rng rng(seed);
        for (const markup::HtmlToken &t : markup::tokenizeHtml(text)) {
            if (t.kind != markup::HtmlToken::Kind::StartTag)
                continue;
            const QString tag = text.mid(t.start, t.end - t.start);
            if (markup::startTagEnd(tag) != tag.size() - 1)
                continue; // the program's attribute reader ends it elsewhere (a quote the tag does not close)
            const QList<markup::NamedTagAttribute> attributes = markup::startTagAttributes(tag);
            if (attributes.isEmpty())
                continue;
            QStringList kept = read(tag);
            std::vector<markup::TagAttribute> removed;
            for (int k = 1 + pick(rng, 3); k > 0 && !kept.isEmpty(); --k) {
                const int i = pick(rng, int(attributes.size()));
                if (std::any_of(removed.begin(), removed.end(), [&](const markup::TagAttribute &r) {
                        return r.start == attributes[i].attribute.start;
                    }))
                    continue;
                removed.push_back(attributes[i].attribute);
            }
            std::sort(removed.begin(), removed.end(),
                      [](const markup::TagAttribute &x, const markup::TagAttribute &y) { return x.start > y.start; });
            for (const markup::TagAttribute &r : removed)
                for (qsizetype i = 0; i < attributes.size(); ++i)
                    if (attributes[i].attribute.start == r.start)
                        kept.removeAt(i);
            QString after = tag;
            const std::vector<markup::TagTextEdit> edits = markup::attributeRemovals(tag, removed);
            for (auto e = edits.rbegin(); e != edits.rend(); ++e)
                after.replace(e->from, e->to - e->from, e->replacement);
            ASSERT_EQ(read(after), kept) << "seed " << seed << ": " << tag.toStdString() << " -> "
                                         << after.toStdString();
            ASSERT_EQ(markup::startTagEnd(after), after.size() - 1) << "seed " << seed << ": " << after.toStdString();
            ASSERT_LE(doubledSpaces(after), doubledSpaces(tag))
                << "seed " << seed << ": " << tag.toStdString() << " -> " << after.toStdString();
        }
    }
}

// Unclosed braces on one line (64 KB of them once froze the window for seconds and came out as 27 MB):
// the output stays within a few times the input, and a second run changes nothing.
TEST(FormatFuzz, UnclosedBracesDoNotMultiplyTheOutput)
{
    const qsizetype size = 64 * 1024;
    const std::pair<const char *, QString> inputs[] = {
        {"style {", QStringLiteral("<style>") + QStringLiteral("{").repeated(size) + QStringLiteral("</style>")},
        {"style p{", QStringLiteral("<style>") + QStringLiteral("p{").repeated(size / 2) + QStringLiteral("</style>")},
        {"script {", QStringLiteral("<script>") + QStringLiteral("{").repeated(size) + QStringLiteral("</script>")},
        {"script if(a){",
         QStringLiteral("<script>") + QStringLiteral("if(a){").repeated(size / 6) + QStringLiteral("</script>")},
    };
    for (const auto &[name, text] : inputs) {
        for (QString (*fn)(const QString &) : {&BeautifyEmbeddedCSS, &BeautifyEmbeddedJavaScript, &formatAll}) {
            const QString out = fn(text);
            EXPECT_LE(out.size(), 3 * text.size()) << name;
            EXPECT_LE(widestIndent(out), 48) << name;
            EXPECT_EQ(fn(out), out) << name;
        }
    }
}

TEST(FormatFuzz, HostileInputsReturn)
{
    const qsizetype size = hostileSize;
    auto repeat = [](const QString &unit, qsizetype n) { return unit.repeated(n); };
    struct Input {
        const char *name;
        QString text;
    };
    const Input inputs[] = {
        {"100000 nested elements on one line", repeat(QStringLiteral("<div>"), 100000)},
        {"100000 nested elements, one a line",
         repeat(QStringLiteral("<div>\n"), 100000) + repeat(QStringLiteral("</div>\n"), 100000)},
        {"100000 nested rules",
         QStringLiteral("<style>") + repeat(QStringLiteral("a{"), 100000) + QStringLiteral("</style>")},
        {"100000 nested blocks and brackets",
         QStringLiteral("<script>") + repeat(QStringLiteral("{(["), 100000) + QStringLiteral("</script>")},
        {"100000 nested templates",
         QStringLiteral("<script>x=") + repeat(QStringLiteral("`${"), 100000) + QStringLiteral("</script>")},
        {"a line of inline tags", repeat(QStringLiteral("<b>x</b>"), size / 8)},
        {"a line of statements",
         QStringLiteral("<script>") + repeat(QStringLiteral("a;"), size / 2) + QStringLiteral("</script>")},
        {"a line of declarations",
         QStringLiteral("<style>p{") + repeat(QStringLiteral("a:b;"), size / 4) + QStringLiteral("}</style>")},
        {"a long tag name and end tags",
         u'<' + QString(size / 2, u'a') + u'>' + repeat(QStringLiteral("</aa"), size / 8)},
        {"a line of split points", repeat(QStringLiteral("<i></i>"), size / 7)},
        {"unclosed comment", QStringLiteral("<p>\n<!--") + repeat(QStringLiteral("<div>\n"), 200000)},
        {"unclosed script string", QStringLiteral("<script>x = '") + repeat(QStringLiteral("a;{\n"), 200000)},
        {"unclosed style comment", QStringLiteral("<style>/*") + repeat(QStringLiteral("a{b;}\n"), 200000)},
        {"unclosed start tags", repeat(QStringLiteral("<script <style <pre <div "), 200000)},
        {"only line breaks", repeat(QStringLiteral("\r\n\r"), 1000000)},
    };
    for (const Input &in : inputs) {
        for (QString (*fn)(const QString &) :
             {&TidyHTML, &BeautifyEmbeddedCSS, &BeautifyEmbeddedJavaScript, &BeautifyCSS, &BeautifyJavaScript}) {
            const QString out = fn(in.text);
            EXPECT_FALSE(out.isEmpty()) << in.name;
            EXPECT_LE(out.size(), 30 * in.text.size()) << in.name;
        }
    }
}

} // namespace
