/*
 * Turns the values typed in the video dialog into the text of a video element, and reads an
 * existing element back into such values. On the way out videoMarkup builds the text but judges
 * nothing, so the fields have to pass checkVideoFields first or a width of "abc" would be written
 * as typed. On the way in findVideoElementAt gives the span around a caret, and
 * ExtractVideoAttributes reads the attributes from the text of one element. The functions keep no
 * state between calls.
 */
#include "dialogs/video/video_markup.h"

#include "dialogs/common/document_paths.h"
#include "dialogs/common/number_text.h"
#include "markup/escape.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"

#include <QDir>
#include <limits>

using markup::escapeAttributeValue;
using markup::findAttribute;
using markup::findStartTag;
using markup::startTagEnd;
using markup::TagAttribute;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool startsWithWebScheme(QStringView value)
{
    return value.startsWith(u"http://", Qt::CaseInsensitive) || value.startsWith(u"https://", Qt::CaseInsensitive)
        || value.startsWith(u"//");
}

// The result begins with a space, so it can be appended straight after the tag name or another
// attribute.
QString quotedAttribute(QStringView name, QStringView value)
{
    return QLatin1Char(' ') + name.toString() + QStringLiteral("=\"") + escapeAttributeValue(value) + QLatin1Char('"');
}

// An attribute written without a value counts as absent here, so a bare "src" on a source tag
// still lets the video tag's own "src" be used.
std::optional<QString> attributeValue(QStringView text, QStringView name, qsizetype tagStart)
{
    const std::optional<TagAttribute> a = findAttribute(text, name, tagStart);
    if (!a || !a->hasValue)
        return std::nullopt;
    return a->value;
}

// Whether the whole number at the start of text (after white space and a "+") fits in 64 bits.
bool wholePartFitsInt64(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('+'))
        ++i;
    // Leading zeros would spoil the comparison by length below: "0005" has to count as one digit.
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    const qsizetype first = i;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
        ++i;
    const QStringView digits = text.mid(first, i - first);
    static const QString max = QString::number(std::numeric_limits<qint64>::max());
    // The largest value, 9223372036854775807, has 19 digits, so 18 or fewer fit and 20 or more do
    // not. Text without digits gives length 0 and passes as fitting.
    if (digits.size() != max.size())
        return digits.size() < max.size();
    return digits.compare(max) <= 0; // same length: the digit order is the numeric order
}

} // namespace

QString GetVideoMimeType(QStringView address)
{
    qsizetype end = address.size();
    // The nearer of the two marks ends the path, whichever comes first: "a.webm#t?x" is cut at the
    // "#".
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const QStringView path = address.left(end);
    // The last dot may lie in a folder or host name. "media.v2/clip" then gives the extension
    // "v2/clip", which matches no entry and falls through to the default type.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("video/mp4");
    const QString extension = path.mid(dot + 1).toString().toLower();
    static const struct {
        const char *extension;
        const char *type;
    } types[] = {
        {"mp4", "video/mp4"},      {"webm", "video/webm"}, {"ogv", "video/ogg"},
        {"ogg", "video/ogg"},      {"avi", "video/avi"},   {"mov", "video/quicktime"},
        {"wmv", "video/x-ms-wmv"}, {"flv", "video/x-flv"}, {"mkv", "video/x-matroska"},
    };
    for (const auto &t : types) {
        if (extension == QLatin1String(t.extension))
            return QLatin1String(t.type);
    }
    return QStringLiteral("video/mp4");
}

QString MakeRelativePath(const QString &documentFile, const QString &value)
{
    // The scheme test has to stay beside the absolute path test: "//host/clip.mp4" begins with a
    // slash and would otherwise be taken for a local path on Linux.
    if (startsWithWebScheme(value) || !QDir::isAbsolutePath(value))
        return value;
    return documentRelativePath(documentFile, value);
}

QString videoMarkup(const VideoFields &fields, const QString &documentFile)
{
    const QString width = fields.width.trimmed();
    const QString height = fields.height.trimmed();
    const QString poster = fields.poster.trimmed();

    QString out = QStringLiteral("<video");
    if (!width.isEmpty())
        out += quotedAttribute(u"width", width);
    if (!height.isEmpty())
        out += quotedAttribute(u"height", height);
    if (fields.controls)
        out += QStringLiteral(" controls");
    if (fields.autoplay)
        out += QStringLiteral(" autoplay");
    if (fields.loop)
        out += QStringLiteral(" loop");
    if (fields.muted)
        out += QStringLiteral(" muted");
    // The poster has no mode of its own, so web addresses and local paths both come this way;
    // MakeRelativePath tells them apart.
    if (!poster.isEmpty())
        out += quotedAttribute(u"poster", MakeRelativePath(documentFile, poster));
    out += QLatin1Char('>') + kLineEnd;

    const QString source =
        fields.urlMode ? fields.url.trimmed() : MakeRelativePath(documentFile, fields.file.trimmed());
    if (!source.isEmpty()) {
        // A file's path has no query or fragment: its "?" and "#" are part of the name.
        const QString type = GetVideoMimeType(fields.urlMode ? source : percentEncodedPath(source));
        out += QStringLiteral("  <source") + quotedAttribute(u"src", source) + quotedAttribute(u"type", type)
            + QLatin1Char('>') + kLineEnd;
    }
    out += QStringLiteral("  Your browser does not support the video tag.") + kLineEnd;
    out += QStringLiteral("</video>");
    return out;
}

qint64 videoDimensionNumber(QStringView text)
{
    const qint64 number = leadingInteger(text);
    // When leadingInteger answers the largest value, the digits decide whether it was really
    // typed: "9223372036854775807" is kept, while "9223372036854775808" has the same length but
    // compares higher and gives 0.
    if (number == std::numeric_limits<qint64>::max() && !wholePartFitsInt64(text))
        return 0;
    return number;
}

std::optional<VideoRefusal> checkVideoFields(const VideoFields &fields)
{
    if (fields.urlMode) {
        const QString url = fields.url.trimmed();
        if (url.isEmpty())
            return VideoRefusal{QStringLiteral("Please enter a video URL."), VideoField::VideoURL};
        if (!startsWithWebScheme(url))
            return VideoRefusal{QStringLiteral("Please enter a valid URL (starting with http://, https://, or //)."),
                                VideoField::VideoURL};
    } else if (fields.file.trimmed().isEmpty()) {
        return VideoRefusal{QStringLiteral("Please select a video file."), VideoField::Browse};
    }
    // Blank means no width and passes. Only the leading number is judged, so "50%" counts as 50
    // and videoMarkup later writes it whole.
    if (!fields.width.trimmed().isEmpty() && videoDimensionNumber(fields.width.trimmed()) <= 0)
        return VideoRefusal{QStringLiteral("Width must be a positive number."), VideoField::Width};
    if (!fields.height.trimmed().isEmpty() && videoDimensionNumber(fields.height.trimmed()) <= 0)
        return VideoRefusal{QStringLiteral("Height must be a positive number."), VideoField::Height};
    return std::nullopt;
}

VideoInfo ExtractVideoAttributes(QStringView elementText)
{
    VideoInfo info;
    const qsizetype video = findStartTag(elementText, u"video");
    if (video < 0)
        return info;
    const qsizetype videoEnd = startTagEnd(elementText, video);
    if (videoEnd >= 0) {
        // The search runs to the end of elementText, so the caller must pass one element alone, or
        // the source of a later one could be picked up. A video tag that is never closed skips
        // this step, and its own attributes are still read.
        const qsizetype source = findStartTag(elementText, u"source", videoEnd + 1);
        if (source >= 0)
            info.src = attributeValue(elementText, u"src", source);
    }
    if (!info.src)
        info.src = attributeValue(elementText, u"src", video);
    info.width = attributeValue(elementText, u"width", video);
    info.height = attributeValue(elementText, u"height", video);
    info.poster = attributeValue(elementText, u"poster", video);
    // A flag is on by its mere presence, as HTML defines boolean attributes: controls="false"
    // still ticks the box.
    info.controls = findAttribute(elementText, u"controls", video).has_value();
    info.autoplay = findAttribute(elementText, u"autoplay", video).has_value();
    info.loop = findAttribute(elementText, u"loop", video).has_value();
    info.muted = findAttribute(elementText, u"muted", video).has_value();
    return info;
}

std::optional<VideoElementSpan> findVideoElementAt(QStringView text, qsizetype caret)
{
    const QStringView closing = u"</video>";
    // Holds the first element that merely shares a line with the caret while the search goes on.
    // With spans 0 to 15 and 16 to 31 on one line and the caret at 20, the first is kept here, but
    // the second is returned.
    std::optional<VideoElementSpan> byLine;
    qsizetype start = findStartTag(text, u"video");
    while (start >= 0) {
        const qsizetype close = markup::indexOfIgnoringCase(text, closing, start + 1);
        // With no closing tag after this start there is none after a later one either, so the
        // search can end.
        if (close < 0)
            break;
        // A "<video" before this closing tag starts the element afresh.
        const qsizetype restart = findStartTag(text, u"video", start + 1);
        if (restart >= 0 && restart < close) {
            start = restart;
            continue;
        }
        const VideoElementSpan span{start, close + closing.size()};
        // The end counts as inside, so a caret right behind the closing tag still selects the
        // element.
        if (span.start <= caret && caret <= span.end)
            return span;
        if (!byLine) {
            // On the first line lastIndexOf answers -1, which makes the line start 0.
            const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), span.start) + 1;
            qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), span.end);
            if (lineEnd < 0)
                lineEnd = text.size();
            if (lineStart <= caret && caret <= lineEnd)
                byLine = span;
        }
        start = findStartTag(text, u"video", span.end);
    }
    return byLine;
}

// Narrower than startsWithWebScheme: a "//" address is not counted here, though checkVideoFields
// accepts one in URL mode. In file mode MakeRelativePath leaves it as typed, so the address is
// kept.
bool isVideoWebAddress(QStringView src)
{
    return src.startsWith(u"http://", Qt::CaseInsensitive) || src.startsWith(u"https://", Qt::CaseInsensitive);
}
