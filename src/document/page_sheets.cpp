/*
 * Gathers the style sheets of a page, those they import included. pageStyleSheets walks the page's
 * tokens and hands style elements and linked sheets to a PageSheetReader, whose readSheet and
 * readFile call each other to follow imports. sheetReferencePath turns each address into a local
 * path. A sheet joins the list after its imports, and m_seen is shared by the whole walk. The
 * reader calls sheetNamed and referenced on the way, so that a derived class can collect files.
 */
#include "document/page_sheets.h"

#include "document/document_file.h"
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
        // A base element without an href is passed over, and the next one may decide.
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
        // The invalid address tells callers that relative references lead to no local file.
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
    // A file: address is complete in itself, so it is taken even when base is invalid.
    if (reference.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(reference.toLocalFile());
    if (!reference.scheme().isEmpty() || value.startsWith(QLatin1Char('/')) || !base.isValid())
        return {};
    const QUrl url = base.resolved(reference);
    // toLocalFile leaves out query and fragment, and cleanPath resolves the dots:
    // "../css/a.css?v=2" in a page of /site/pages gives /site/css/a.css.
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
}

std::optional<QString> readSheetFile(const QString &path)
{
    try {
        // An AppError from reading or decoding becomes an empty answer, so one unreadable sheet
        // does not end the walk.
        return DocumentFile::decode(DocumentFile::readRegularFile(path, kMaxResourceBytes));
    } catch (const AppError &) {
        return std::nullopt;
    }
}

void PageSheetReader::readStyleElement(const QString &css, const QUrl &base)
{
    readSheet(css, base);
    // The two empty strings stand where a sheet from a file has its file and path.
    m_sheets.append({css, QString(), QString(), base});
}

void PageSheetReader::readLinkedSheet(const QString &href, const QUrl &base)
{
    if (const QString path = sheetReferencePath(href, base); !path.isEmpty()) {
        // Called before the file is looked at, so it also reports paths that do not exist or were
        // already read.
        sheetNamed(path);
        readFile(path);
    }
}

// The sheet at path (named by that path), after the sheets it imports; each file once.
void PageSheetReader::readFile(const QString &path)
{
    // With links resolved, two names of one file count as one; the result is empty when the file
    // does not exist.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty() || m_seen.contains(file) || m_seen.size() >= kMaxSheets)
        return;
    // Marked before its imports are read: if a.css imports b.css and that imports a.css, the
    // second visit to a.css returns at once. A file that cannot be read counts towards kMaxSheets
    // too.
    m_seen.insert(file);
    const std::optional<QString> text = readSheetFile(file);
    if (!text)
        return;
    const QUrl base = QUrl::fromLocalFile(path); // its references resolve from where it was named
    readSheet(*text, base);
    // Appended after the imports, so the list has b.css before the a.css that imports it, the
    // order in which CSS applies their rules.
    m_sheets.append({*text, file, path, base});
}

// The sheet's references in order: the sheets it imports are read where they stand.
void PageSheetReader::readSheet(QStringView css, const QUrl &base)
{
    for (const CssReference &reference : cssReferences(css)) {
        if (!reference.import)
            referenced(reference, base);
        else if (const QString path = sheetReferencePath(reference.value, base); !path.isEmpty()) {
            sheetNamed(path);
            readFile(path);
        }
    }
}

QList<PageSheet> pageStyleSheets(QStringView page, const QUrl &documentUrl)
{
    PageSheetReader reader;
    const QUrl base = documentUrl.isValid() ? pageBaseUrl(page, documentUrl) : QUrl();
    bool inStyle = false;
    HtmlTokenizer tokenizer(page);
    HtmlToken token;
    while (tokenizer.next(token)) {
        // inStyle is set anew for each token, so only text directly after a style start tag is
        // read as CSS.
        if (inStyle && token.kind == HtmlToken::Kind::Text)
            reader.readStyleElement(page.sliced(token.start, token.end - token.start).toString(), base);
        inStyle = token.kind == HtmlToken::Kind::StartTag && tagNameIs(page, token, "style");
        if (token.kind != HtmlToken::Kind::StartTag || !tagNameIs(page, token, "link"))
            continue;
        // Cut to this tag, so that the attribute searches cannot run into later markup.
        const QStringView tag = page.sliced(token.start, token.end - token.start);
        if (!linkRelHas(tag, u"stylesheet"))
            continue;
        if (const std::optional<TagAttribute> href = findAttribute(tag, u"href"))
            reader.readLinkedSheet(decodeHtmlText(href->value, true), base);
    }
    return reader.sheets();
}

bool linkRelHas(QStringView tag, QStringView word)
{
    const std::optional<TagAttribute> rel = findAttribute(tag, u"rel");
    if (!rel)
        return false;
    const QStringView value(rel->value);
    // rel is a list of words and each is compared whole: "alternate stylesheet" has "stylesheet",
    // while "stylesheets" does not.
    for (qsizetype i = 0; i < value.size();) {
        while (i < value.size() && isHtmlSpace(value[i]))
            ++i;
        qsizetype end = i;
        while (end < value.size() && !isHtmlSpace(value[end]))
            ++end;
        // Trailing white space leaves an empty word at the end, which must not be compared.
        if (end > i && equalsIgnoringCase(value.sliced(i, end - i), word))
            return true;
        i = end;
    }
    return false;
}
