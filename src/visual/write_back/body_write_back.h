#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <atomic>
#include <vector>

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

// How the source wrote the tags that a write-back replaced, by the engine's spelling of each: a tag the
// page gives back later (a page Undo of a command already written back) is written as the source had it
// (its quotes, its "/>", its capitals and spacing) rather than as the engine writes it. The alignment matched
// the two spellings by meaning, so either stands for the same tag.
//
// Each span the write-back wrote is kept too, with the source's text it replaced and the engine's text that
// text stood for: when a later write-back replaces exactly that span, still as written, by that very
// engine text (the page's Undo of the edit, or its Redo after an Undo), the span gets its old text back
// byte for byte, whatever the engine writes for it (a raw no-break space, an end tag left out, "/>").
class SourceTagSpellings {
public:
    void note(QStringView engine, QStringView source);
    // The source's spelling for the engine's, if one was noted.
    const QString *find(QStringView engine) const;
    void clear()
    {
        m_spellings.clear();
        m_written.clear();
    }

    // A span [from, to) of source, to be replaced by what stands for engine: the text it had before a
    // write-back wrote it, when that text stood for engine.
    const QString *writtenBefore(const QString &source, qsizetype from, qsizetype to, QStringView engine) const;
    // After a write-back replaced [from, to) of the source by text: the spans noted before move with it or
    // go (those it overlaps).
    void moved(qsizetype from, qsizetype to, qsizetype textSize);
    // The write-back wrote text at from of the new source, in place of before, which stood for engine.
    void noteWritten(qsizetype from, const QString &text, const QString &before, const QString &engine);

private:
    QHash<QString, QString> m_spellings;
    struct Written {
        qsizetype from = 0;
        QString text, before, engine;
    };
    std::vector<Written> m_written;
};

// One replacement of the source: [from, to) becomes text, the smallest span that holds every change.
struct BodySourceEdit {
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;
    bool placed = true;        // false: the whole body content was copied
    int regions = 0;           // the changed regions written (placed)
    qsizetype alignedFrom = 0; // where in the recorded body the alignment began (0: at its start)

    bool isEmpty() const { return from == to && text.isEmpty(); }
    // The source with the replacement made.
    QString appliedTo(const QString &source) const;
};

// A place where the alignment of a source with a recorded body can go on from, instead of from the body's
// start: right after a run of tokens both texts share, both tokenizers in data state there.
struct AlignmentStart {
    qsizetype source = 0, recorded = 0; // where the next tokens begin
    int sourceToken = 0, recordedToken = 0;
    qsizetype afterBody = -1; // where the source's body ended, when it did before
};

// The places to start from, about every `every` characters of the recorded body, for these two texts only.
// The whole body is aligned: this is done beside the program, before an edit; a set *cancel stops it
// (the answer is then incomplete, and still good).
std::vector<AlignmentStart> alignmentStarts(const QString &source, const QString &recorded,
                                            const std::atomic<bool> *cancel = nullptr, qsizetype every = 256 * 1024);

// starts: alignmentStarts() of these very texts, so that the write-back walks only from the last one well
// before the change.
// spellings, when given, is read for the tags written and takes the source's spellings of those replaced.
BodySourceEdit writeBackBodyChange(const QString &source, const QString &recorded, const BodyChange &change,
                                   const std::vector<AlignmentStart> &starts = {},
                                   SourceTagSpellings *spellings = nullptr);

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
