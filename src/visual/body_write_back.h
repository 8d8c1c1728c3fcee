#pragma once

#include <QString>

// Writing the visual view's edits back into the source, as a patch.
//
// The page body as recorded when the page loaded (recorded) and as it is now (current) are both the
// engine's serialisation of the body. Their difference is found token by token (start tags, end tags,
// text, comments) and, inside text, character by character. Each changed region is then placed in the
// source through an alignment of the recorded body with the source body: tokens match when they mean the
// same (same tag name and attributes with decoded values, same decoded text); tokens the parser added
// (an implied tbody or end tag) or ignored (a stray end tag, a second body tag) match nothing. A region
// replaces only its own span of the source, with the engine's text for it; inside a text the source keeps
// its own character references and white space outside the changed characters, and a CR LF source keeps
// CR LF. A region the alignment cannot place safely (next to markup the parser moved or rebuilt) makes
// the whole body content be copied instead (spliceBodyContent), for this copy only.
//
// The work follows the size of the change and where it lies, not the size of the page: the current body
// is never built whole, the alignment keeps only the tokens near the change, and the answer is one
// replacement of a span of the source.

// The current body as the page reports it: the recorded body with its characters
// [common, recorded.size() - tail) replaced by middle.
struct BodyChange {
    qsizetype common = 0;
    qsizetype tail = 0;
    QString middle;
};

// The change of the body between two whole texts (for callers that hold both).
BodyChange bodyChangeBetween(const QString &recorded, const QString &current);

// One replacement of the source: [from, to) becomes text, the smallest span that holds every change.
struct BodySourceEdit {
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;
    bool placed = true; // false: the whole body content was copied
    int regions = 0;    // the changed regions written (placed)

    bool isEmpty() const { return from == to && text.isEmpty(); }
    // The source with the replacement made.
    QString appliedTo(const QString &source) const;
};

BodySourceEdit writeBackBodyChange(const QString &source, const QString &recorded, const BodyChange &change);

// The same for whole texts, answering the new source.
struct BodyWriteBack {
    QString text;       // the new source
    bool placed = true; // false: the whole body content was copied
    int regions = 0;    // the changed regions written (placed)
};

BodyWriteBack writeBackBodyEdits(const QString &source, const QString &recorded, const QString &current);

// The source with its body content (findBodySpan) replaced by pageBody, in the source's line ends: what
// the parser puts into the body goes, what it keeps out of it (the head, the landmarks and comments after
// the body) stays as written.
QString spliceBodyContent(const QString &source, const QString &pageBody);
