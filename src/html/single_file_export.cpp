#include "html/single_file_export.h"

#include "document/document_file.h"
#include "document/document_state.h"
#include "html/html5_conversion.h"
#include "markup/css_scan.h"
#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "memory/buffer_pool.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstring>
#include <utility>

using namespace markup;
using namespace memory;

namespace {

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

// Whether a path (as written, or resolved) has a part with a hidden name: one that begins with ".", other
// than "." and "..".
bool hasHiddenPart(QStringView path)
{
    for (const QStringView part : path.split(u'/')) {
        if (part.startsWith(u'.') && part != u"." && part != u"..")
            return true;
    }
    return false;
}

// The part of a resolved path below the deepest folder it shares with folder: for a file in folder's tree
// its path from there, for one outside it the path from their common folder.
QString partBeyondSharedFolder(const QString &path, const QString &folder)
{
    const QStringList a = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList b = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype shared = 0;
    while (shared < a.size() && shared < b.size() && a[shared] == b[shared])
        ++shared;
    return a.mid(shared).join(QLatin1Char('/'));
}

// The style element that takes the place of a link to a style sheet.
QString styleElement(QStringView linkTag, const QString &css, const QString &eol)
{
    QString open = QStringLiteral("<style type=\"text/css\"");
    if (const auto media = attributeIn(linkTag, u"media")) {
        QString value = linkTag.sliced(media->valueStart, media->valueEnd - media->valueStart).toString();
        value.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
        open += QStringLiteral(" media=\"") + value + QLatin1Char('"');
    }
    return open + QLatin1Char('>') + eol + escapeEndTag(css, u"</style") + eol + QStringLiteral("</style>");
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
    // A source written otherwise (without quotes, spaces around "="), read as the browser reads it.
    if (copied == 0)
        if (const std::optional<TagAttribute> src = findAttribute(tag, u"src");
            src && src->hasValue && src->value == value)
            return tag.first(src->start).toString() + QStringLiteral("src=\"") + url + QLatin1Char('"')
                + tag.sliced(src->end).toString();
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
    const QString folder = documentFolder(documentFile);
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + value);
}

bool isImageData(const QByteArray &bytes)
{
    const auto at = [&](qsizetype i, const char *magic) {
        return bytes.size() >= i + qsizetype(std::strlen(magic))
            && std::memcmp(bytes.constData() + i, magic, std::strlen(magic)) == 0;
    };
    if (at(0, "\x89PNG\r\n\x1a\n") || at(0, "\xFF\xD8\xFF") || at(0, "GIF87a") || at(0, "GIF89a")
        || (at(0, "RIFF") && at(8, "WEBP")) || (at(4, "ftypavi") && bytes.size() >= 12))
        return true;
    // Bitmaps: "BM", then after the file header the size of a known information header.
    if (at(0, "BM") && bytes.size() >= 18) {
        const uchar *h = reinterpret_cast<const uchar *>(bytes.constData()) + 14;
        const quint32 infoSize = h[0] | (h[1] << 8) | (h[2] << 16) | (quint32(h[3]) << 24);
        for (const quint32 known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (infoSize == known)
                return true;
    }
    // Icons and cursors: reserved 0, type 1 or 2, then at least one image.
    if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0
        && (bytes[4] != 0 || bytes[5] != 0))
        return true;
    // SVG: text (no NUL) whose first markup, after a byte-order mark, white space, an XML declaration,
    // comments or a document type, is an svg element.
    if (bytes.contains('\0'))
        return false;
    const QByteArray head = bytes.left(4096);
    const qsizetype svg = head.indexOf("<svg");
    if (svg < 0)
        return false;
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < svg) {
        const char c = head[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (head.mid(i, 4) == "<!--") {
            const qsizetype end = head.indexOf("-->", i + 4);
            if (end < 0)
                return false;
            i = end + 3;
        } else if (head.mid(i, 2) == "<?" || head.mid(i, 2) == "<!") {
            const qsizetype end = head.indexOf('>', i);
            if (end < 0)
                return false;
            i = end + 1;
        } else {
            return false;
        }
    }
    return i == svg;
}

ResourceReader::ResourceReader(QString documentFile, QStringList outsideAllowed)
    : m_documentFile(std::move(documentFile)), m_outsideAllowed(std::move(outsideAllowed))
{
    if (!m_documentFile.isEmpty())
        m_folder = QDir(documentFolder(m_documentFile)).canonicalPath();
}

std::optional<QByteArray> ResourceReader::readBytes(const QString &value, ResourceKind kind)
{
    if (m_folder.isEmpty() || !isRelativeReference(value) || value.contains(QChar(0)) || hasHiddenPart(value)) {
        leave(value);
        return std::nullopt;
    }
    // The file the value leads to, every link followed.
    const QFileInfo info(ResolveFilePath(value, m_documentFile));
    const QString path = info.canonicalFilePath();
    if (path.isEmpty()) {
        if (!m_missing.contains(value))
            m_missing.append(value);
        return std::nullopt;
    }
    if (hasHiddenPart(partBeyondSharedFolder(path, m_folder))) {
        leave(value);
        return std::nullopt;
    }
    const bool inside = path.startsWith(m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/'));
    if (!inside && !m_outsideAllowed.contains(path)) {
        if (!info.isFile() || info.size() > kMaxResourceBytes) {
            leave(value); // would not be read if allowed: not worth a question
        } else {
            if (!m_outsideFound.contains(path))
                m_outsideFound.append(path);
            if (!m_outsideKept.contains(value))
                m_outsideKept.append(value);
        }
        return std::nullopt;
    }
    QByteArray bytes;
    try {
        bytes = DocumentFile::readRegularFile(path, kMaxResourceBytes);
    } catch (const AppError &) {
        // Missing, unreadable, not a regular file or too large: it stays a reference.
        leave(value);
        return std::nullopt;
    }
    const bool fits = kind == ResourceKind::Image ? isImageData(bytes) : !bytes.contains('\0');
    if (!fits) {
        leave(value);
        return std::nullopt;
    }
    if (!inside && !m_builtInFromOutside.contains(path))
        m_builtInFromOutside.append(path);
    return bytes;
}

QString ResourceReader::ReadExternalFile(const QString &value, ResourceKind kind)
{
    const std::optional<QByteArray> bytes = readBytes(value, kind);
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
    const std::optional<TagAttribute> href = findAttribute(tag, u"href");
    return href ? href->value : QString();
}

QString ExtractSrcFromScript(QStringView tag)
{
    if (const std::optional<TagAttribute> src = findAttribute(tag, u"src"))
        return src->value;
    return quotedValueAfter(tag, u"src=");
}

namespace {

// A style sheet's reference that resolves from the sheet's own place: no scheme, not from the root and
// not a fragment of the page; a value beginning with an escape is left as written.
bool isSheetRelative(const QString &value)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return !value.isEmpty() && !value.startsWith(u'/') && !value.startsWith(u'#') && !value.startsWith(u'\\')
        && !scheme.match(value).hasMatch();
}

// The path of a reference before its query or fragment, and the rest.
std::pair<QString, QString> splitQuery(const QString &value)
{
    static const QRegularExpression query(QStringLiteral("[?#]"));
    const qsizetype at = value.indexOf(query);
    return at < 0 ? std::pair{value, QString()} : std::pair{value.left(at), value.mid(at)};
}

// A folder's path as it can stand in any url() or string of a style sheet: quotes, parentheses, "\" and
// white space percent-encoded, as the browser reads them back.
QString cssSafePath(const QString &path)
{
    QString out;
    for (const QChar c : path) {
        if (c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u'\\' || c.isSpace() || c.unicode() < 0x20)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// A built-in style sheet's text as it reads in the document: the page now resolves its relative
// references from the document's folder, so those of a sheet named from another folder (href "css/a.css"
// or "../a.css") are written as paths from the document's folder to the same files. The local style sheets
// it imports stay references, each named as left by that path.
QString rebasedStyleSheet(const QString &css, const QString &href, ResourceReader &files)
{
    const QString sheet = splitQuery(href).first;
    const qsizetype slash = sheet.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : QDir::cleanPath(sheet.left(slash + 1));
    const bool moved = !folder.isEmpty() && folder != QLatin1String(".");
    const QString safeFolder = cssSafePath(folder);
    const auto fromDocument = [](const QString &from, const QString &path) {
        return from.isEmpty() || from == QLatin1String(".") ? QDir::cleanPath(path)
                                                            : QDir::cleanPath(from + u'/' + path);
    };
    Splicer out(css);
    for (const CssReference &reference : cssReferences(css)) {
        if (!isSheetRelative(reference.value))
            continue;
        const auto [path, rest] = splitQuery(reference.value);
        if (reference.import)
            files.leave(path.isEmpty() ? sheet + rest : fromDocument(folder, path) + rest);
        if (!moved)
            continue;
        // A reference of nothing but a query names the sheet itself.
        const QString rebased = (path.isEmpty() ? cssSafePath(sheet) : fromDocument(safeFolder, path)) + rest;
        if (QStringView(css).sliced(reference.start, reference.end - reference.start) != rebased)
            out.replace(reference.start, reference.end, rebased);
    }
    return out.result();
}

} // namespace

QString InlineExternalCSS(const QString &text, ResourceReader &files)
{
    const QStringView t(text);
    const QString eol = lineEndOf(t);
    Splicer out(text);
    qsizetype pos = 0;
    for (qsizetype i = findStartTag(t, u"link"); i >= 0; i = findStartTag(t, u"link", pos)) {
        const qsizetype gt = startTagEnd(t, i);
        if (gt < 0)
            break;
        pos = gt + 1;
        const QStringView tag = t.sliced(i, gt + 1 - i);
        if (!linkRelHas(tag, u"stylesheet"))
            continue;
        const QString href = ExtractHrefFromLink(tag);
        if (href.isEmpty() || startsWithIgnoringCase(href, u"http"))
            continue;
        if (linkRelHas(tag, u"alternate")) {
            files.leave(href);
            continue;
        }
        const QString css = files.ReadExternalFile(href, ResourceKind::StyleSheet);
        if (css.isEmpty())
            continue;
        out.replace(i, gt + 1, styleElement(tag, rebasedStyleSheet(css, href, files), eol));
    }
    return out.result();
}

QString InlineExternalJavaScript(const QString &text, ResourceReader &files)
{
    const QStringView t(text);
    const QString eol = lineEndOf(t);
    Splicer out(text);
    qsizetype pos = 0;
    for (qsizetype i = indexOfIgnoringCase(t, u"<script"); i >= 0; i = indexOfIgnoringCase(t, u"<script", pos)) {
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        const qsizetype close = indexOfIgnoringCase(t, u"</script>", gt);
        if (close < 0)
            break;
        pos = close + 9;
        const QStringView tag = t.sliced(i, gt + 1 - i);
        const QString src = ExtractSrcFromScript(tag);
        if (src.isEmpty() || startsWithIgnoringCase(src, u"http"))
            continue;
        const QString js = files.ReadExternalFile(src, ResourceKind::Script);
        if (js.isEmpty())
            continue;
        out.replace(i, pos,
                    QStringLiteral("<script type=\"text/javascript\">") + eol + inlineScriptText(js, eol) + eol
                        + QStringLiteral("</script>"));
    }
    return out.result();
}

QString inlineScriptText(const QString &script, const QString &lineEnd)
{
    QString text = escapeEndTag(script, u"</script");
    if (text.contains(QLatin1String("<!--")))
        text += lineEnd + QStringLiteral("//-->");
    return text;
}

QString ConvertImagesToBase64(const QString &text, ResourceReader &files)
{
    const QStringView t(text);
    Splicer out(text);
    qsizetype pos = 0;
    for (qsizetype i = indexOfIgnoringCase(t, u"<img"); i >= 0; i = indexOfIgnoringCase(t, u"<img", pos)) {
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
    const std::optional<QByteArray> bytes = files.readBytes(value, ResourceKind::Image);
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
    } types[] = {{"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"gif", "image/gif"},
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
    const QString eol = lineEndOf(text);
    const QString generator =
        QStringLiteral("<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->") + eol;
    qsizetype generatorAt = -1;
    QString generatorText;
    const qsizetype doctype = indexOfIgnoringCase(text, u"<!DOCTYPE");
    if (doctype < 0) {
        generatorAt = 0;
        generatorText = generator;
    } else if (const qsizetype gt = text.indexOf(QLatin1Char('>'), doctype); gt >= 0) {
        generatorAt = gt + 1;
        generatorText = eol + generator;
    }
    qsizetype viewportAt = -1;
    if (indexOfIgnoringCase(text, u"viewport") < 0)
        if (const qsizetype head = indexOfIgnoringCase(text, u"<head>"); head >= 0)
            viewportAt = head + 6;
    if (generatorAt < 0 && viewportAt < 0)
        return text;
    const QString viewportText =
        eol + QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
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

QString declareUtf8(const QString &text)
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

namespace {
// The steps that build files into the page.
QString buildInFiles(const QString &text, ResourceReader &files)
{
    probeConversionStep(QStringLiteral("InlineExternalCSS"));
    QString t = InlineExternalCSS(text, files);
    probeConversionStep(QStringLiteral("InlineExternalJavaScript"));
    advance(t, InlineExternalJavaScript(t, files));
    probeConversionStep(QStringLiteral("ConvertImagesToBase64"));
    advance(t, ConvertImagesToBase64(t, files));
    return t;
}
} // namespace

SingleFileExport ConvertToSingleFileHTML5(const QString &text, const QString &documentFile, QStringList &log,
                                          const OutsideFilesQuestion &askOutside)
{
    const BufferRun run;
    try {
        const Html5Conversion converted = ConvertToHTML5(text, log);
        if (converted.error)
            return {text, converted.error, {}, {}, {}, {}};
        // Files outside the document's folder are found on a first run that reads none of them; when the
        // user lets them be read, the steps run again with those files allowed.
        ResourceReader files(documentFile);
        QString t = buildInFiles(converted.text, files);
        if (!files.outsideFound().isEmpty() && askOutside && askOutside(files.outsideFound())) {
            files = ResourceReader(documentFile, files.outsideFound());
            advance(t, buildInFiles(converted.text, files));
        }
        probeConversionStep(QStringLiteral("OptimizeSingleFileHTML"));
        advance(t, OptimizeSingleFileHTML(t));
        advance(t, declareUtf8(t));
        return {std::move(t),    std::nullopt,        files.leftExternal(),
                files.missing(), files.outsideKept(), files.builtInFromOutside()};
    } catch (...) {
        return {text, currentExceptionMessage(), {}, {}, {}, {}};
    }
}
