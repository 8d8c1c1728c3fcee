#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The single-file HTML5 export: the document converted to HTML5, with the local style sheets, scripts and
// images it names copied into it, so that one file carries the whole page.

// ---- local files a document names ----

// The largest file the export copies into a page.
constexpr qint64 kMaxResourceBytes = 50LL * 1024 * 1024;

// A reference value (an href or src, as written) as a file path: relative values inside the folder of
// documentFile (native path), anything else unchanged: values beginning with "/" or "\", drive-letter
// paths, "file:" values, and every value of a never-saved document (documentFile empty).
QString ResolveFilePath(const QString &value, const QString &documentFile);

// Reads the local files a document names. Only relative values of a saved document are read, and only
// regular files up to kMaxResourceBytes; devices, pipes and folders are never opened for reading. Every
// value that named something to read but gave nothing is remembered, in order, once.
class ResourceReader {
public:
    explicit ResourceReader(QString documentFile) : m_documentFile(std::move(documentFile)) {}

    // The file's text (UTF-8, else Windows-1252; a byte-order mark dropped); empty when nothing was read
    // or the file is empty.
    QString ReadExternalFile(const QString &value);
    // The file's bytes; none when it cannot be read.
    std::optional<QByteArray> readBytes(const QString &value);

    // Values left as references: not found, not readable, not a regular file, too large, empty, absolute,
    // or of a never-saved document.
    const QStringList &leftExternal() const { return m_leftExternal; }

private:
    void leave(const QString &value);

    QString m_documentFile;
    QStringList m_leftExternal;
};

// ---- the export's steps ----

// The value of a link tag's href, between double quotes, else single quotes; empty when it has none.
QString ExtractHrefFromLink(QStringView tag);
// The value of the first "src=" in a start tag (data-src counts), between double quotes, else single
// quotes; empty when it has none. The script and image steps share it.
QString ExtractSrcFromScript(QStringView tag);
inline QString ExtractSrcFromImg(QStringView tag) { return ExtractSrcFromScript(tag); }

// Replaces every link to a local style sheet that can be read by a style element holding its text (and
// its media). The text cannot end the element early: "</style" is written "<\/style".
QString InlineExternalCSS(const QString &text, ResourceReader &files);
// Replaces every script element that loads a local file that can be read by an inline script holding its
// text; "</script" is written "<\/script".
QString InlineExternalJavaScript(const QString &text, ResourceReader &files);
// Replaces the source of every image that names a local file that can be read by a data URL.
QString ConvertImagesToBase64(const QString &text, ResourceReader &files);
// "data:" + media type + ";base64," + the file's bytes in base64 on one line; empty when nothing was read.
QString ConvertImageToBase64(const QString &value, ResourceReader &files);
// The media type for an image file name, by its extension; "image/jpeg" for anything unknown.
QString GetImageMimeType(const QString &fileName);

// Adds the generator comment after the document type (or first) and, when the text names no viewport,
// the viewport line after "<head>".
QString OptimizeSingleFileHTML(const QString &text);
// The export is written as UTF-8: a meta charset or content-type charset naming another encoding, and an
// XML declaration's encoding, say UTF-8 instead.
QString DeclareUtf8(const QString &text);

struct SingleFileExport {
    QString text;
    std::optional<QString> error; // a step failed: nothing is to be written
    QStringList leftExternal;     // local references that stayed references
};
// The whole export: HTML5 conversion (refilling log), style sheets, scripts, images, the generator comment
// and viewport, the UTF-8 declaration. documentFile is the open document's file (empty when never saved).
SingleFileExport ConvertToSingleFileHTML5(const QString &text, const QString &documentFile, QStringList &log);
