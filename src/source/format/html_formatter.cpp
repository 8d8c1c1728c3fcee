#include "source/format/html_formatter.h"

#include "source/format/format_text.h"
#include "source/format/html_scan.h"

#include <QVarLengthArray>

#include <algorithm>
#include <vector>

using namespace formattext;

const QStringList &inlineTags()
{
    static const QStringList tags = {
        QStringLiteral("a"),        QStringLiteral("abbr"),   QStringLiteral("acronym"),  QStringLiteral("b"),
        QStringLiteral("bdi"),      QStringLiteral("bdo"),    QStringLiteral("big"),      QStringLiteral("br"),
        QStringLiteral("button"),   QStringLiteral("cite"),   QStringLiteral("code"),     QStringLiteral("dfn"),
        QStringLiteral("em"),       QStringLiteral("i"),      QStringLiteral("img"),      QStringLiteral("input"),
        QStringLiteral("kbd"),      QStringLiteral("label"),  QStringLiteral("map"),      QStringLiteral("mark"),
        QStringLiteral("meter"),    QStringLiteral("noscript"), QStringLiteral("object"), QStringLiteral("output"),
        QStringLiteral("progress"), QStringLiteral("q"),      QStringLiteral("ruby"),     QStringLiteral("s"),
        QStringLiteral("samp"),     QStringLiteral("script"), QStringLiteral("select"),   QStringLiteral("small"),
        QStringLiteral("span"),     QStringLiteral("strong"), QStringLiteral("sub"),      QStringLiteral("sup"),
        QStringLiteral("textarea"), QStringLiteral("time"),   QStringLiteral("tt"),       QStringLiteral("u"),
        QStringLiteral("var"),      QStringLiteral("wbr"),
    };
    return tags;
}

const QStringList &voidTags()
{
    static const QStringList tags = {
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),   QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),    QStringLiteral("img"),  QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    return tags;
}

namespace {

// Whether text at pos begins with word, ASCII letter case ignored on both sides.
bool wordAt(QStringView text, qsizetype pos, QStringView word)
{
    const qsizetype n = word.size();
    if (n == 0 || pos + n > text.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiLower(text[pos + i].unicode()) != asciiLower(word[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

bool IsOpeningTag(QStringView line)
{
    const QStringView t = trimmed(line);
    return t.startsWith(u'<') && !t.startsWith(u"</") && !t.startsWith(u"<!--") && t.contains(u'>');
}

namespace {

// The ASCII letters and digits right after a "<", lower-cased (at most cap of them), and whether more
// followed.
struct NameRun {
    char name[12];
    int size = 0;
    bool longer = false;
};

NameRun nameRunAt(QStringView t, qsizetype pos)
{
    NameRun r;
    while (pos < t.size() && isAsciiAlnum(t[pos].unicode())) {
        if (r.size == int(sizeof r.name)) {
            r.longer = true;
            break;
        }
        r.name[r.size++] = char(asciiLower(t[pos].unicode()));
        ++pos;
    }
    return r;
}

bool runStartsWith(const NameRun &r, const QString &tag)
{
    if (tag.size() > r.size)
        return false;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        if (r.name[i] != tag[i].unicode())
            return false;
    }
    return true;
}

// Whether one of the tags (lower-case letters and digits) begins the text after "<" at lt. For the
// formatter's own lists a tag matches exactly when it is a prefix of the letter run after "<".
bool tagFollows(QStringView t, qsizetype lt, const QStringList &tags, bool fullName)
{
    const NameRun r = nameRunAt(t, lt + 1);
    if (r.size == 0)
        return false;
    for (const QString &tag : tags) {
        if (!runStartsWith(r, tag))
            continue;
        if (!fullName)
            return true;
        if (tag.size() == r.size && !r.longer) {
            const qsizetype after = lt + 1 + tag.size();
            if (after < t.size() && (t[after] == u'>' || t[after] == u' '))
                return true;
        }
    }
    return false;
}

bool isPlainNameList(const QStringList &tags)
{
    return &tags == &voidTags() || &tags == &inlineTags();
}

// Finds "</" + name + ">" at or after from, letter case ignored, in time linear in the text's length
// (a Knuth-Morris-Pratt scan over the folded characters).
bool containsEndTag(QStringView t, qsizetype from, QStringView name)
{
    const qsizetype m = name.size() + 3;
    QVarLengthArray<char16_t, 64> needle(m);
    needle[0] = u'<';
    needle[1] = u'/';
    for (qsizetype i = 0; i < name.size(); ++i)
        needle[i + 2] = asciiLower(name[i].unicode());
    needle[m - 1] = u'>';
    QVarLengthArray<qsizetype, 64> fail(m);
    fail[0] = 0;
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = fail[k - 1];
        if (needle[i] == needle[k])
            ++k;
        fail[i] = k;
    }
    qsizetype k = 0;
    const QChar *d = t.data();
    for (qsizetype i = from; i < t.size(); ++i) {
        const char16_t c = asciiLower(d[i].unicode());
        while (k > 0 && c != needle[k])
            k = fail[k - 1];
        if (c == needle[k] && ++k == m)
            return true;
    }
    return false;
}

// The formatter's tag lists by first character, for the test of one "<" at a time.
struct TagTable {
    std::vector<QString> byFirst[128];
    explicit TagTable(const QStringList &tags)
    {
        for (const QString &tag : tags)
            byFirst[tag.at(0).unicode() & 127].push_back(tag);
    }
};

// Whether the trimmed line opens a level: the combined answer of the four line tests with the
// formatter's own tag lists, in one scan of the line.
bool opensLevel(QStringView t)
{
    static const TagTable voids(voidTags());
    static const TagTable inlines(inlineTags());
    if (t.size() < 2 || t[0] != u'<' || t[1] == u'/' || t.startsWith(u"<!--"))
        return false;
    const qsizetype gt = t.indexOf(u'>', 1);
    if (gt < 0 || t.endsWith(u"/>"))
        return false;
    for (qsizetype lt = 0; lt >= 0; lt = t.indexOf(u'<', lt + 1)) {
        const NameRun r = nameRunAt(t, lt + 1);
        if (r.size == 0)
            continue;
        for (const QString &tag : voids.byFirst[uchar(r.name[0]) & 127]) {
            if (runStartsWith(r, tag))
                return false;
        }
        if (r.longer)
            continue;
        const qsizetype after = lt + 1 + r.size;
        if (after < t.size() && (t[after] == u'>' || t[after] == u' ')) {
            for (const QString &tag : inlines.byFirst[uchar(r.name[0]) & 127]) {
                if (tag.size() == r.size && runStartsWith(r, tag))
                    return false;
            }
        }
    }
    QStringView name = t.sliced(1, gt - 1);
    const qsizetype space = name.indexOf(u' ');
    if (space >= 0)
        name = name.first(space);
    return !containsEndTag(t, gt + 1, name);
}

} // namespace

bool IsSelfClosingTag(QStringView line, const QStringList &tags)
{
    const QStringView t = trimmed(line);
    if (t.endsWith(u"/>"))
        return true;
    const bool plain = isPlainNameList(tags);
    for (qsizetype lt = t.indexOf(u'<'); lt >= 0; lt = t.indexOf(u'<', lt + 1)) {
        if (plain) {
            if (tagFollows(t, lt, tags, false))
                return true;
            continue;
        }
        for (const QString &tag : tags) {
            if (wordAt(t, lt + 1, tag))
                return true;
        }
    }
    return false;
}

bool IsInlineTag(QStringView line, const QStringList &tags)
{
    const QStringView t = trimmed(line);
    const bool plain = isPlainNameList(tags);
    for (qsizetype lt = t.indexOf(u'<'); lt >= 0; lt = t.indexOf(u'<', lt + 1)) {
        if (plain) {
            if (tagFollows(t, lt, tags, true))
                return true;
            continue;
        }
        for (const QString &tag : tags) {
            const qsizetype after = lt + 1 + tag.size();
            if (after < t.size() && (t[after] == u'>' || t[after] == u' ') && wordAt(t, lt + 1, tag))
                return true;
        }
    }
    return false;
}

bool IsTagClosedOnSameLine(QStringView line)
{
    const QStringView t = trimmed(line);
    const qsizetype lt = t.indexOf(u'<');
    if (lt < 0)
        return false;
    const qsizetype gt = t.indexOf(u'>', lt + 1);
    if (gt < 0)
        return false;
    QStringView name = t.sliced(lt + 1, gt - lt - 1);
    const qsizetype space = name.indexOf(u' ');
    if (space >= 0)
        name = name.first(space);
    return containsEndTag(t, gt + 1, name);
}

namespace {

QString formatHtml(const QString &input)
{
    const QString t = normalizeLineEnds(input);
    const std::vector<RawElement> raws = FindRawElements(t);
    const QChar *d = t.constData();
    const qsizetype n = t.size();
    const size_t rawCount = raws.size();

    // Indentation can double a document; reserved space that is never written costs nothing.
    TextBuffer out(3 * n + 16);

    int level = 0;
    bool hasLine = false;      // the output holds a line
    bool lastLineEmpty = false; // ... and its last line is empty
    bool pendingBlank = false; // one empty line waits for the next non-blank line
    size_t rTag = 0;           // raw elements whose start tag begins before the line's end
    size_t rProt = 0;          // first raw element whose content does not end before the scan position

    qsizetype ls = 0;
    while (ls < n) {
        // The line runs to the next LF, or to an end tag that directly follows another tag, unless that
        // place lies inside (or at either edge of) the content of a raw element.
        qsizetype le = ls;
        while ((le = findLineBreakOrTag(d, le, n)) < n) {
            if (d[le] == u'\n')
                break;
            if (le > ls && d[le - 1] == u'>' && le + 1 < n && d[le + 1] == u'/') {
                while (rProt < rawCount && raws[rProt].contentEnd < le)
                    ++rProt;
                if (!(rProt < rawCount && raws[rProt].contentStart <= le))
                    break;
            }
            ++le;
        }
        const qsizetype next = (le < n && d[le] == u'\n') ? le + 1 : le;

        while (rTag < rawCount && raws[rTag].tagStart < le)
            ++rTag;
        const bool rawLine = rTag > 0 && raws[rTag - 1].contentEnd >= ls;

        if (rawLine) {
            // Written as it stands; only white space after the last raw content on the line goes.
            size_t k = rTag - 1;
            qsizetype limit = ls;
            if (raws[k].contentStart < le)
                limit = std::max(limit, raws[k].contentEnd);
            else if (k > 0)
                limit = std::max(limit, raws[k - 1].contentEnd);
            qsizetype end = le;
            while (end > limit && isSpace(d[end - 1]))
                --end;
            if (pendingBlank) {
                out.append(u'\n');
                pendingBlank = false;
            }
            out.append(QStringView(d + ls, end - ls));
            out.append(u'\n');
            hasLine = true;
            lastLineEmpty = end == ls;
            ls = next;
            continue;
        }

        qsizetype a = ls, b = le;
        while (a < b && isSpace(d[a]))
            ++a;
        while (b > a && isSpace(d[b - 1]))
            --b;
        if (a == b) {
            if (hasLine && !lastLineEmpty)
                pendingBlank = true;
            ls = next;
            continue;
        }
        if (pendingBlank) {
            out.append(u'\n');
            pendingBlank = false;
        }
        const QStringView line(d + a, b - a);
        if (line.startsWith(u"</") && level > 0)
            --level;
        out.appendSpaces(qsizetype(std::min(level, maxIndentLevels)) * 4);
        out.append(line);
        out.append(u'\n');
        hasLine = true;
        lastLineEmpty = false;
        if (opensLevel(line))
            ++level;
        ls = next;
    }
    if (out.isEmpty())
        out.append(u'\n');
    return out.take();
}

} // namespace

QString TidyHTML(const QString &text)
{
    try {
        return formatHtml(text);
    } catch (...) {
        return text;
    }
}
