// The HTML5 conversion's pipeline and its own steps: the document type, the page's structure, the semantic
// hints and the clean-up.
#include "html/html5_conversion.h"

#include "html/html5_conversion_reading.h"
#include "html/html5_conversion_sheets.h"

#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "memory/buffer_pool.h"
#include "platform/errors.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace html5conv;
using namespace memory;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

ConversionStepProbe &stepProbe()
{
    static ConversionStepProbe probe;
    return probe;
}

// ---- document type ----

struct LegacyDoctype {
    QLatin1StringView publicId;
    QLatin1StringView message;
};

const LegacyDoctype kLegacyDoctypes[] = {
    {QLatin1StringView("-//W3C//DTD HTML 4.01//EN"), QLatin1StringView("Converted HTML 4.01 Strict DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD HTML 4.01 Transitional//EN"),
     QLatin1StringView("Converted HTML 4.01 Transitional DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD XHTML 1.0 Strict//EN"),
     QLatin1StringView("Converted XHTML 1.0 Strict DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD XHTML 1.0 Transitional//EN"),
     QLatin1StringView("Converted XHTML 1.0 Transitional DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD XHTML 1.1//EN"), QLatin1StringView("Converted XHTML 1.1 DOCTYPE to HTML5")},
};
constexpr int kLegacyCount = int(std::size(kLegacyDoctypes));

qsizetype skipSpaces(QStringView t, qsizetype i)
{
    while (i < t.size() && isHtmlSpace(t[i]))
        ++i;
    return i;
}

// The quoted public identifier of the declaration at i ("<!DOCTYPE", "html", "PUBLIC" and the identifier,
// separated by white space), if it has one.
std::optional<QStringView> publicIdAt(QStringView t, qsizetype i)
{
    qsizetype p = i + 9; // "<!DOCTYPE"
    qsizetype q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"html"))
        return std::nullopt;
    p = q + 4;
    q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"public"))
        return std::nullopt;
    p = skipSpaces(t, q + 6);
    if (p >= t.size() || (t[p] != u'"' && t[p] != u'\''))
        return std::nullopt;
    const qsizetype close = t.indexOf(t[p], p + 1);
    if (close < 0)
        return std::nullopt;
    return t.sliced(p + 1, close - p - 1);
}

// How the log names a document type by its public identifier: the name of its DTD ("HTML 4.0
// Transitional" of "-//W3C//DTD HTML 4.0 Transitional//EN"), else the identifier.
QString doctypeName(QStringView id)
{
    const qsizetype dtd = indexOfIgnoringCase(id, u"//DTD ");
    if (dtd >= 0) {
        const qsizetype end = id.indexOf(u"//", dtd + 6);
        const QStringView name = id.sliced(dtd + 6, (end < 0 ? id.size() : end) - dtd - 6).trimmed();
        if (!name.isEmpty())
            return name.toString();
    }
    return id.toString();
}

// The legacy type of the declaration at i ("<!DOCTYPE", "html", "PUBLIC" and the quoted public
// identifier, separated by white space), or -1.
int legacyDoctypeAt(QStringView t, qsizetype i)
{
    qsizetype p = i + 9; // "<!DOCTYPE"
    qsizetype q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"html"))
        return -1;
    p = q + 4;
    q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"public"))
        return -1;
    p = skipSpaces(t, q + 6);
    if (p >= t.size() || (t[p] != u'"' && t[p] != u'\''))
        return -1;
    const qsizetype close = t.indexOf(t[p], p + 1);
    if (close < 0)
        return -1;
    const QStringView id = t.sliced(p + 1, close - p - 1);
    for (int k = 0; k < kLegacyCount; ++k)
        if (equalsIgnoringCase(id, QString(kLegacyDoctypes[k].publicId)))
            return k;
    return -1;
}

// The rendering mode of a document type declaration [start, end): the quoted public identifier after
// "PUBLIC", and whether a system identifier follows it.
RenderingMode doctypeMode(QStringView d)
{
    qsizetype p = 9; // "<!DOCTYPE"
    p = skipSpaces(d, p);
    if (!textAt(d, p, u"html") || (p + 4 < d.size() && !isHtmlSpace(d[p + 4]) && d[p + 4] != u'>'))
        return RenderingMode::Quirks;
    p = skipSpaces(d, p + 4);
    if (!textAt(d, p, u"public"))
        return RenderingMode::NoQuirks; // "<!DOCTYPE html>", or one with a system identifier alone
    p = skipSpaces(d, p + 6);
    if (p >= d.size() || (d[p] != u'"' && d[p] != u'\''))
        return RenderingMode::NoQuirks;
    const qsizetype close = d.indexOf(d[p], p + 1);
    if (close < 0)
        return RenderingMode::Quirks;
    const QString id = d.sliced(p + 1, close - p - 1).toString().toLower();
    const qsizetype after = skipSpaces(d, close + 1);
    const bool systemId = after < d.size() && (d[after] == u'"' || d[after] == u'\'');
    const auto starts = [&](const char *prefix) { return id.startsWith(QLatin1String(prefix)); };
    if (starts("-//w3c//dtd xhtml 1.0 transitional//") || starts("-//w3c//dtd xhtml 1.0 frameset//"))
        return RenderingMode::LimitedQuirks;
    if (starts("-//w3c//dtd html 4.01 transitional//") || starts("-//w3c//dtd html 4.01 frameset//"))
        return systemId ? RenderingMode::LimitedQuirks : RenderingMode::Quirks;
    static const char *const kQuirksPrefixes[] = {"-//w3c//dtd html 4.0 transitional//",
                                                  "-//w3c//dtd html 4.0 frameset//",
                                                  "-//w3c//dtd html 3",
                                                  "-//w3c//dtd html experimental",
                                                  "-//w3o//dtd w3 html",
                                                  "-//ietf//dtd html",
                                                  "-//netscape comm. corp.//",
                                                  "-//microsoft//dtd internet explorer",
                                                  "-//sq//dtd html 2.0",
                                                  "-//spyglass//",
                                                  "-//o'reilly and associates//",
                                                  "-//softquad",
                                                  "-//webtechs//",
                                                  "-//advasoft ltd//",
                                                  "-//as//dtd html",
                                                  "-//metrius//",
                                                  "-//sun microsystems",
                                                  "+//silmaril//",
                                                  "-//w3c//dtd w3 html",
                                                  "-//w3c//dtd html 2.0"};
    for (const char *prefix : kQuirksPrefixes)
        if (starts(prefix))
            return RenderingMode::Quirks;
    if (id == u"html" || id == u"-/w3c/dtd html 4.0 transitional/en" || id == u"-//w3o//dtd w3 html strict 3.0//en//")
        return RenderingMode::Quirks;
    return RenderingMode::NoQuirks;
}

// ---- clean-up ----

// The first place at or after from where the clean-up may change something: two spaces.
qsizetype findCleanupMark(QStringView part, qsizetype from)
{
    const qsizetype n = part.size();
    const auto at = [&](qsizetype i) { return part[i] == u' ' && i + 1 < n && part[i + 1] == u' '; };
    [[maybe_unused]] const auto screen = [](const char16_t *data, qsizetype i) {
#if defined(__SSE2__)
        const __m128i b0 = bytesAt(data, i), b1 = bytesAt(data, i + 1);
        const __m128i spaces =
            _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b1, _mm_set1_epi8(' ')));
        return unsigned(_mm_movemask_epi8(spaces));
#else
        return 0xFFFFu;
#endif
    };
    return screenedSearch(part, from, n - 1, screen, at);
}

// Appends the tag [start, end) cleaned: a run of spaces between the attributes becomes one space. What stands
// inside a quoted value (values holds them, [start, end) each, in order) is copied as written, an empty one
// with its "=" and quotes too.
void appendCleanedTag(QString &out, QStringView t, qsizetype tagStart, qsizetype tagEnd,
                      const std::vector<std::pair<qsizetype, qsizetype>> &values)
{
    const auto appendMarkup = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (t[i] != u' ' || out.back() != u' ')
                out += t[i];
    };
    qsizetype done = tagStart;
    for (const auto &[start, end] : values) {
        appendMarkup(done, start);
        out += t.sliced(start, end - start);
        done = end;
    }
    appendMarkup(done, tagEnd);
}

} // namespace

RenderingMode renderingModeOf(QStringView text)
{
    // The first token other than white space and comments (an XML declaration reads as one) decides.
    HtmlTokenizer tokenizer(text);
    HtmlToken token;
    while (tokenizer.next(token)) {
        if (token.kind == HtmlToken::Kind::Comment)
            continue;
        if (token.kind == HtmlToken::Kind::Text
            && std::all_of(text.begin() + token.start, text.begin() + token.end, isHtmlSpace))
            continue;
        if (token.kind == HtmlToken::Kind::Doctype)
            return doctypeMode(text.sliced(token.start, token.end - token.start));
        break;
    }
    return RenderingMode::Quirks;
}

// ---- log ----

void setConversionStepProbe(ConversionStepProbe probe)
{
    stepProbe() = std::move(probe);
}

void probeConversionStep(const QString &step)
{
    if (stepProbe())
        stepProbe()(step);
}

// ---- pipeline ----

Html5Conversion ConvertToHTML5(const QString &text, QStringList &log, const QString &pageFolder)
{
    const BufferRun run;
    try {
        log.clear();
        probeConversionStep(QStringLiteral("ConvertDoctype"));
        const RenderingMode formerMode = renderingModeOf(text);
        QString t = ConvertDoctype(text, log);
        const RenderingMode mode = renderingModeOf(t);
        probeConversionStep(QStringLiteral("EnsureHTML5Structure"));
        advance(t, EnsureHTML5Structure(t, log));
        probeConversionStep(QStringLiteral("ConvertDeprecatedElements"));
        const QStringList linkedSheets = html5sheets::linkedStyleSheets(t, pageFolder);
        advance(t,
                ConvertDeprecatedElements(std::move(t), log, linkedSheets,
                                          mode == RenderingMode::NoQuirks ? formerMode : RenderingMode::NoQuirks));
        probeConversionStep(QStringLiteral("RemoveDeprecatedAttributes"));
        advance(t, RemoveDeprecatedAttributes(std::move(t), log, formerMode, mode, linkedSheets));
        probeConversionStep(QStringLiteral("AddSemanticSuggestions"));
        AddSemanticSuggestions(t, log);
        probeConversionStep(QStringLiteral("CleanupHTML5"));
        advance(t, CleanupHTML5(t, log));
        return {std::move(t), std::nullopt};
    } catch (...) {
        return {text, currentExceptionMessage()};
    }
}

namespace {

// Where the front of a page lies as its parser reads it: its first token other than white space and
// comments, and the XML declaration before it, if any. A document type after that token is read as none.
struct PageFront {
    qsizetype at = 0;            // the first such token, or the text's end
    qsizetype xmlStart = -1;     // "<?xml ...?>" before it
    qsizetype xmlEnd = -1;       // and past it, with the line end after it
    qsizetype firstDoctype = -1; // the first document type the tokenizer reads
    qsizetype firstDoctypeEnd = -1;
};

// Past the line end at i, if one stands there.
qsizetype pastLineEnd(QStringView t, qsizetype i)
{
    if (i < t.size() && t[i] == u'\r')
        ++i;
    if (i < t.size() && t[i] == u'\n')
        ++i;
    return i;
}

PageFront pageFront(QStringView t)
{
    PageFront front;
    front.at = t.size();
    bool atFront = true;
    HtmlTokenizer tokenizer(t);
    HtmlToken token;
    while (tokenizer.next(token)) {
        if (token.kind == HtmlToken::Kind::Doctype) {
            if (front.firstDoctype < 0) {
                front.firstDoctype = token.start;
                front.firstDoctypeEnd = token.end;
            }
            if (atFront) {
                front.at = token.start;
                atFront = false;
            }
            break;
        }
        if (!atFront)
            continue;
        if (token.kind == HtmlToken::Kind::Comment) {
            if (front.xmlStart < 0 && textAt(t, token.start, u"<?xml")
                && (token.start + 5 >= t.size() || isHtmlSpace(t[token.start + 5]) || t[token.start + 5] == u'?')) {
                front.xmlStart = token.start;
                front.xmlEnd = pastLineEnd(t, token.end);
            }
            continue;
        }
        if (token.kind == HtmlToken::Kind::Text
            && std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace))
            continue;
        front.at = token.start;
        atFront = false;
    }
    return front;
}

} // namespace

QString ConvertDoctype(const QString &text, QStringList &log)
{
    const QStringView t(text);
    const PageFront front = pageFront(t);
    bool converted[kLegacyCount] = {};
    bool declared = false;
    std::vector<TagTextEdit> edits;
    QStringList others; // the other legacy types converted, by name, in order
    // A document type after an element (a base element written first) leaves the page in quirks mode: the
    // HTML5 one goes in front, where the parser reads it, and the old one goes.
    const bool misplaced = front.firstDoctype > front.at;
    bool moved = false;
    for (qsizetype i = indexOfIgnoringCase(t, u"<!DOCTYPE"); i >= 0; i = indexOfIgnoringCase(t, u"<!DOCTYPE", i + 1)) {
        declared = true;
        if (misplaced && i == front.firstDoctype) {
            const qsizetype end = front.firstDoctypeEnd;
            // Its line goes with it when it stood alone there.
            const bool ownLine = (i == 0 || t[i - 1] == u'\n') && pastLineEnd(t, end) > end;
            edits.push_back({i, ownLine ? pastLineEnd(t, end) : end, QString()});
            moved = true;
        }
        const int k = legacyDoctypeAt(t, i);
        // Every other type with a public identifier is a legacy one too (HTML 4.0, 3.2, 2.0, the framesets,
        // the browsers' own): the page is drawn by HTML5's rules once it declares HTML5.
        const std::optional<QStringView> id = k < 0 ? publicIdAt(t, i) : std::nullopt;
        if (k < 0 && !id)
            continue;
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        if (!(misplaced && i == front.firstDoctype))
            edits.push_back({i, gt + 1, QStringLiteral("<!DOCTYPE html>")});
        if (k >= 0)
            converted[k] = true;
        else if (const QString name = doctypeName(*id); !others.contains(name))
            others << name;
        i = gt;
    }
    for (int k = 0; k < kLegacyCount; ++k)
        if (converted[k])
            LogConversion(log, QStringLiteral("success"), kLegacyDoctypes[k].message);
    for (const QString &name : others)
        LogConversion(log, QStringLiteral("success"), QStringLiteral("Converted %1 DOCTYPE to HTML5").arg(name));
    const QString eol = lineEndOf(t);
    // The XML declaration before the front draws nothing in HTML and is no part of HTML5's syntax.
    const bool xml = front.xmlStart >= 0;
    if (xml) {
        edits.push_back({front.xmlStart, front.xmlEnd, QString()});
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Removed the XML declaration before the DOCTYPE (")
                          + t.sliced(front.xmlStart, front.xmlEnd - front.xmlStart).trimmed().toString()
                          + QStringLiteral(")"));
    }
    if (moved) {
        edits.push_back({front.at, front.at, QStringLiteral("<!DOCTYPE html>") + eol});
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Moved the DOCTYPE before the page's first element, where the parser reads it"));
    } else if (!declared) {
        LogConversion(log, QStringLiteral("success"), QStringLiteral("Added HTML5 DOCTYPE declaration"));
        edits.push_back({xml ? front.xmlEnd : 0, xml ? front.xmlEnd : 0, QStringLiteral("<!DOCTYPE html>") + eol});
    }
    if (edits.empty())
        return text;
    QString out = takeBuffer(text.size() + 32);
    appendEdited(out, t, edits);
    return out;
}

QString EnsureHTML5Structure(const QString &text, QStringList &log)
{
    // Every change is an insertion, or a head start tag written in lower case, at places found in the
    // text as given; the text is then built once.
    const QStringView t(text);
    std::vector<TagTextEdit> edits;
    const auto success = [&](const char *message) {
        LogConversion(log, QStringLiteral("success"), QLatin1String(message));
    };

    // The language of the first html start tag.
    const qsizetype html = findStartTag(t, u"html");
    if (html >= 0) {
        const qsizetype gt = t.indexOf(u'>', html);
        if (gt >= 0 && indexOfIgnoringCase(t.sliced(html, gt + 1 - html), u"lang") < 0) {
            edits.push_back({html + 5, html + 5, QStringLiteral(" lang=\"en\"")});
            success("Added lang attribute to html element");
        }
    }

    // The charset and viewport lines go after the head's start tag, only where no meta element declares
    // them; a page without a head gets one.
    const HeadScan head = scanHead(t);
    const QString eol = lineEndOf(t);
    QString lines;
    if (!head.declaresCharset)
        lines += eol + QStringLiteral("    <meta charset=\"UTF-8\">");
    if (!head.declaresViewport)
        lines += eol + QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
    if (!lines.isEmpty()) {
        if (head.headStart >= 0) {
            edits.push_back({head.headEnd, head.headEnd, lines});
        } else {
            const QString made = QStringLiteral("<head>") + lines + eol + QStringLiteral("</head>");
            if (head.htmlEnd >= 0)
                edits.push_back({head.htmlEnd, head.htmlEnd, eol + made});
            else if (head.doctypeEnd >= 0)
                edits.push_back({head.doctypeEnd, head.doctypeEnd, eol + made});
            else
                edits.push_back({0, 0, made + eol});
            success("Added head element");
        }
        if (!head.declaresCharset)
            success("Added UTF-8 charset declaration");
        if (!head.declaresViewport)
            success("Added responsive viewport meta tag");
    }

    if (edits.empty())
        return text;
    QString out = takeBuffer(text.size() + 160 * qsizetype(edits.size()));
    appendEdited(out, t, edits);
    return out;
}

void AddSemanticSuggestions(const QString &text, QStringList &log)
{
    // Only the page's div elements are asked about, by their id and each word of their class.
    enum Hint { Header, Footer, Nav, Sidebar, Article, HintCount };
    bool found[HintCount] = {};
    const QStringView t(text);
    PageTokens tokens(t);
    HtmlToken token;
    std::vector<HtmlAttribute> attributes;
    while (tokens.next(token)) {
        if (token.kind != HtmlToken::Kind::StartTag || tokens.inForeignContent()
            || !equalsIgnoringCase(tokens.name(token), u"div"))
            continue;
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        attributesOf(tag, PageTokens::nameLength(token), attributes);
        const auto ask = [&](QStringView word) {
            found[Header] = found[Header] || equalsIgnoringCase(word, u"header");
            found[Footer] = found[Footer] || equalsIgnoringCase(word, u"footer");
            found[Nav] = found[Nav] || textAt(word, 0, u"nav");
            found[Sidebar] = found[Sidebar] || indexOfIgnoringCase(word, u"sidebar") >= 0;
            found[Article] = found[Article] || textAt(word, 0, u"article");
        };
        if (const HtmlAttribute *id = findIn(tag, attributes, u"id"))
            ask(trimmedHtml(tag.sliced(id->valueStart, id->valueEnd - id->valueStart)));
        if (const HtmlAttribute *c = findIn(tag, attributes, u"class")) {
            const QStringView value = tag.sliced(c->valueStart, c->valueEnd - c->valueStart);
            qsizetype i = 0;
            while (i < value.size()) {
                while (i < value.size() && isHtmlSpace(value[i]))
                    ++i;
                const qsizetype start = i;
                while (i < value.size() && !isHtmlSpace(value[i]))
                    ++i;
                if (i > start)
                    ask(value.sliced(start, i - start));
            }
        }
    }
    const auto info = [&](const char *message) { LogConversion(log, QStringLiteral("info"), QLatin1String(message)); };
    if (found[Header])
        info("Consider replacing header div with <header> element");
    if (found[Footer])
        info("Consider replacing footer div with <footer> element");
    if (found[Nav])
        info("Consider replacing navigation div with <nav> element");
    if (found[Sidebar])
        info("Consider using <aside> for sidebar content");
    if (found[Article])
        info("Consider using <article> for article content");
}

QString CleanupHTML5(const QString &text, QStringList &log)
{
    // Only tags are cleaned: text, comments, raw text (scripts, styles, text areas, titles) and attribute
    // values stay as written. A tag is rewritten only when it holds a mark; the next mark in the text is
    // looked for ahead of the tags, each stretch searched once.
    // Tags are read as the page's parser reads them (markup::HtmlTokenizer): inside svg and math a script
    // or style holds markup, so "<!</script>" there is a comment, not an end tag.
    const QStringView t(text);
    QString out;
    qsizetype copied = 0;
    qsizetype mark = findCleanupMark(t, 0);
    HtmlTokenizer tokenizer(t);
    HtmlToken token;
    std::vector<std::pair<qsizetype, qsizetype>> values;
    while (mark >= 0 && tokenizer.next(token)) {
        if (!token.isTag())
            continue;
        if (mark < token.start && (mark = findCleanupMark(t, token.start)) < 0)
            break;
        if (mark >= token.end)
            continue;
        values.clear();
        for (const HtmlAttribute &a : tagAttributes(t, token)) {
            const bool quoted = a.hasValue && a.valueStart > token.start && a.end > a.valueEnd
                && (t[a.valueStart - 1] == u'"' || t[a.valueStart - 1] == u'\'');
            if (quoted)
                values.push_back({a.valueStart, a.valueEnd});
        }
        if (copied == 0)
            out = takeBuffer(text.size());
        out += t.sliced(copied, token.start - copied);
        appendCleanedTag(out, t, token.start, token.end, values);
        copied = token.end;
    }
    LogConversion(log, QStringLiteral("success"), QStringLiteral("Cleaned up HTML structure"));
    if (copied == 0)
        return text;
    out += t.sliced(copied);
    if (out != text)
        return out;
    giveBuffer(std::move(out));
    return text;
}

qsizetype CountOccurrences(QStringView text, QStringView search)
{
    if (search.isEmpty())
        return 0;
    qsizetype count = 0;
    for (qsizetype p = indexOfIgnoringCase(text, search); p >= 0;
         p = indexOfIgnoringCase(text, search, p + search.size()))
        ++count;
    return count;
}

QString html5StructureStatus(const QString &text)
{
    bool doctype = false, html = false, head = false, body = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString l = line.trimmed().toString().toLower();
        doctype = doctype || l.contains(QLatin1String("<!doctype html"));
        html = html || l.contains(QLatin1String("<html"));
        head = head || l.contains(QLatin1String("<head"));
        body = body || l.contains(QLatin1String("<body"));
    }
    QStringList missing;
    if (!doctype)
        missing << QStringLiteral("Missing HTML5 DOCTYPE declaration");
    if (!html)
        missing << QStringLiteral("Missing <html> element");
    if (!head)
        missing << QStringLiteral("Missing <head> element");
    if (!body)
        missing << QStringLiteral("Missing <body> element");
    if (missing.isEmpty())
        return QStringLiteral("HTML5 document structure is valid");
    return QStringLiteral("HTML5 Validation: ") + missing.join(QStringLiteral("; "));
}
