#pragma once

#include "markup/tag_attributes.h"

#include <QString>
#include <QStringView>

// The text side of the link commands: finding a link element in source text, reading its attributes,
// building, replacing and unwrapping link markup, and the link dialog's text rules. No widget here. A
// link's start tag is "<a" in either letter case followed by HTML white space or ">" (markup::openingTagAt).

// The four texts of a link, as the link dialog shows them: the link's record, the dialog's request and its
// answer each carry them.
struct LinkFields {
    QString linkText;
    QString url;
    QString target;
    QString title;
};

// The link record: a link found at the caret or in the selection, or the default record (nothing found).
// startPos and endPos are the found element's span in the source text, from the "<" of its start tag to
// the ">" of its "</a>", both included; they stay 0 when the link came from the visual page or nothing
// was found. visualIndex is the found element's place among the visual page's links (-1 otherwise).
struct LinkInfo : LinkFields {
    bool isExisting = false;
    qint64 startPos = 0;
    qint64 endPos = 0;
    int visualIndex = -1;
    // Whether the record carries an element's span in the source text.
    bool hasSourceSpan() const { return isExisting && endPos > startPos; }
};

// Reads the first link element of a selected piece of source text: its text (the content between the
// start tag and the first "</a>", markup kept) and its href, target and title. isExisting is always true;
// the four texts are empty when the text holds no whole element. When the first "</a>" comes before the
// start tag ends, the link text is empty and the attributes are still read.
LinkInfo ParseSelectedLink(QStringView selectedText);

// The link at a selection [selectionStart, selectionEnd) of source text:
// - a selection that holds a link's start tag and a "</a>" after it: the first such element inside it;
// - otherwise the element whose start tag is the nearest at or before selectionStart, when the position
//   lies from that start tag up to its "</a>".
// The default record when there is none. The record's span is always the element's own.
LinkInfo findSourceLink(QStringView text, qsizetype selectionStart, qsizetype selectionEnd);

// The link markup the dialog's answer makes: <a href="URL" target="TARGET" title="TITLE">TEXT</a>, the
// target and the title only when not empty. Attribute values are escaped; the text goes in as given
// (the source view writes the user's own markup; the visual view passes text escaped with
// escapeTextContent).
QString buildLinkMarkup(const QString &linkText, const QString &url, const QString &target, const QString &title);

// The element of the span [start, end] (both included) of text, with its href, target and title set to the
// given values (target and title removed when empty) and its content replaced by linkText. Every other
// attribute of the start tag stays as written, and so does an attribute whose value is unchanged.
QString rewriteLinkElement(QStringView text, qsizetype start, qsizetype end, const QString &linkText,
                           const QString &url, const QString &target, const QString &title);
// The content of the element of the span [start, end] (what stays when it is unwrapped).
QString linkElementContent(QStringView text, qsizetype start, qsizetype end);

// The link element around a position, as the replace and remove operations see it: the first opening from
// 200 characters before the position up to the position whose element (through its first "</a>") reaches
// the position.
struct LinkSpan {
    qsizetype start = -1;      // its "<"
    qsizetype tagEnd = -1;     // the ">" of its start tag
    qsizetype closeStart = -1; // the "<" of its "</a>"
    bool found() const { return start >= 0; }
    qsizetype end() const { return closeStart + 4; } // just past the "</a>"
};
LinkSpan linkSpanAtPosition(QStringView text, qint64 position);

// Unwraps the link element around position; the text unchanged when there is none (found tells).
QString RemoveLinkAtPosition(const QString &text, qint64 position, bool *found = nullptr);
// Replaces the link element around position with markup; the text unchanged when there is none.
QString ReplaceLinkAtPosition(const QString &text, qint64 position, const QString &markup, bool *found = nullptr);

// ---- the link dialog's text rules ----

// The target popup's rows: "Same Window", "New Window (_blank)", "New Tab (_blank)",
// "Parent Frame (_parent)", "Top Frame (_top)".
// The row a target selects (letter case ignored); -1 for an empty target (the popup keeps its row).
int targetRow(const QString &target);
// The target of a row; "" for row 0 and any unknown row.
QString targetForRow(int row);

// The preview of the link's markup, shown as plain text: the address ("#" when empty), the target and
// title when not empty, the link text ("Link Text" when empty); nothing trimmed or escaped.
QString linkPreviewText(const QString &linkText, const QString &url, const QString &target, const QString &title);

// Whether the address begins with a known scheme ("http://", "https://", "ftp://", "ftps://", "mailto:",
// "tel:", "//"), surrounding white space and letter case ignored.
bool IsWebURL(const QString &address);
// The path of file relative to baseFolder (a folder path; the closing "/" is added when missing), with
// "/" between components, "../" for each step up, percent-encoded as percentEncodedPath does.
// Names are compared with letter case counting. Empty when either is empty; the file's name when the
// relative path would be empty.
QString CreateRelativePath(const QString &file, const QString &baseFolder);
// The link text proposed for a chosen file: its name before the first "." (the whole name when it has
// none or begins with one).
QString linkTextForFile(const QString &fileName);
