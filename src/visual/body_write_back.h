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
struct BodyWriteBack {
    QString text;        // the new source
    bool placed = true;  // false: the whole body content was copied
    int regions = 0;     // the changed regions written (placed)
};

BodyWriteBack writeBackBodyEdits(const QString &source, const QString &recorded, const QString &current);
