#include "document/page_files.h"

#include "document/document_state.h"
#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"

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

// Collects a page's own files; the style sheets among them are read by the page's sheet reader, which
// names each sheet and each reference in them.
class OwnFiles : public PageSheetReader {
public:
    void add(const QString &value, const QUrl &base) { list(referencedPath(value, base)); }
    void addStyleAttribute(const QString &css, const QUrl &base)
    {
        for (const CssReference &reference : cssReferences(css))
            if (!reference.import) // a style attribute imports nothing
                add(cleanReference(reference.value), base);
    }

    QList<NamedPageFile> files;

protected:
    void sheetNamed(const QString &path) override { list(path); }
    void referenced(const CssReference &reference, const QUrl &base) override
    {
        add(cleanReference(reference.value), base);
    }

private:
    void list(const QString &path)
    {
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
    }

    QHash<QString, qsizetype> m_listed; // where each file is on the list, to find one at once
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
            own.readStyleElement(t.sliced(token.start, token.end - token.start).toString(), base);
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
            own.add(value(u"src"), base);
        if (name == QLatin1String("img") || name == QLatin1String("source"))
            for (const QString &candidate : srcsetValues(value(u"srcset")))
                own.add(candidate, base);
        if (name == QLatin1String("video"))
            own.add(value(u"poster"), base);
        if (name == QLatin1String("link") && linkRelHas(tag, u"stylesheet"))
            own.readLinkedSheet(value(u"href"), base);
        else if (name == QLatin1String("link") && linkRelHas(tag, u"icon"))
            own.add(value(u"href"), base);
        own.add(value(u"background"), base);
        if (const std::optional<TagAttribute> style = findAttribute(tag, u"style"))
            own.addStyleAttribute(decodeHtmlText(style->value, true), base);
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
