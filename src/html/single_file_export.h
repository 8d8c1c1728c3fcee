#pragma once

#include "document/page_files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// The single-file HTML5 export: the document converted to HTML5, with the local style sheets, scripts and
// images it names copied into it, so that one file carries the whole page.

// ---- local files a document names ----

// A reference value (an href or src, as written) as a file path: relative values inside the folder of
// documentFile (native path), anything else unchanged: values beginning with "/" or "\", drive-letter
// paths, "file:" values, and every value of a never-saved document (documentFile empty).
QString ResolveFilePath(const QString &value, const QString &documentFile);

// What a file is copied into: each takes only bytes that fit it.
enum class ResourceKind { StyleSheet, Script, Image };

// Whether bytes are an image by their signature (PNG, JPEG, GIF, WebP, BMP, icon, AVIF) or SVG text.
bool isImageData(const QByteArray &bytes);

// Reads the local files a document names. Only relative values of a saved document are read, and only
// regular files up to kMaxResourceBytes; devices, pipes and folders are never opened for reading. A value
// is resolved with every symbolic link followed. Files in the document's folder and the folders below it
// are read; a file outside them only when its resolved path is in outsideAllowed, otherwise it is noted
// unread. Never read: a file with a hidden name or under a hidden folder (a name beginning with "."), a
// style sheet or script holding NUL bytes, an image whose bytes are not an image.
class ResourceReader {
public:
    explicit ResourceReader(QString documentFile, QStringList outsideAllowed = {});

    // The file's text (UTF-8, else Windows-1252; a byte-order mark dropped); empty when nothing was read
    // or the file is empty.
    QString ReadExternalFile(const QString &value, ResourceKind kind);
    // The file's bytes; none when it cannot be read.
    std::optional<QByteArray> readBytes(const QString &value, ResourceKind kind);

    // Values left as references: not readable, not a regular file, too large, empty, hidden, not fitting
    // their element, absolute, of a never-saved document, or kept as a reference by their step. In order,
    // each once.
    const QStringList &leftExternal() const { return m_leftExternal; }
    // Values whose file is not there (nothing, or a broken link, at the path they lead to). In order, each
    // once.
    const QStringList &missing() const { return m_missing; }
    // Leaves a value as a reference.
    void leave(const QString &value);
    // Files outside the document's folder that were not allowed, and so not read: their resolved paths,
    // and the values that named them (left as references).
    const QStringList &outsideFound() const { return m_outsideFound; }
    const QStringList &outsideKept() const { return m_outsideKept; }
    // Files outside the document's folder that were read: their resolved paths.
    const QStringList &builtInFromOutside() const { return m_builtInFromOutside; }

private:
    QString m_documentFile;
    QString m_folder; // the document's folder, every link followed
    QStringList m_outsideAllowed;
    QStringList m_leftExternal;
    QStringList m_missing;
    QStringList m_outsideFound;
    QStringList m_outsideKept;
    QStringList m_builtInFromOutside;
};

// ---- the export's steps ----

// The value of a link tag's href as the browser reads the attribute (any case, spaces around "=", any
// quotes or none); empty when it has none.
QString ExtractHrefFromLink(QStringView tag);
// The value of a start tag's src attribute as the browser reads it; without one, the value after the
// first "src=" (data-src counts), between double quotes, else single quotes; empty when there is none.
// The script and image steps share it.
QString ExtractSrcFromScript(QStringView tag);
inline QString ExtractSrcFromImg(QStringView tag)
{
    return ExtractSrcFromScript(tag);
}

// Replaces every link to a local style sheet (rel holding "stylesheet") that can be read by a style element
// holding its text (and its media). The text cannot end the element early: "</style" is written
// "<\/style". The relative url() and @import values of a sheet from another folder are written from the
// document's folder, so that they name the files they named from the sheet's place; the local sheets it
// imports stay references. An alternate style sheet, which no style element can be, stays a reference.
QString InlineExternalCSS(const QString &text, ResourceReader &files);
// Replaces every script element that loads a local file that can be read by an inline script holding its
// text, written so that it can neither end the element early nor run it past its end tag (see
// inlineScriptText).
QString InlineExternalJavaScript(const QString &text, ResourceReader &files);
// A script's text as an inline script element holds it: "</script" is written "<\/script", and a text
// holding "<!--" ends with a line "//-->" (a comment to JavaScript) that takes the HTML parser out of the
// escaped text a "<!--" begins, where a "<script" in the text would make the element's own end tag part of
// its text and the element swallow the rest of the page.
QString inlineScriptText(const QString &script, const QString &lineEnd = QStringLiteral("\r\n"));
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
QString declareUtf8(const QString &text);

// Asked once, before any file outside the document's folder is read, with those files' resolved paths;
// true lets them be read. Without it no such file is read.
using OutsideFilesQuestion = std::function<bool(const QStringList &paths)>;

struct SingleFileExport {
    QString text;
    std::optional<QString> error;   // a step failed: nothing is to be written
    QStringList leftExternal;       // local references that stayed references
    QStringList missing;            // local references whose file is not there
    QStringList outsideKept;        // references to files outside the document's folder, not read
    QStringList builtInFromOutside; // files outside the document's folder built in: their paths
};
// The whole export: HTML5 conversion (refilling log), style sheets, scripts, images, the generator comment
// and viewport, the UTF-8 declaration. documentFile is the open document's file (empty when never saved).
// When the page names files outside the document's folder, askOutside is asked once, before any of them
// is read; a later file outside it (named by one of those files) is not read.
SingleFileExport ConvertToSingleFileHTML5(const QString &text, const QString &documentFile, QStringList &log,
                                          const OutsideFilesQuestion &askOutside = {});
