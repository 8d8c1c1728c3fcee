#include "document/page_files.h"

#include "document/document_file.h"
#include "document/document_state.h"
#include "document/page_sheets.h"
#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <vector>

using namespace markup;

namespace {

// A reference value as the browser takes it: white space around it dropped, tabs and line breaks in it
// removed, "\" read as "/".
QString cleanReference(QString value)
{
    value = value.trimmed();
    value.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return value;
}
// The same for an attribute's value as written, its character references read.
QString referenceValue(QStringView raw)
{
    return cleanReference(decodeHtmlText(raw, true));
}

// The local file a relative reference names from base (a file: address); empty for any other value.
QString referencedPath(const QString &value, const QUrl &base)
{
    if (value.isEmpty() || value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('#')))
        return {};
    const QUrl reference(value);
    if (!reference.isValid() || !reference.scheme().isEmpty())
        return {};
    const QUrl url = base.resolved(reference);
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
}

} // namespace

QList<CssReference> cssReferenceList(QStringView css)
{
    QList<CssReference> references;
    const qsizetype n = css.size();
    const auto skipSpace = [&](qsizetype i) {
        while (i < n && (css[i] == u' ' || css[i] == u'\t' || css[i] == u'\n' || css[i] == u'\r' || css[i] == u'\f'))
            ++i;
        return i;
    };
    // The quoted string at i as a reference, and i past it.
    const auto quoted = [&](qsizetype &i) {
        const QChar quote = css[i];
        const qsizetype close = css.indexOf(quote, i + 1);
        const qsizetype end = close < 0 ? n : close;
        CssReference reference{css.sliced(i + 1, end - i - 1).toString(), i + 1, end, quote, false};
        i = close < 0 ? n : close + 1;
        return reference;
    };
    // The value of the url( whose "(" is just before i, and i past it.
    const auto urlValue = [&](qsizetype &i) {
        i = skipSpace(i);
        if (i < n && (css[i] == u'"' || css[i] == u'\''))
            return quoted(i);
        const qsizetype close = css.indexOf(u')', i);
        qsizetype end = close < 0 ? n : close;
        const qsizetype start = i;
        i = end;
        while (end > start && css[end - 1].isSpace())
            --end;
        return CssReference{css.sliced(start, end - start).toString(), start, end, QChar(), false};
    };
    for (qsizetype i = 0; i < n;) {
        if (textAt(css, i, u"/*")) {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (css[i] == u'"' || css[i] == u'\'') {
            quoted(i);
        } else if (textAt(css, i, u"url(")) {
            i += 4;
            references.append(urlValue(i));
        } else if (textAt(css, i, u"@import")) {
            i = skipSpace(i + 7);
            if (i < n && (css[i] == u'"' || css[i] == u'\'')) {
                references.append(quoted(i));
                references.last().import = true;
            } else if (textAt(css, i, u"url(")) {
                i += 4;
                references.append(urlValue(i));
                references.last().import = true;
            }
        } else {
            ++i;
        }
    }
    return references;
}

void cssReferences(QStringView css, QStringList &urls, QList<bool> &imports)
{
    for (const CssReference &reference : cssReferenceList(css)) {
        urls.append(reference.value);
        imports.append(reference.import);
    }
}

namespace {

// The image candidates of a srcset: each its address before its white space and descriptor.
QStringList srcsetValues(const QString &srcset)
{
    QStringList values;
    for (const QString &candidate : srcset.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = candidate.trimmed();
        static const QRegularExpression space(QStringLiteral("\\s"));
        const qsizetype at = trimmed.indexOf(space);
        values.append(at < 0 ? trimmed : trimmed.left(at));
    }
    return values;
}

// Collects a page's own files, reading the style sheets among them.
class OwnFiles {
public:
    void add(const QString &value, const QUrl &base, bool styleSheet)
    {
        // A style sheet is named as the page's sheet reader names it, a file: address too.
        const QString path = styleSheet ? sheetReferencePath(value, base) : referencedPath(value, base);
        if (path.isEmpty())
            return;
        const QString file = QFileInfo(path).canonicalFilePath();
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        const auto listed = m_listed.constFind(file);
        if (listed == m_listed.constEnd()) {
            m_listed.insert(file, files.size());
            files.append({file, {path}});
        } else if (!files[*listed].namedAs.contains(path)) {
            files[*listed].namedAs.append(path);
        }
        // A style sheet is read once, from the place it is named at (its references resolve from there).
        if (styleSheet && !m_sheets.contains(file) && m_sheets.size() < kMaxSheets) {
            m_sheets.insert(file);
            if (const std::optional<QString> css = readSheetFile(file))
                addCss(*css, QUrl::fromLocalFile(path));
        }
    }
    void addCss(const QString &css, const QUrl &base)
    {
        QStringList urls;
        QList<bool> imports;
        cssReferences(css, urls, imports);
        for (qsizetype i = 0; i < urls.size(); ++i)
            add(cleanReference(urls[i]), base, imports[i]);
    }

    QList<NamedPageFile> files;

private:
    static constexpr qsizetype kMaxSheets = 256;
    QHash<QString, qsizetype> m_listed; // where each file is on the list, to find one at once
    QSet<QString> m_sheets;
};

} // namespace

QList<NamedPageFile> namedPageFiles(const QString &text, const QString &documentFile)
{
    if (documentFile.isEmpty())
        return {};
    const QStringView t(text);
    OwnFiles own;
    // The first base element with an href decides where every reference resolves; one that leaves the
    // document's folders (an absolute or remote address) leaves the page no local file.
    const QUrl base = pageBaseUrl(t, QUrl::fromLocalFile(documentPath(documentFile)));
    if (!base.isValid())
        return {};
    const std::vector<HtmlToken> tokens = tokenizeHtml(t);
    bool inStyle = false;
    for (const HtmlToken &token : tokens) {
        if (inStyle && token.kind == HtmlToken::Kind::Text)
            own.addCss(t.sliced(token.start, token.end - token.start).toString(), base);
        inStyle = token.kind == HtmlToken::Kind::StartTag && tagNameIs(t, token, "style");
        if (token.kind != HtmlToken::Kind::StartTag)
            continue;
        const QString name = tagName(t, token);
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        const auto value = [&](QStringView attribute) {
            const std::optional<TagAttribute> a = findAttribute(tag, attribute);
            return a ? referenceValue(a->value) : QString();
        };
        static const QSet<QString> withSource = {QStringLiteral("img"),    QStringLiteral("script"),
                                                 QStringLiteral("audio"),  QStringLiteral("video"),
                                                 QStringLiteral("source"), QStringLiteral("input")};
        if (withSource.contains(name))
            own.add(value(u"src"), base, false);
        if (name == QLatin1String("img") || name == QLatin1String("source"))
            for (const QString &candidate : srcsetValues(value(u"srcset")))
                own.add(candidate, base, false);
        if (name == QLatin1String("video"))
            own.add(value(u"poster"), base, false);
        if (name == QLatin1String("link") && (linkRelHas(tag, u"stylesheet") || linkRelHas(tag, u"icon")))
            own.add(value(u"href"), base, linkRelHas(tag, u"stylesheet"));
        own.add(value(u"background"), base, false);
        if (const std::optional<TagAttribute> style = findAttribute(tag, u"style"))
            own.addCss(decodeHtmlText(style->value, true), base);
    }
    return own.files;
}

QStringList pageOwnFiles(const QString &text, const QString &documentFile)
{
    QStringList files;
    for (const NamedPageFile &named : namedPageFiles(text, documentFile))
        files.append(named.file);
    return files;
}

bool linkRelHas(QStringView tag, QStringView word)
{
    const std::optional<TagAttribute> rel = findAttribute(tag, u"rel");
    if (!rel)
        return false;
    const QStringView value(rel->value);
    for (qsizetype i = 0; i < value.size();) {
        while (i < value.size() && isHtmlSpace(value[i]))
            ++i;
        qsizetype end = i;
        while (end < value.size() && !isHtmlSpace(value[end]))
            ++end;
        if (end > i && equalsIgnoringCase(value.sliced(i, end - i), word))
            return true;
        i = end;
    }
    return false;
}
