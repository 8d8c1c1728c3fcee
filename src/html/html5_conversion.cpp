#include "html/html5_conversion.h"

#include "markup/markup_text.h"
#include "markup/tag_scan.h"
#include "platform/errors.h"
#include "source/format/html_scan.h"

#include <algorithm>
#include <vector>

using namespace markup;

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

// ---- document structure ----

// The start of a page as a browser reads it, up to the body: where its document type, html start tag and
// first head start tag end, and whether a meta element there declares the charset or the viewport. Text,
// comments, scripts and other raw text hold no tags, so a page that only mentions "charset" declares none.
struct HeadScan {
    qsizetype doctypeEnd = -1; // just past the document type
    qsizetype htmlEnd = -1;    // just past the first html start tag
    qsizetype headStart = -1;  // the first head start tag: its "<"
    qsizetype headEnd = -1;    // and just past its ">"
    bool declaresCharset = false;
    bool declaresViewport = false;
};

QStringView valueOf(QStringView tag, const std::optional<AttributeValue> &v)
{
    return v ? tag.sliced(v->valueStart, v->valueEnd - v->valueStart).trimmed() : QStringView();
}

HeadScan scanHead(QStringView t)
{
    HeadScan scan;
    HtmlScanner scanner(t);
    HtmlScanToken token;
    while (scanner.next(token)) {
        if (token.type == HtmlScanTokenType::Declaration) {
            if (scan.doctypeEnd < 0 && token.complete && textAt(t, token.start, u"<!doctype"))
                scan.doctypeEnd = token.end;
            continue;
        }
        if (token.type == HtmlScanTokenType::EndTag) {
            if (equalsIgnoringCase(scanner.name(token), u"head"))
                break;
            continue;
        }
        if (token.type != HtmlScanTokenType::StartTag)
            continue;
        if (!token.complete)
            break; // the rest of the text is this tag
        const QStringView name = scanner.name(token);
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        if (equalsIgnoringCase(name, u"body")) {
            break;
        } else if (equalsIgnoringCase(name, u"html")) {
            if (scan.htmlEnd < 0)
                scan.htmlEnd = token.end;
        } else if (equalsIgnoringCase(name, u"head")) {
            if (scan.headStart < 0) {
                scan.headStart = token.start;
                scan.headEnd = token.end;
            }
        } else if (equalsIgnoringCase(name, u"meta")) {
            const QStringView equiv = valueOf(tag, attributeIn(tag, u"http-equiv"));
            scan.declaresCharset = scan.declaresCharset || attributeIn(tag, u"charset")
                || (equalsIgnoringCase(equiv, u"content-type")
                    && indexOfIgnoringCase(valueOf(tag, attributeIn(tag, u"content")), u"charset") >= 0);
            scan.declaresViewport =
                scan.declaresViewport || equalsIgnoringCase(valueOf(tag, attributeIn(tag, u"name")), u"viewport");
        }
    }
    return scan;
}

// ---- elements ----

struct ElementRule {
    QStringView name;
    bool prefixTest; // runs on "<" + name alone; otherwise on "<" + name + ">" or " "
    QStringView newNameText;
    QStringView closing;
    QStringView message;
};

const ElementRule kElementRules[] = {
    {u"center", true, u"div style=\"text-align: center;\"", u"</div>", u"Converted <center> elements to styled <div>"},
    {u"font", true, u"span", u"</span>", u"Converted <font> elements to <span>"},
    {u"b", false, u"strong", u"</strong>", u"Converted <b> elements to <strong>"},
    {u"i", false, u"em", u"</em>", u"Converted <i> elements to <em>"},
    {u"u", false, u"span style=\"text-decoration: underline;\"", u"</span>",
     u"Converted <u> elements to styled <span>"},
    {u"strike", true, u"del", u"</del>", u"Converted <strike> elements to <del>"},
    {u"s", false, u"del", u"</del>", u"Converted <s> elements to <del>"},
    {u"tt", true, u"code", u"</code>", u"Converted <tt> elements to <code>"},
    {u"big", true, u"span style=\"font-size: larger;\"", u"</span>", u"Converted <big> elements to styled <span>"},
};

// The first letters of the rules' names.
QStringView ruleNameFirsts()
{
    static const QString firsts = [] {
        QString s;
        for (const ElementRule &rule : kElementRules)
            if (!s.contains(rule.name[0]))
                s += rule.name[0];
        return s;
    }();
    return firsts;
}

bool ruleApplies(QStringView t, const ElementRule &rule)
{
    const QString open = QLatin1Char('<') + rule.name.toString();
    if (rule.prefixTest)
        return indexOfIgnoringCase(t, open) >= 0;
    return indexOfIgnoringCase(t, open + QLatin1Char('>')) >= 0 || indexOfIgnoringCase(t, open + QLatin1Char(' ')) >= 0;
}

// The tag text [lt, gt] of an opening tag with attributes, with every "<" + name in it renamed and the end
// tag that may close it (its ">" is the tag's) rewritten.
void appendRenamedTag(QString &out, QStringView tag, QStringView name, QStringView newNameText, QStringView closing)
{
    const QString open = QLatin1Char('<') + name.toString();
    const QString end = QStringLiteral("</") + name.toString() + QLatin1Char('>');
    qsizetype tail = tag.size();
    bool endAtTail = false;
    if (tag.size() > end.size() && textAt(tag, tag.size() - end.size(), end)) {
        tail = tag.size() - end.size();
        endAtTail = true;
    }
    qsizetype from = 0;
    for (qsizetype i = indexOfIgnoringCase(tag.first(tail), open); i >= 0;
         i = indexOfIgnoringCase(tag.first(tail), open, from)) {
        out += tag.sliced(from, i - from);
        out += QLatin1Char('<');
        out += newNameText;
        from = i + open.size();
    }
    out += tag.sliced(from, tail - from);
    if (endAtTail)
        out += closing;
}

// One rule's rewrite of the three exact forms: "<name>", "</name>" and "<name " opening tags.
QString rewriteElement(const QString &text, const ElementRule &rule)
{
    const QStringView t(text);
    const QString open = QLatin1Char('<') + rule.name.toString() + QLatin1Char('>');
    const QString openWithAttributes = QLatin1Char('<') + rule.name.toString() + QLatin1Char(' ');
    const QString end = QStringLiteral("</") + rule.name.toString() + QLatin1Char('>');
    const QString newOpen = QLatin1Char('<') + rule.newNameText.toString() + QLatin1Char('>');

    QString out = takeBuffer(text.size() + text.size() / 16);
    qsizetype copied = 0;
    const QStringView first = rule.name.first(1);
    // Only where one of the three forms may begin: "<" or "</" and the name's first letter.
    for (qsizetype i = findTagOf(t, first, true); i >= 0; i = findTagOf(t, first, true, i)) {
        if (textAt(t, i, end)) {
            out += t.sliced(copied, i - copied);
            out += rule.closing;
            copied = i = i + end.size();
        } else if (textAt(t, i, open)) {
            out += t.sliced(copied, i - copied);
            out += newOpen;
            copied = i = i + open.size();
        } else if (textAt(t, i, openWithAttributes)) {
            const qsizetype gt = t.indexOf(u'>', i);
            if (gt < 0)
                break; // no tag can end after this one
            out += t.sliced(copied, i - copied);
            appendRenamedTag(out, t.sliced(i, gt + 1 - i), rule.name, rule.newNameText, rule.closing);
            copied = i = gt + 1;
        } else {
            ++i;
        }
    }
    if (copied == 0) {
        giveBuffer(std::move(out));
        return text;
    }
    out += t.sliced(copied);
    return out;
}

// ---- attributes ----

// The text being rewritten: the part already written (out) followed by the rest of the input from in.
// Positions count in that joined text.
class Rewrite {
public:
    explicit Rewrite(const QString &text) : m_text(text) {}

    qsizetype size() const { return m_out.size() + m_text.size() - m_in; }
    QChar at(qsizetype p) const { return p < m_out.size() ? m_out[p] : m_text[m_in + p - m_out.size()]; }
    // The text of [from, to); what lies before to is written out first.
    QStringView view(qsizetype from, qsizetype to)
    {
        ensureWritten(to);
        return QStringView(m_out).sliced(from, to - from);
    }
    // The first attribute name + "=" at or after from, as a whole name (white space before it).
    qsizetype findName(QStringView nameEq, qsizetype from) const
    {
        while (from < size()) {
            qsizetype p;
            if (from < m_out.size()) {
                p = indexOfIgnoringCase(m_out, nameEq, from);
                if (p < 0) {
                    from = m_out.size();
                    continue;
                }
            } else {
                const qsizetype q = indexOfIgnoringCase(m_text, nameEq, m_in + from - m_out.size());
                if (q < 0)
                    return -1;
                p = q - m_in + m_out.size();
            }
            if (p > 0 && isHtmlSpace(at(p - 1)))
                return p;
            from = p + 1;
        }
        return -1;
    }
    qsizetype indexOf(QChar c, qsizetype from) const
    {
        if (from < m_out.size()) {
            const qsizetype p = m_out.indexOf(c, from);
            if (p >= 0)
                return p;
            from = m_out.size();
        }
        const qsizetype q = m_text.indexOf(c, m_in + from - m_out.size());
        return q < 0 ? -1 : q - m_in + m_out.size();
    }
    // The "<" of the tag that holds position p, read as a browser reads a tag (a ">" inside a quoted
    // value does not end it); -1 when p lies in text, not in a tag.
    qsizetype tagStartBefore(qsizetype p) const
    {
        qsizetype lt = p;
        while (--lt >= 0 && at(lt) != u'<') {
        }
        if (lt < 0)
            return -1;
        QChar quote;
        for (qsizetype i = lt + 1; i < p; ++i) {
            const QChar c = at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return -1;
            }
        }
        return quote.isNull() ? lt : -1;
    }
    // Replaces [from, to) by replacement. Only the tag being rewritten lies before to and after what was
    // written, so the replacement stays at the end of the written part.
    void replace(qsizetype from, qsizetype to, QStringView replacement)
    {
        ensureWritten(to);
        // Cut and append: QString::replace with a longer text copies the whole string.
        const QString tail = m_out.sliced(to);
        m_out.truncate(from);
        m_out += replacement;
        m_out += tail;
        m_changed = true;
    }
    bool changed() const { return m_changed; }
    QString result()
    {
        if (!m_changed)
            return m_text;
        m_out += QStringView(m_text).sliced(m_in);
        return std::move(m_out);
    }

private:
    void ensureWritten(qsizetype to)
    {
        if (!m_changed && m_out.capacity() == 0)
            m_out = takeBuffer(m_text.size() + m_text.size() / 8);
        const qsizetype missing = to - m_out.size();
        if (missing > 0) {
            m_out += QStringView(m_text).sliced(m_in, missing);
            m_in += missing;
        }
    }

    const QString &m_text;
    QString m_out;
    qsizetype m_in = 0;
    bool m_changed = false;
};

// A declaration value written as a number alone (width 100) is in pixels, the unit a page in standards
// mode needs.
bool isBareNumber(QStringView v)
{
    bool digit = false;
    for (const QChar c : v) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digit = true;
        else if (c != u'.')
            return false;
    }
    return digit;
}

// Text for a double-quoted attribute value.
QString quotedValue(QStringView v)
{
    QString s = v.toString();
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

// The tag [lt, gt] with the attribute [q, attrEnd) moved into its style attribute as declaration.
QString tagWithDeclaration(QStringView tag, qsizetype q, qsizetype attrEnd, const QString &declaration)
{
    const QStringView head = tag.first(q);
    const QStringView tail = tag.sliced(attrEnd);
    QString out;
    out.reserve(tag.size() + declaration.size() + 16);
    const auto writeMerged = [&](QStringView part, const AttributeValue &style) {
        QString existing = part.sliced(style.valueStart, style.valueEnd - style.valueStart).toString();
        if (!existing.endsWith(QLatin1Char(';')))
            existing += QLatin1Char(';');
        out += part.first(style.valueStart - (style.end > style.valueEnd ? 1 : 0));
        out += QLatin1Char('"') + quotedValue(existing + QLatin1Char(' ') + declaration) + QLatin1Char('"');
        out += part.sliced(style.end);
    };
    if (const auto style = attributeIn(head, u"style")) {
        writeMerged(head, *style);
        out += tail;
    } else if (const auto styleAfter = attributeIn(tail, u"style")) {
        out += head;
        writeMerged(tail, *styleAfter);
    } else {
        out += head;
        out += QStringLiteral(" style=\"") + quotedValue(declaration) + QLatin1Char('"');
        out += tail;
    }
    return out;
}

// Whether the tag at lt is one whose width and height HTML5 made obsolete (tables and their parts, rules,
// preformatted text). Images, media, canvases, frames, embedded objects and inputs keep theirs: a canvas
// sized by CSS alone stretches its default bitmap. Any other element keeps them too.
template <typename Text> bool hasObsoleteSize(const Text &t, qsizetype lt)
{
    static constexpr QStringView names[] = {u"table", u"thead", u"tbody",    u"tfoot", u"tr", u"td",
                                            u"th",    u"col",   u"colgroup", u"hr",    u"pre"};
    QString name;
    for (qsizetype i = lt + 1; i < t.size() && name.size() <= 8; ++i) {
        const QChar c = t.at(i);
        if (isHtmlSpace(c) || c == u'/' || c == u'>')
            break;
        name += c;
    }
    return std::any_of(std::begin(names), std::end(names), [&](QStringView n) { return equalsIgnoringCase(name, n); });
}

struct AttributeRow {
    QStringView name;
    QStringView property; // empty: the attribute is removed
};

const AttributeRow kAttributeRows[] = {
    {u"bgcolor", u"background-color"},
    {u"text", u"color"},
    {u"align", u"text-align"},
    {u"valign", u"vertical-align"},
    {u"width", u"width"},
    {u"height", u"height"},
    {u"border", {}},
    {u"cellpadding", {}},
    {u"cellspacing", {}},
};

// ---- clean-up ----

// The first place at or after from where the clean-up may change something: two spaces, or "=" and two
// double quotes.
qsizetype findCleanupMark(QStringView part, qsizetype from)
{
    const qsizetype n = part.size();
    const auto at = [&](qsizetype i) {
        return (part[i] == u' ' && i + 1 < n && part[i + 1] == u' ')
            || (part[i] == u'=' && i + 2 < n && part[i + 1] == u'"' && part[i + 2] == u'"');
    };
    [[maybe_unused]] const auto screen = [](const char16_t *data, qsizetype i) {
#if defined(__SSE2__)
        const __m128i b0 = bytesAt(data, i), b1 = bytesAt(data, i + 1);
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i spaces =
            _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b1, _mm_set1_epi8(' ')));
        const __m128i empty =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('=')), _mm_cmpeq_epi8(b1, quote)),
                          _mm_cmpeq_epi8(bytesAt(data, i + 2), quote));
        return unsigned(_mm_movemask_epi8(_mm_or_si128(spaces, empty)));
#else
        return 0xFFFFu;
#endif
    };
    return screenedSearch(part, from, n - 1, screen, at);
}

// Appends the tag [token.start, token.end) cleaned: an attribute's empty double-quoted value ("=" right
// before it) leaves its bare name, and a run of spaces between the attributes becomes one space. What stands
// inside a quoted value (values holds them, [start, end) each, in order) is copied as written.
void appendCleanedTag(QString &out, QStringView t, const HtmlScanToken &token,
                      const std::vector<std::pair<qsizetype, qsizetype>> &values)
{
    const auto appendMarkup = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (t[i] != u' ' || out.back() != u' ')
                out += t[i];
    };
    qsizetype done = token.start;
    for (const auto &[start, end] : values) {
        if (end > token.end)
            break;
        const bool emptyDoubleQuoted = start == end && start >= token.start + 2 && t[start - 1] == u'"'
            && t[start - 2] == u'=' && end < token.end && t[end] == u'"';
        if (emptyDoubleQuoted) {
            appendMarkup(done, start - 2);
            done = end + 1;
        } else {
            appendMarkup(done, start);
            out += t.sliced(start, end - start);
            done = end;
        }
    }
    appendMarkup(done, token.end);
}

} // namespace

// ---- log ----

void LogConversion(QStringList &log, const QString &type, const QString &message)
{
    log.append(type + QStringLiteral(": ") + message);
}

QString conversionSummaryText(const QStringList &log)
{
    if (log.isEmpty())
        return QStringLiteral("HTML5 conversion completed with no changes needed.");
    QString text = QStringLiteral("HTML5 Conversion Summary:") + kCrLf + kCrLf;
    for (const QString &entry : log)
        text += QStringLiteral("\u2022 ") + entry + kCrLf;
    return text;
}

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

Html5Conversion ConvertToHTML5(const QString &text, QStringList &log)
{
    const BufferRun run;
    try {
        log.clear();
        probeConversionStep(QStringLiteral("ConvertDoctype"));
        QString t = ConvertDoctype(text, log);
        probeConversionStep(QStringLiteral("EnsureHTML5Structure"));
        advance(t, EnsureHTML5Structure(t, log));
        probeConversionStep(QStringLiteral("ConvertDeprecatedElements"));
        advance(t, ConvertDeprecatedElements(std::move(t), log));
        probeConversionStep(QStringLiteral("RemoveDeprecatedAttributes"));
        advance(t, RemoveDeprecatedAttributes(std::move(t), log));
        probeConversionStep(QStringLiteral("AddSemanticSuggestions"));
        AddSemanticSuggestions(t, log);
        probeConversionStep(QStringLiteral("CleanupHTML5"));
        advance(t, CleanupHTML5(t, log));
        return {std::move(t), std::nullopt};
    } catch (...) {
        return {text, currentExceptionMessage()};
    }
}

QString ConvertDoctype(const QString &text, QStringList &log)
{
    const QStringView t(text);
    bool converted[kLegacyCount] = {};
    bool declared = false;
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = indexOfIgnoringCase(t, u"<!DOCTYPE"); i >= 0; i = indexOfIgnoringCase(t, u"<!DOCTYPE", i + 1)) {
        declared = true;
        const int k = legacyDoctypeAt(t, i);
        if (k < 0)
            continue;
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        if (copied == 0)
            out = takeBuffer(text.size());
        out += t.sliced(copied, i - copied);
        out += u"<!DOCTYPE html>";
        copied = gt + 1;
        converted[k] = true;
        i = gt;
    }
    for (int k = 0; k < kLegacyCount; ++k)
        if (converted[k])
            LogConversion(log, QStringLiteral("success"), kLegacyDoctypes[k].message);
    if (copied > 0) {
        out += t.sliced(copied);
        return out;
    }
    if (declared)
        return text;
    LogConversion(log, QStringLiteral("success"), QStringLiteral("Added HTML5 DOCTYPE declaration"));
    out = takeBuffer(text.size() + 17);
    out += u"<!DOCTYPE html>";
    out += lineEndOf(t);
    out += text;
    return out;
}

QString EnsureHTML5Structure(const QString &text, QStringList &log)
{
    // Every change is an insertion, or a head start tag written in lower case, at places found in the
    // text as given; the text is then built once.
    const QStringView t(text);
    struct Edit {
        qsizetype from, to;
        QString text;
    };
    std::vector<Edit> edits;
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
            if (head.headEnd == head.headStart + 6) // "<HEAD>" is written in lower case
                edits.push_back({head.headStart, head.headEnd, QStringLiteral("<head>") + lines});
            else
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
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.from < b.from; });
    QString out = takeBuffer(text.size() + 160 * qsizetype(edits.size()));
    qsizetype copied = 0;
    for (const Edit &e : edits) {
        out += t.sliced(copied, e.from - copied);
        out += e.text;
        copied = e.to;
    }
    out += t.sliced(copied);
    return out;
}

QString ConvertDeprecatedElements(QString text, QStringList &log)
{
    // Which rules the text calls for, found in one pass. No rule writes markup that another rule looks
    // for, so a rule that does not apply to the text as given applies to none of the later texts either;
    // one that does is checked again once an earlier rule has rewritten the text.
    QString t = std::move(text);
    bool applies[std::size(kElementRules)] = {};
    const QStringView given(t);
    for (qsizetype i = findTagOf(given, ruleNameFirsts(), false); i >= 0;
         i = findTagOf(given, ruleNameFirsts(), false, i + 1)) {
        for (size_t r = 0; r < std::size(kElementRules); ++r) {
            const ElementRule &rule = kElementRules[r];
            if (applies[r] || !textAt(given, i + 1, rule.name))
                continue;
            const qsizetype after = i + 1 + rule.name.size();
            applies[r] = rule.prefixTest || (after < given.size() && (given[after] == u'>' || given[after] == u' '));
        }
    }
    bool rewritten = false;
    for (size_t r = 0; r < std::size(kElementRules); ++r) {
        const ElementRule &rule = kElementRules[r];
        if (!applies[r] || (rewritten && !ruleApplies(t, rule)))
            continue;
        advance(t, rewriteElement(t, rule));
        rewritten = true;
        LogConversion(log, QStringLiteral("success"), rule.message.toString());
    }
    return t;
}

QString ReplaceTagWithAttributes(const QString &text, QStringView oldName, QStringView newNameText)
{
    const QStringView t(text);
    const QString pattern = QLatin1Char('<') + oldName.toString() + QLatin1Char(' ');
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = indexOfIgnoringCase(t, pattern); i >= 0; i = indexOfIgnoringCase(t, pattern, copied)) {
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        if (out.isEmpty())
            out.reserve(text.size() + text.size() / 16);
        out += t.sliced(copied, i - copied);
        // No end tag to rewrite here: pass one that cannot occur.
        appendRenamedTag(out, t.sliced(i, gt + 1 - i), oldName, newNameText, {});
        copied = gt + 1;
    }
    if (copied == 0)
        return text;
    out += t.sliced(copied);
    return out;
}

QString RemoveDeprecatedAttributes(QString text, QStringList &log)
{
    QString t = std::move(text);
    for (const AttributeRow &row : kAttributeRows) {
        if (!row.property.isEmpty()) {
            advance(t, ConvertAttributeToStyle(t, row.name, row.property, log));
            continue;
        }
        QString removed = RemoveAttribute(t, row.name);
        if (removed.size() != t.size())
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Removed deprecated ") + row.name.toString() + QStringLiteral(" attribute"));
        advance(t, std::move(removed));
    }
    return t;
}

QString ConvertAttributeToStyle(const QString &text, QStringView attribute, QStringView property, QStringList &log)
{
    const QString nameEq = attribute.toString() + QLatin1Char('=');
    const bool sizes =
        attribute.compare(u"width", Qt::CaseInsensitive) == 0 || attribute.compare(u"height", Qt::CaseInsensitive) == 0;
    Rewrite r(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype q = r.findName(nameEq, from);
        if (q < 0)
            break;
        const qsizetype lt = r.tagStartBefore(q);
        const auto value = attributeValueAt(r, q + nameEq.size(), r.size());
        if (lt < 0 || !value || (sizes && !hasObsoleteSize(r, lt))) {
            // Not an attribute of a tag, no value, or a size HTML5 keeps as an attribute: passed over.
            from = q + 1;
            continue;
        }
        const qsizetype gt = r.indexOf(u'>', value->end);
        if (gt < 0)
            break;
        const QStringView tag = r.view(lt, gt + 1);
        QString valueText = r.view(value->valueStart, value->valueEnd).toString();
        if (sizes && isBareNumber(valueText))
            valueText += QStringLiteral("px");
        const QString declaration = property.toString() + QStringLiteral(": ") + valueText + QLatin1Char(';');
        const QString newTag = tagWithDeclaration(tag, q - lt, value->end - lt, declaration);
        r.replace(lt, gt + 1, newTag);
        // The next attribute is looked for from 50 characters after this tag's start.
        from = lt + 50;
    }
    if (r.changed())
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Converted ") + attribute.toString() + QStringLiteral(" attribute to CSS style"));
    return r.result();
}

QString RemoveAttribute(const QString &text, QStringView attribute)
{
    const QString nameEq = attribute.toString() + QLatin1Char('=');
    Rewrite r(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype q = r.findName(nameEq, from);
        if (q < 0)
            break;
        const auto value = attributeValueAt(r, q + nameEq.size(), r.size());
        if (r.tagStartBefore(q) < 0 || !value) {
            from = q + 1;
            continue;
        }
        qsizetype cut = q;
        while (cut > 0 && r.at(cut - 1) == u' ')
            --cut;
        r.replace(cut, value->end, {});
        from = cut;
    }
    return r.result();
}

void AddSemanticSuggestions(const QString &text, QStringList &log)
{
    const QStringView t(text);
    const auto attribute = [&](QStringView value) {
        return indexOfIgnoringCase(t, QStringLiteral("id=\"") + value.toString()) >= 0
            || indexOfIgnoringCase(t, QStringLiteral("class=\"") + value.toString()) >= 0;
    };
    const auto info = [&](const char *message) { LogConversion(log, QStringLiteral("info"), QLatin1String(message)); };
    if (attribute(u"header\""))
        info("Consider replacing header div with <header> element");
    if (attribute(u"footer\""))
        info("Consider replacing footer div with <footer> element");
    if (attribute(u"nav"))
        info("Consider replacing navigation div with <nav> element");
    if (indexOfIgnoringCase(t, u"sidebar") >= 0)
        info("Consider using <aside> for sidebar content");
    if (indexOfIgnoringCase(t, u"article") >= 0)
        info("Consider using <article> for article content");
}

QString CleanupHTML5(const QString &text, QStringList &log)
{
    // Only tags are cleaned: text, comments, raw text (scripts, styles, text areas, titles) and attribute
    // values stay as written. A tag is rewritten only when it holds a mark; the next mark in the text is
    // looked for ahead of the tags, each stretch searched once.
    const QStringView t(text);
    QString out;
    qsizetype copied = 0;
    qsizetype mark = findCleanupMark(t, 0);
    HtmlScanner scanner(t);
    HtmlScanToken token;
    while (mark >= 0 && scanner.next(token)) {
        if ((token.type != HtmlScanTokenType::StartTag && token.type != HtmlScanTokenType::EndTag) || !token.complete)
            continue;
        if (mark < token.start && (mark = findCleanupMark(t, token.start)) < 0)
            break;
        if (mark >= token.end)
            continue;
        if (copied == 0)
            out = takeBuffer(text.size());
        out += t.sliced(copied, token.start - copied);
        appendCleanedTag(out, t, token, scanner.quotedValues());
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
