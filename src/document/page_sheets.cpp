#include "document/page_sheets.h"

#include "document/document_file.h"
#include "document/page_files.h"
#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace markup;

QUrl pageBaseUrl(QStringView page, const QUrl &documentUrl)
{
    HtmlTokenizer tokenizer(page);
    HtmlToken token;
    while (tokenizer.next(token)) {
        if (token.kind != HtmlToken::Kind::StartTag || !tagNameIs(page, token, "base"))
            continue;
        const std::optional<TagAttribute> href = findAttribute(page, u"href", token.start);
        if (!href)
            continue;
        QString value = decodeHtmlText(href->value, true).trimmed();
        value.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        value.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (value.isEmpty())
            return documentUrl;
        const QUrl reference(value);
        if (value.startsWith(QLatin1Char('/')) || !reference.isValid() || !reference.scheme().isEmpty())
            return QUrl();
        return documentUrl.resolved(reference);
    }
    return documentUrl;
}

QString sheetReferencePath(const QString &raw, const QUrl &base)
{
    QString value = raw.trimmed();
    value.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (value.isEmpty() || value.startsWith(QLatin1Char('#')) || value.startsWith(QLatin1String("//")))
        return {};
    const QUrl reference(value);
    if (!reference.isValid())
        return {};
    if (reference.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(reference.toLocalFile());
    if (!reference.scheme().isEmpty() || value.startsWith(QLatin1Char('/')) || !base.isValid())
        return {};
    const QUrl url = base.resolved(reference);
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
}

std::optional<QString> readSheetFile(const QString &path)
{
    try {
        return DocumentFile::decode(DocumentFile::readRegularFile(path, kMaxResourceBytes));
    } catch (const AppError &) {
        return std::nullopt;
    }
}

namespace {

class SheetReader {
public:
    explicit SheetReader(QList<PageSheet> &sheets) : m_sheets(sheets) {}

    // The sheet at path (named by that path), after the sheets it imports.
    void readFile(const QString &path)
    {
        const QString file = QFileInfo(path).canonicalFilePath();
        if (file.isEmpty() || m_seen.contains(file) || m_seen.size() >= kMaxSheets)
            return;
        m_seen.insert(file);
        const std::optional<QString> text = readSheetFile(file);
        if (!text)
            return;
        const QUrl base = QUrl::fromLocalFile(path);
        readImports(*text, base);
        m_sheets.append({*text, file, path, base});
    }
    void readImports(QStringView css, const QUrl &base)
    {
        for (const CssReference &reference : cssReferenceList(css))
            if (reference.import)
                if (const QString path = sheetReferencePath(reference.value, base); !path.isEmpty())
                    readFile(path);
    }

private:
    static constexpr qsizetype kMaxSheets = 256;
    QList<PageSheet> &m_sheets;
    QSet<QString> m_seen;
};

} // namespace

QList<PageSheet> pageStyleSheets(QStringView page, const QUrl &documentUrl)
{
    QList<PageSheet> sheets;
    SheetReader reader(sheets);
    const QUrl base = documentUrl.isValid() ? pageBaseUrl(page, documentUrl) : QUrl();
    bool inStyle = false;
    HtmlTokenizer tokenizer(page);
    HtmlToken token;
    while (tokenizer.next(token)) {
        if (inStyle && token.kind == HtmlToken::Kind::Text) {
            const QStringView css = page.sliced(token.start, token.end - token.start);
            reader.readImports(css, base);
            sheets.append({css.toString(), QString(), QString(), base});
        }
        inStyle = token.kind == HtmlToken::Kind::StartTag && tagNameIs(page, token, "style");
        if (token.kind != HtmlToken::Kind::StartTag || !tagNameIs(page, token, "link"))
            continue;
        const QStringView tag = page.sliced(token.start, token.end - token.start);
        if (!linkRelHas(tag, u"stylesheet"))
            continue;
        if (const std::optional<TagAttribute> href = findAttribute(tag, u"href"))
            if (const QString path = sheetReferencePath(decodeHtmlText(href->value, true), base); !path.isEmpty())
                reader.readFile(path);
    }
    return sheets;
}
