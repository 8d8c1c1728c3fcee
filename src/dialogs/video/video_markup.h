#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// The text side of the video dialog and commands: the <video> markup of the dialog's fields, its source
// type, the path written for a chosen file, the checks OK makes, and reading an existing element back.
// No widget here.

// What the video dialog's fields hold, as typed (untrimmed).
struct VideoFields {
    bool urlMode = true; // "URL/Link:" selected; otherwise "Local File:"
    QString url;
    QString file;
    QString width;
    QString height;
    QString poster;
    bool controls = false;
    bool autoplay = false;
    bool loop = false;
    bool muted = false;
};

// The type of a video source by its extension, compared in lower case: mp4, webm, ogv/ogg, avi, mov, wmv,
// flv and mkv; "video/mp4" for any other or none. The extension is what follows the last "." of the
// address up to a "?" or "#" ("clip.webm?start=5" is video/webm).
QString GetVideoMimeType(QStringView address);

// The value written for a source or poster field (trimmed): a web address ("http://", "https://" or
// "//", letter case ignored) and any value that is not an absolute path stay as typed; an absolute path is
// made relative to the document's folder where it lies in that folder's tree ("media/clip.webm"), and
// stays the full path otherwise or while the document was never saved (documentFile empty).
QString MakeRelativePath(const QString &documentFile, const QString &value);

// The <video> element of the fields, its lines joined by CR LF and no line ending after "</video>":
//   <video width="W" height="H" controls autoplay loop muted poster="P">
//     <source src="S" type="T">
//     Your browser does not support the video tag.
//   </video>
// Each attribute only when its field is not blank or its box ticked, the source line only with a source.
// Values are trimmed and escaped for a double-quoted attribute.
QString videoMarkup(const VideoFields &fields, const QString &documentFile);

// The number a width or height field stands for: the whole number at the start of its trimmed text, 0
// when it does not start with one, and 0 (not positive) when it lies beyond the 64-bit range.
qint64 videoDimensionNumber(QStringView text);

// The control OK puts the focus on when a check refuses the fields.
enum class VideoField { VideoURL, Browse, Width, Height };

struct VideoRefusal {
    QString message;
    VideoField focus;
};

// OK's checks in order; the first that fails, or nothing when the fields may be accepted:
// URL mode: a blank address, then an address that does not begin with "http://", "https://" or "//";
// file mode: no file; then a given width, then a given height, whose number is not positive.
std::optional<VideoRefusal> checkVideoFields(const VideoFields &fields);

// The attributes of an existing <video> element: what is absent stays unset.
struct VideoInfo {
    std::optional<QString> src{};
    std::optional<QString> width{};
    std::optional<QString> height{};
    std::optional<QString> poster{};
    bool controls = false;
    bool autoplay = false;
    bool loop = false;
    bool muted = false;
    bool operator==(const VideoInfo &) const = default;
};

// Reads an element's text ("<video" ... "</video>"): "src" from its first <source> tag, else from the
// video tag; width, height, poster and the four flags from the video tag. Names match whole ("data-src"
// is not "src"); values as written (quoted either way or unquoted), not unescaped.
VideoInfo ExtractVideoAttributes(QStringView elementText);

// A <video> element in source text: [start, end) runs from its "<video" to just past its "</video>".
struct VideoElementSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The video element that holds the caret: one whose lines (from the start of the line of its "<video" to
// the end of the line of its "</video>") hold it, preferring one whose own text holds it. An element runs
// from a "<video" to the first "</video>" after it; a later "<video" before that closing tag starts the
// element afresh. Nothing when no element holds the caret.
std::optional<VideoElementSpan> findVideoElementAt(QStringView text, qsizetype caret);

// Whether a source read from markup is a web address for the dialog's URL mode: "http://" or "https://",
// letter case ignored.
bool isVideoWebAddress(QStringView src);
