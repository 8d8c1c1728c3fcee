#include "html/html5_conversion_sheets.h"

#include "document/page_sheets.h"

#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

using namespace Qt::StringLiterals;

using namespace markup;

namespace html5sheets {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
}

// Past the comment or string that starts at i (a "/*" or a quote), or i when none does.
qsizetype skipCommentOrString(QStringView css, qsizetype i)
{
    const qsizetype n = css.size();
    if (css[i] == u'/' && i + 1 < n && css[i + 1] == u'*') {
        const qsizetype end = css.indexOf(u"*/", i + 2);
        return end < 0 ? n : end + 2;
    }
    if (css[i] == u'"' || css[i] == u'\'') {
        const QChar quote = css[i];
        for (qsizetype j = i + 1; j < n; ++j) {
            if (css[j] == u'\\')
                ++j;
            else if (css[j] == quote || css[j] == u'\n')
                return j + 1;
        }
        return n;
    }
    return i;
}

// Past the block whose "{" is at i.
qsizetype skipBlock(QStringView css, qsizetype i)
{
    int depth = 0;
    const qsizetype n = css.size();
    while (i < n) {
        const qsizetype past = skipCommentOrString(css, i);
        if (past != i) {
            i = past;
            continue;
        }
        if (css[i] == u'{')
            ++depth;
        else if (css[i] == u'}' && --depth == 0)
            return i + 1;
        ++i;
    }
    return n;
}

// The names of a selector list's compounds, those in the selector lists of :is(), :not() and the like too.
void addSelectors(StyledNames &names, QStringView selectors)
{
    const qsizetype n = selectors.size();
    qsizetype i = 0;
    while (i < n) {
        // One compound: a name first, if any, then its tests.
        while (i < n
               && (isHtmlSpace(selectors[i]) || selectors[i] == u',' || selectors[i] == u'>' || selectors[i] == u'+'
                   || selectors[i] == u'~'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(selectors[i]))
            ++i;
        const QString name = selectors.sliced(nameStart, i - nameStart).toString().toLower();
        bool qualified = false;
        while (i < n && !isHtmlSpace(selectors[i]) && selectors[i] != u',' && selectors[i] != u'>'
               && selectors[i] != u'+' && selectors[i] != u'~') {
            const QChar c = selectors[i];
            if (c == u'.' || c == u'#' || c == u'[')
                qualified = true;
            if (c == u'[') {
                const qsizetype close = selectors.indexOf(u']', i);
                i = close < 0 ? n : close + 1;
            } else if (c == u'(') {
                int depth = 1;
                const qsizetype open = i + 1;
                for (++i; i < n && depth > 0; ++i)
                    depth += selectors[i] == u'(' ? 1 : selectors[i] == u')' ? -1 : 0;
                addSelectors(names, selectors.sliced(open, std::max<qsizetype>(0, i - open - 1)));
            } else {
                ++i;
            }
        }
        if (!name.isEmpty() && !name[0].isDigit()) {
            names.named.insert(name);
            if (!qualified)
                names.bare.insert(name);
        }
        if (i == nameStart)
            ++i;
    }
}

} // namespace

// Calls rule with the selector list and the declaration block of each style rule of the sheet, those inside
// @media, @supports and the like too.
static void forEachRule(QStringView css, const std::function<void(QStringView selectors, QStringView block)> &rule)
{
    const qsizetype n = css.size();
    qsizetype i = 0;
    QString prelude;
    while (i < n) {
        const qsizetype past = skipCommentOrString(css, i);
        if (past != i) {
            if (css[i] != u'/')
                prelude += css.sliced(i, past - i);
            i = past;
            continue;
        }
        const QChar c = css[i];
        if (c == u'{') {
            const QString p = prelude.trimmed();
            prelude.clear();
            if (p.startsWith(u'@')) {
                const QString at = p.section(u' ', 0, 0).toLower();
                if (at == u"@media" || at == u"@supports" || at == u"@layer" || at == u"@container"
                    || at == u"@document" || at == u"@-moz-document" || at == u"@scope") {
                    ++i; // its rules follow
                    continue;
                }
                i = skipBlock(css, i);
                continue;
            }
            const qsizetype end = skipBlock(css, i);
            rule(p, css.sliced(i, end - i));
            i = end;
            continue;
        }
        if (c == u'}' || c == u';')
            prelude.clear();
        else
            prelude += c;
        ++i;
    }
}

void StyledNames::add(QStringView css)
{
    forEachRule(css, [&](QStringView selectors, QStringView) { addSelectors(*this, selectors); });
}

QStringList styleElementTexts(QStringView page)
{
    QStringList texts;
    for (qsizetype p = indexOfIgnoringCase(page, u"<style"); p >= 0; p = indexOfIgnoringCase(page, u"<style", p + 6)) {
        const qsizetype gt = page.indexOf(u'>', p);
        if (gt < 0)
            break;
        qsizetype end = indexOfIgnoringCase(page, u"</style", gt);
        if (end < 0)
            end = page.size();
        texts << page.sliced(gt + 1, end - gt - 1).toString();
        p = end - 1;
    }
    return texts;
}

// The place of the next "line-height" (letter case aside) from from, or -1. It looks for "-height", whose first
// character has no case and which text holds rarely, and then at the four letters before it.
static qsizetype indexOfLineHeight(QStringView text, qsizetype from = 0)
{
    for (qsizetype p = indexOfIgnoringCase(text, u"-height", from + 4); p >= 0;
         p = indexOfIgnoringCase(text, u"-height", p + 1))
        if (p >= 4 && equalsIgnoringCase(text.sliced(p - 4, 4), u"line"))
            return p - 4;
    return -1;
}

static qsizetype countLineHeights(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype p = indexOfLineHeight(text); p >= 0; p = indexOfLineHeight(text, p + 11))
        ++n;
    return n;
}

bool setsLineHeights(QStringView page, const QStringList &linkedSheets)
{
    const auto declares = [](QStringView css) {
        if (indexOfLineHeight(css) >= 0)
            return true;
        for (qsizetype p = indexOfIgnoringCase(css, u"font"); p >= 0; p = indexOfIgnoringCase(css, u"font", p + 4)) {
            qsizetype i = p + 4;
            while (i < css.size() && isHtmlSpace(css[i]))
                ++i;
            if (i >= css.size() || css[i] != u':')
                continue;
            for (++i; i < css.size() && css[i] != u';' && css[i] != u'}' && css[i] != u'"' && css[i] != u'\''; ++i)
                if (css[i] == u'/')
                    return true;
        }
        return false;
    };
    // A rule counts when what it selects may hold a block: a rule for links or code alone sets the line
    // height of nothing a line of text inherits.
    const auto sheetSets = [&](QStringView css) {
        bool sets = false;
        forEachRule(css, [&](QStringView selectors, QStringView block) {
            if (sets || !declares(block))
                return;
            for (const QStringView selector : selectors.split(u',')) {
                QStringView subject = selector.trimmed();
                for (qsizetype k = subject.size(); k-- > 0;)
                    if (isHtmlSpace(subject[k]) || subject[k] == u'>' || subject[k] == u'+' || subject[k] == u'~') {
                        subject = subject.sliced(k + 1);
                        break;
                    }
                qsizetype e = 0;
                while (e < subject.size() && isNameChar(subject[e]))
                    ++e;
                const QString name = subject.first(e).toString().toLower();
                static const QSet<QString> inline_ = {u"a"_s,    u"span"_s, u"code"_s,   u"tt"_s,    u"b"_s,
                                                      u"i"_s,    u"em"_s,   u"strong"_s, u"var"_s,   u"kbd"_s,
                                                      u"samp"_s, u"sup"_s,  u"sub"_s,    u"small"_s, u"big"_s,
                                                      u"font"_s, u"img"_s,  u"abbr"_s,   u"cite"_s,  u"q"_s};
                if (!inline_.contains(name))
                    sets = true;
            }
        });
        return sets;
    };
    // Style attributes count wherever they stand.
    const QStringList own = styleElementTexts(page);
    qsizetype inSheets = 0;
    for (const QString &css : own)
        inSheets += css.count(QLatin1String("line-height"), Qt::CaseInsensitive);
    if (countLineHeights(page) > inSheets)
        return true;
    return std::any_of(own.begin(), own.end(), sheetSets)
        || std::any_of(linkedSheets.begin(), linkedSheets.end(), sheetSets);
}

bool makesInlineBlocks(QStringView page, const QStringList &linkedSheets)
{
    const auto makes = [](QStringView css) {
        for (const QStringView value : {u"inline-block", u"inline-table", u"inline-flex", u"inline-grid"})
            if (indexOfIgnoringCase(css, value) >= 0)
                return true;
        return false;
    };
    return makes(page) || std::any_of(linkedSheets.begin(), linkedSheets.end(), makes);
}

bool generatesText(QStringView page, const QStringList &linkedSheets)
{
    const auto generates = [](QStringView css) {
        return (indexOfIgnoringCase(css, u":before") >= 0 || indexOfIgnoringCase(css, u":after") >= 0)
            && indexOfIgnoringCase(css, u"content") >= 0;
    };
    const QStringList own = styleElementTexts(page);
    return std::any_of(own.begin(), own.end(), generates)
        || std::any_of(linkedSheets.begin(), linkedSheets.end(), generates);
}

std::pair<qsizetype, QString> quirksValues(QStringView page, const QStringList &linkedSheets)
{
    static const QRegularExpression percentHeight(
        QStringLiteral(R"((?<![-\w])(?:min-|max-)?height\s*[:=]\s*["']?\d+(?:\.\d+)?%)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bareLength(
        QStringLiteral(R"((?<![-\w])(?:width|height|top|left|right|bottom|margin(?:-(?:top|right|bottom|left))?|)"
                       R"(padding(?:-(?:top|right|bottom|left))?|font-size|text-indent)\s*:\s*-?(?:\d*\.)?\d*[1-9]\d*)"
                       R"((?=\s*(?:;|\}|"|'|!|$)))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bareColour(
        QStringLiteral(R"((?<![-\w])(?:color|background(?:-color)?|border(?:-(?:top|right|bottom|left))?-color)\s*:)"
                       R"(\s*(?:[0-9a-f]{6}|[0-9a-f]{3})(?=\s*(?:;|\}|"|'|!|$)))"),
        QRegularExpression::CaseInsensitiveOption);
    qsizetype counts[3] = {};
    const auto count = [&](QStringView text, bool attributes) {
        // A height attribute of a page counts; in a sheet only the declarations do.
        for (auto m = percentHeight.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            if (attributes || !match.captured(0).contains(u'='))
                ++counts[0];
        }
        for (auto m = bareLength.globalMatch(text); m.hasNext(); m.next())
            ++counts[1];
        for (auto m = bareColour.globalMatch(text); m.hasNext(); m.next())
            ++counts[2];
    };
    count(page, true);
    for (const QString &css : linkedSheets)
        count(css, false);
    QStringList which;
    if (counts[0] > 0)
        which << QStringLiteral("percentage heights measured against the window");
    if (counts[1] > 0)
        which << QStringLiteral("lengths without a unit");
    if (counts[2] > 0)
        which << QStringLiteral("colours without \"#\"");
    return {counts[0] + counts[1] + counts[2], which.join(QStringLiteral(", "))};
}

QStringList linkedStyleSheets(QStringView page, const QString &folder)
{
    QStringList sheets;
    if (folder.isEmpty())
        return sheets;
    for (const PageSheet &sheet :
         pageStyleSheets(page, QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("-")))))
        if (!sheet.file.isEmpty())
            sheets << sheet.text;
    return sheets;
}

} // namespace html5sheets
