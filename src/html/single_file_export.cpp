#include "html/single_file_export.h"

#include "document/document_file.h"
#include "html/html5_conversion.h"
#include "html/markup_text.h"
#include "platform/errors.h"
#include "source/commands/tag_scan.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

using namespace markuptext;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool startsWithIgnoringCase(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.first(prefix.size()), prefix);
}

// A value that names a file relative to the document's folder.
bool isRelativeReference(const QString &value)
{
    if (value.isEmpty() || value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('\\')))
        return false;
    if (value.size() >= 3 && value[1] == u':')
        return false;
    return !startsWithIgnoringCase(value, u"file:");
}

// The style element that takes the place of a link to a style sheet.
QString styleElement(QStringView linkTag, const QString &css)
{
    QString open = QStringLiteral("<style type=\"text/css\"");
    if (const auto media = attributeIn(linkTag, u"media")) {
        QString value = linkTag.sliced(media->valueStart, media->valueEnd - media->valueStart).toString();
        value.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
        open += QStringLiteral(" media=\"") + value + QLatin1Char('"');
    }
    return open + QLatin1Char('>') + kCrLf + escapeEndTag(css, u"</style") + kCrLf + QStringLiteral("</style>");
}

// The value of the first name (such as "src=") in a tag: between the next two double quotes after it,
// or, when no double quote follows, between the next two single quotes.
QString quotedValueAfter(QStringView tag, QStringView nameEq)
{
    const qsizetype at = indexOfIgnoringCase(tag, nameEq);
    if (at < 0)
        return {};
    for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        const qsizetype open = tag.indexOf(quote, at);
        if (open < 0)
            continue;
        const qsizetype close = tag.indexOf(quote, open + 1);
        return close < 0 ? QString() : tag.sliced(open + 1, close - open - 1).toString();
    }
    return {};
}

// The tag with every src attribute holding value (either quotes, letter case ignored) now holding url.
QString tagWithSource(QStringView tag, QStringView value, const QString &url)
{
    QString out;
    out.reserve(tag.size() + url.size());
    qsizetype copied = 0;
    for (qsizetype p = indexOfIgnoringCase(tag, u"src="); p >= 0; p = indexOfIgnoringCase(tag, u"src=", p + 4)) {
        const qsizetype q = p + 4;
        if (q >= tag.size() || (tag[q] != u'"' && tag[q] != u'\''))
            continue;
        const qsizetype close = q + 1 + value.size();
        if (close >= tag.size() || tag[close] != tag[q] || !equalsIgnoringCase(tag.sliced(q + 1, value.size()), value))
            continue;
        out += tag.sliced(copied, p - copied);
        out += QStringLiteral("src=\"") + url + QLatin1Char('"');
        copied = close + 1;
        p = close - 3;
    }
    out += tag.sliced(copied);
    return out;
}

// Builds a text from pieces of the input and replacements, each piece copied once.
class Splicer {
public:
    explicit Splicer(const QString &text) : m_text(text) {}
    void replace(qsizetype from, qsizetype to, const QString &replacement)
    {
        if (m_copied == 0)
            m_out = takeBuffer(m_text.size() + replacement.size());
        m_out += QStringView(m_text).sliced(m_copied, from - m_copied);
        m_out += replacement;
        m_copied = to;
    }
    QString result()
    {
        if (m_copied == 0)
            return m_text;
        m_out += QStringView(m_text).sliced(m_copied);
        return std::move(m_out);
    }

private:
    const QString &m_text;
    QString m_out;
    qsizetype m_copied = 0;
};

// The encoding value at p (after "charset=" or "encoding="), quoted or not, when it is not UTF-8:
// [start, end) of its text.
std::optional<std::pair<qsizetype, qsizetype>> foreignEncodingAt(QStringView t, qsizetype p, qsizetype limit)
{
    if (p < limit && (t[p] == u'"' || t[p] == u'\''))
        ++p;
    qsizetype e = p;
    while (e < limit && t[e] != u'"' && t[e] != u'\'' && t[e] != u';' && t[e] != u'>' && t[e] != u'/'
           && !isHtmlSpace(t[e]))
        ++e;
    const QStringView name = t.sliced(p, e - p);
    if (name.isEmpty() || equalsIgnoringCase(name, u"utf-8") || equalsIgnoringCase(name, u"utf8"))
        return std::nullopt;
    return std::make_pair(p, e);
}

} // namespace

// ---- resources ----

QString ResolveFilePath(const QString &value, const QString &documentFile)
{
    if (documentFile.isEmpty() || !isRelativeReference(value))
        return value;
    const QString folder = QFileInfo(QDir::fromNativeSeparators(documentFile)).absolutePath();
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + value);
}

std::optional<QByteArray> ResourceReader::readBytes(const QString &value)
{
    if (!m_documentFile.isEmpty() && isRelativeReference(value) && !value.contains(QChar(0))) {
        try {
            return DocumentFile::readRegularFile(ResolveFilePath(value, m_documentFile), kMaxResourceBytes);
        } catch (const AppError &) {
            // Missing, unreadable, not a regular file or too large: it stays a reference.
        }
    }
    leave(value);
    return std::nullopt;
}

QString ResourceReader::ReadExternalFile(const QString &value)
{
    const std::optional<QByteArray> bytes = readBytes(value);
    if (!bytes)
        return {};
    if (bytes->isEmpty()) {
        leave(value);
        return {};
    }
    return DocumentFile::decode(*bytes);
}

void ResourceReader::leave(const QString &value)
{
    if (!m_leftExternal.contains(value))
        m_leftExternal.append(value);
}

// ---- steps ----

QString ExtractHrefFromLink(QStringView tag)
{
    return quotedValueAfter(tag, u"href=");
}

QString ExtractSrcFromScript(QStringView tag)
{
    return quotedValueAfter(tag, u"src=");
}

QString InlineExternalCSS(const QString &text, ResourceReader &files)
{
    const QStringView t(text);
    Splicer out(text);
    qsizetype pos = 0;
    for (qsizetype i = findIgnoringCase(t, u"<link"); i >= 0; i = findIgnoringCase(t, u"<link", pos)) {
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        pos = gt + 1;
        const QStringView tag = t.sliced(i, gt + 1 - i);
        if (indexOfIgnoringCase(tag, u"rel=\"stylesheet\"") < 0 && indexOfIgnoringCase(tag, u"rel='stylesheet'") < 0)
            continue;
        const QString href = ExtractHrefFromLink(tag);
        if (href.isEmpty() || startsWithIgnoringCase(href, u"http"))
            continue;
        const QString css = files.ReadExternalFile(href);
        if (css.isEmpty())
            continue;
        out.replace(i, gt + 1, styleElement(tag, css));
    }
    return out.result();
}

QString InlineExternalJavaScript(const QString &text, ResourceReader &files)
{
    const QStringView t(text);
    Splicer out(text);
    qsizetype pos = 0;
    for (qsizetype i = findIgnoringCase(t, u"<script"); i >= 0; i = findIgnoringCase(t, u"<script", pos)) {
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        const qsizetype close = findIgnoringCase(t, u"</script>", gt);
        if (close < 0)
            break;
        pos = close + 9;
        const QStringView tag = t.sliced(i, gt + 1 - i);
        if (indexOfIgnoringCase(tag, u"src=") < 0)
            continue;
        const QString src = ExtractSrcFromScript(tag);
        if (src.isEmpty() || startsWithIgnoringCase(src, u"http"))
            continue;
        const QString js = files.ReadExternalFile(src);
        if (js.isEmpty())
            continue;
        out.replace(i, pos,
                    QStringLiteral("<script type=\"text/javascript\">") + kCrLf + escapeEndTag(js, u"</script") + kCrLf
                        + QStringLiteral("</script>"));
    }
    return out.result();
}

QString ConvertImagesToBase64(const QString &text, ResourceReader &files)
{
    const QStringView t(text);
    Splicer out(text);
    qsizetype pos = 0;
    for (qsizetype i = findIgnoringCase(t, u"<img"); i >= 0; i = findIgnoringCase(t, u"<img", pos)) {
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        pos = gt + 1;
        const QStringView tag = t.sliced(i, gt + 1 - i);
        const QString src = ExtractSrcFromImg(tag);
        if (src.isEmpty() || startsWithIgnoringCase(src, u"http") || startsWithIgnoringCase(src, u"data:"))
            continue;
        const QString url = ConvertImageToBase64(src, files);
        if (url.isEmpty())
            continue;
        out.replace(i, gt + 1, tagWithSource(tag, src, url));
    }
    return out.result();
}

QString ConvertImageToBase64(const QString &value, ResourceReader &files)
{
    const std::optional<QByteArray> bytes = files.readBytes(value);
    if (!bytes)
        return {};
    const QString name = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
    return QStringLiteral("data:") + GetImageMimeType(name) + QStringLiteral(";base64,")
           + QString::fromLatin1(bytes->toBase64());
}

QString GetImageMimeType(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = (dot < 0 || dot == fileName.size() - 1) ? QString() : fileName.mid(dot + 1).toLower();
    static const struct {
        const char *ext;
        const char *type;
    } types[] = {{"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},    {"gif", "image/gif"},
                 {"svg", "image/svg+xml"}, {"webp", "image/webp"}, {"bmp", "image/bmp"}, {"ico", "image/x-icon"}};
    for (const auto &row : types)
        if (ext == QLatin1String(row.ext))
            return QLatin1String(row.type);
    return QStringLiteral("image/jpeg");
}

QString OptimizeSingleFileHTML(const QString &text)
{
    // Both insertions are found in the text as given (neither inserted text holds "viewport" or "<head>",
    // nor can a match run across the place of an insertion) and the text is then written once.
    const QString generator =
        QStringLiteral("<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->") + kCrLf;
    qsizetype generatorAt = -1;
    QString generatorText;
    const qsizetype doctype = findIgnoringCase(text, u"<!DOCTYPE");
    if (doctype < 0) {
        generatorAt = 0;
        generatorText = generator;
    } else if (const qsizetype gt = text.indexOf(QLatin1Char('>'), doctype); gt >= 0) {
        generatorAt = gt + 1;
        generatorText = kCrLf + generator;
    }
    qsizetype viewportAt = -1;
    if (findIgnoringCase(text, u"viewport") < 0)
        if (const qsizetype head = findIgnoringCase(text, u"<head>"); head >= 0)
            viewportAt = head + 6;
    if (generatorAt < 0 && viewportAt < 0)
        return text;
    const QString viewportText =
        kCrLf + QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
    struct Insertion {
        qsizetype at;
        const QString *text;
    };
    // At one place the viewport line comes first: its "<head>" lies wholly before the generator's place.
    Insertion first{viewportAt, &viewportText}, second{generatorAt, &generatorText};
    if (viewportAt < 0 || (generatorAt >= 0 && generatorAt < viewportAt))
        std::swap(first, second);
    QString out = takeBuffer(text.size() + generatorText.size() + viewportText.size());
    const QStringView t(text);
    qsizetype copied = 0;
    for (const Insertion &insertion : {first, second}) {
        if (insertion.at < 0)
            continue;
        out += t.sliced(copied, insertion.at - copied);
        out += *insertion.text;
        copied = insertion.at;
    }
    out += t.sliced(copied);
    return out;
}

QString DeclareUtf8(const QString &text)
{
    const QStringView t(text);
    Splicer out(text);
    // An XML declaration's encoding, at the very start.
    if (textAt(t, 0, u"<?xml")) {
        const qsizetype end = t.indexOf(u"?>");
        const qsizetype enc = end < 0 ? -1 : indexOfIgnoringCase(t.first(end), u"encoding=");
        if (enc >= 0)
            if (const auto name = foreignEncodingAt(t, enc + 9, end))
                out.replace(name->first, name->second, QStringLiteral("UTF-8"));
    }
    // The charset of each meta element, as an attribute or inside a content-type value.
    for (qsizetype m = findStartTag(t, u"meta"); m >= 0; m = findStartTag(t, u"meta", m + 1)) {
        const qsizetype gt = t.indexOf(u'>', m);
        if (gt < 0)
            break;
        const qsizetype cs = indexOfIgnoringCase(t.sliced(m, gt - m), u"charset=");
        if (cs >= 0)
            if (const auto name = foreignEncodingAt(t, m + cs + 8, gt))
                out.replace(name->first, name->second, QStringLiteral("UTF-8"));
        m = gt;
    }
    return out.result();
}

SingleFileExport ConvertToSingleFileHTML5(const QString &text, const QString &documentFile, QStringList &log)
{
    const BufferRun run;
    try {
        Html5Conversion converted = ConvertToHTML5(text, log);
        if (converted.error)
            return {text, converted.error, {}};
        ResourceReader files(documentFile);
        QString t = std::move(converted.text);
        probeConversionStep(QStringLiteral("InlineExternalCSS"));
        advance(t, InlineExternalCSS(t, files));
        probeConversionStep(QStringLiteral("InlineExternalJavaScript"));
        advance(t, InlineExternalJavaScript(t, files));
        probeConversionStep(QStringLiteral("ConvertImagesToBase64"));
        advance(t, ConvertImagesToBase64(t, files));
        probeConversionStep(QStringLiteral("OptimizeSingleFileHTML"));
        advance(t, OptimizeSingleFileHTML(t));
        advance(t, DeclareUtf8(t));
        return {std::move(t), std::nullopt, files.leftExternal()};
    } catch (...) {
        return {text, currentExceptionMessage(), {}};
    }
}
