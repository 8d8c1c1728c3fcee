/*
 * Runs HTML Tidy on a page in a worker process and repairs what the run does to the page. Before
 * the run, custom elements are sorted into block-level and inline lists for Tidy, and summary tags
 * get a temporary name of equal length. Afterwards the names are changed back, the content of pre,
 * textarea, script and style elements is restored from the input where it can be matched, and the
 * charset declaration is set to fit the encoding used for saving. That order matters, as each step
 * works on the result of the one before.
 */
#include "source/format/tidy_wrapper.h"

#include "markup/html_tokens.h"
#include "platform/worker_process.h"
#include "source/format/format_text.h"
#include "source/format/html_scan.h"

#include <algorithm>
#include <vector>

using markup::HtmlAttribute;
using markup::HtmlToken;
using markup::HtmlTokenizer;
using markup::isHtmlSpace;
using markup::tagAttributes;
using markup::tagName;
using markup::tagNameIs;

namespace {

// Lets restoreRawContent tell whether two contents differ in white space alone.
QString withoutWhiteSpace(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (!formattext::isSpace(c))
            out.append(c);
    }
    return out;
}

// ---- the page's elements ----

// Elements that a block-level element holds and an inline one cannot: Tidy moves them out of an inline
// element.
bool isBlockElement(const QString &name)
{
    static const QStringList blocks = {
        QStringLiteral("address"),    QStringLiteral("article"),    QStringLiteral("aside"),
        QStringLiteral("blockquote"), QStringLiteral("center"),     QStringLiteral("details"),
        QStringLiteral("dialog"),     QStringLiteral("dir"),        QStringLiteral("div"),
        QStringLiteral("dl"),         QStringLiteral("dd"),         QStringLiteral("dt"),
        QStringLiteral("fieldset"),   QStringLiteral("figcaption"), QStringLiteral("figure"),
        QStringLiteral("footer"),     QStringLiteral("form"),       QStringLiteral("h1"),
        QStringLiteral("h2"),         QStringLiteral("h3"),         QStringLiteral("h4"),
        QStringLiteral("h5"),         QStringLiteral("h6"),         QStringLiteral("header"),
        QStringLiteral("hgroup"),     QStringLiteral("hr"),         QStringLiteral("li"),
        QStringLiteral("main"),       QStringLiteral("menu"),       QStringLiteral("nav"),
        QStringLiteral("ol"),         QStringLiteral("p"),          QStringLiteral("pre"),
        QStringLiteral("section"),    QStringLiteral("summary"),    QStringLiteral("table"),
        QStringLiteral("ul"),
    };
    // An exact comparison, so the name must already be in lower case.
    return blocks.contains(name);
}

bool isCustomElementName(const QString &name)
{
    // "my-card" qualifies; "-card" does not, as its first character is no letter.
    return name.contains(QLatin1Char('-')) && !name.isEmpty() && name[0].isLetter();
}

// A name Tidy can be told of in its tag lists: ASCII letters, digits, "-", "." and "_".
bool isDeclarableName(const QString &name)
{
    // Capitals and non-ASCII letters fail, and so does a space, which would split the name in two
    // in the space-separated list.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_';
    });
}

const QString kSummary = QStringLiteral("summary");

// A name of summary's length that the page does not use (nothing when every candidate is taken): it stands
// for summary while Tidy runs, so that the report's line and column numbers stay those of the page.
QString summaryStandIn(QStringView text)
{
    QStringList candidates = {QStringLiteral("zv-smry")};
    for (char d = '0'; d <= '9'; ++d)
        candidates << QStringLiteral("zv-smr") + QLatin1Char(d);
    // The whole text is searched, not just its tags. A name found nowhere in the page can later be
    // changed back without touching the page's own words.
    for (const QString &c : candidates)
        if (!text.contains(c, Qt::CaseInsensitive))
            return c;
    return QString();
}

// The text with the name of every start and end tag called from (lower case) written as to, which has
// from's length.
QString renameTags(const QString &text, const QString &from, const QString &to)
{
    // Equal lengths keep the token positions, which are measured in text, valid in out after every
    // replacement.
    Q_ASSERT(from.size() == to.size());
    if (!text.contains(from, Qt::CaseInsensitive))
        return text;
    QString out = text;
    HtmlTokenizer tokenizer(text);
    HtmlToken t;
    while (tokenizer.next(t)) {
        // The length is compared first, so that most tags are passed over without building their
        // name.
        if (t.isTag() && t.nameEnd - t.nameStart == from.size() && tagName(text, t) == from)
            out.replace(t.nameStart, from.size(), to);
    }
    return out;
}

} // namespace

// Tracks the open custom elements through the tags and marks all of them when a block-level
// element starts. What is still open at the end needs no closing, since marks are set at start
// tags.
CustomElements findCustomElements(QStringView text)
{
    struct Found {
        QString name;
        bool holdsBlock = false;
        QList<int> holds; // the custom elements found inside it
    };
    QList<Found> found;
    // Answers an index rather than a reference, because a later push_back may move the entries.
    auto indexOf = [&](const QString &name) {
        for (int i = 0; i < found.size(); ++i)
            if (found[i].name == name)
                return i;
        found.push_back(Found{name, false, {}});
        return int(found.size() - 1);
    };
    QList<int> open; // the custom elements open at this point, innermost last
    HtmlTokenizer tokenizer(text);
    HtmlToken t;
    while (tokenizer.next(t)) {
        if (!t.isTag())
            continue;
        const QString name = tagName(text, t);
        const bool custom = isCustomElementName(name);
        if (t.kind == HtmlToken::Kind::EndTag) {
            if (!custom)
                continue;
            // Closes the nearest open element of that name along with everything opened inside it.
            // An end tag that matches nothing open changes nothing.
            for (qsizetype i = open.size() - 1; i >= 0; --i) {
                if (found[open[i]].name == name) {
                    open.resize(i);
                    break;
                }
            }
            continue;
        }
        if (custom) {
            const int k = indexOf(name);
            for (int o : open)
                if (!found[o].holds.contains(k))
                    found[o].holds.push_back(k);
            open.push_back(k);
        } else if (isBlockElement(name)) {
            for (int o : open)
                found[o].holdsBlock = true;
        }
    }
    // An element that holds a block-level custom element holds a block.
    for (bool changed = true; changed;) {
        changed = false;
        for (Found &f : found) {
            if (f.holdsBlock)
                continue;
            for (int k : f.holds) {
                if (found[k].holdsBlock) {
                    f.holdsBlock = changed = true;
                    break;
                }
            }
        }
    }
    CustomElements result;
    for (const Found &f : found)
        (f.holdsBlock ? result.blocklevel : result.inlineTags) << f.name;
    return result;
}

HtmlTidyResult runHtmlTidy(const QString &text, DocumentFile::Encoding saveEncoding)
{
    CustomElements custom = findCustomElements(text);
    // Without summary in the text, or with every candidate taken, the name is empty and the page
    // goes to Tidy under its own names.
    const QString standIn = text.contains(kSummary, Qt::CaseInsensitive) ? summaryStandIn(text) : QString();
    const QString input = standIn.isEmpty() ? text : renameTags(text, kSummary, standIn);
    // The temporary name is unknown to Tidy too, so it has to be declared, and as a block-level
    // element.
    if (!standIn.isEmpty())
        custom.blocklevel << standIn;
    auto declarable = [](const QStringList &names) {
        QStringList out;
        for (const QString &n : names)
            if (isDeclarableName(n))
                out << n;
        return out.join(QLatin1Char(' '));
    };
    const QList<QByteArray> parts =
        WorkerProcess::run({QStringLiteral("tidy"), declarable(custom.blocklevel), declarable(custom.inlineTags)},
                           input.toUtf8(), 2, QStringLiteral("Running HTML Tidy…"));
    QString output = WorkerProcess::utf8Part(parts[0]);
    QString report = WorkerProcess::utf8Part(parts[1]);
    if (!standIn.isEmpty()) {
        // Done before the raw content is restored, so that the original names are back when output
        // is compared with the input. The report is plain text without tags to tokenize, so a
        // simple replacement does there.
        output = renameTags(output, standIn, kSummary);
        report.replace(standIn, kSummary);
    }
    // An empty output is handed back as it is, with the report, rather than being given content or
    // a charset.
    if (!output.isEmpty()) {
        output = restoreRawContent(text, output);
        // The label is chosen after the restoring, because the restored content takes part in the
        // test of whether the text fits the encoding.
        output = declareCharset(output, savedCharsetLabel(text, output, saveEncoding));
    }
    return HtmlTidyResult{output, report};
}

QString savedCharsetLabel(const QString &input, const QString &output, DocumentFile::Encoding saveEncoding)
{
    static const QString utf8 = QStringLiteral("utf-8");
    if (saveEncoding != DocumentFile::Encoding::Windows1252)
        return utf8;
    bool fits = true;
    // A single character that Windows-1252 cannot hold is enough to make the label utf-8.
    DocumentFile::encode(output, saveEncoding, &fits);
    if (!fits)
        return utf8;
    // Keeps the page's own spelling of the label when it belongs to the same family; the plain
    // name is used only when no declaration does.
    for (const CharsetDeclaration &d : charsetDeclarations(input)) {
        const QStringView label = QStringView(input).sliced(d.start, d.end - d.start);
        if (charsetFamily(label) == CharsetFamily::Windows1252)
            return label.toString();
    }
    return QStringLiteral("windows-1252");
}

// Pairs the raw elements of both texts by kind and order, and puts the input's content back into
// the output.
QString restoreRawContent(const QString &input, const QString &output)
{
    const std::vector<RawElement> in = findRawElements(input);
    const std::vector<RawElement> out = findRawElements(output);
    struct Replacement {
        qsizetype start, end;
        QStringView content;
    };
    std::vector<Replacement> replacements;
    for (RawKind kind : {RawKind::Pre, RawKind::Textarea, RawKind::Script, RawKind::Style}) {
        std::vector<const RawElement *> a, b;
        for (const RawElement &e : in)
            if (e.kind == kind && e.closed)
                a.push_back(&e);
        for (const RawElement &e : out)
            if (e.kind == kind && e.closed)
                b.push_back(&e);
        // With different counts the nth element of one text need not be the nth of the other, so
        // this kind is left as Tidy wrote it. The other kinds are still restored.
        if (a.size() != b.size())
            continue;
        for (size_t i = 0; i < a.size(); ++i) {
            const QStringView was =
                QStringView(input).sliced(a[i]->contentStart, a[i]->contentEnd - a[i]->contentStart);
            const QStringView now =
                QStringView(output).sliced(b[i]->contentStart, b[i]->contentEnd - b[i]->contentStart);
            if (was == now)
                continue;
            // A textarea holds plain text (Tidy only escapes it); the others must differ in white space alone.
            if (kind != RawKind::Textarea && withoutWhiteSpace(was) != withoutWhiteSpace(now))
                continue;
            // The view points into input, which stays alive until the copying below is done.
            replacements.push_back({b[i]->contentStart, b[i]->contentEnd, was});
        }
    }
    if (replacements.empty())
        return output;
    // The list was filled kind by kind, so a script at 50 may come after a pre at 200. The copy
    // below only moves forward and needs ascending starts, or the length r.start - copied would
    // turn negative.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &x, const Replacement &y) { return x.start < y.start; });
    QString result;
    result.reserve(output.size() + input.size() / 8);
    qsizetype copied = 0;
    for (const Replacement &r : replacements) {
        result.append(QStringView(output).sliced(copied, r.start - copied));
        result.append(r.content);
        copied = r.end;
    }
    result.append(QStringView(output).sliced(copied));
    return result;
}
