#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <atomic>
#include <optional>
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
// its own character references and white space outside the changed characters, the texts a region writes
// again (a block a command rewrote) spell each character as the source's span did where it wrote a
// reference (or a raw no-break space or ">"), and a CR LF source keeps CR LF. A region the alignment
// cannot place safely (next to markup the parser moved or rebuilt) makes the whole body content be copied
// instead (spliceBodyContent), for this copy only.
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
    // The same change as the changed regions alone, in order and apart, each a span of the source as it
    // was: the editor makes them (from the last) in place of one replacement whose undo would hold the
    // whole text between the first region and the last twice. Empty: the one replacement above.
    struct Part {
        qsizetype from = 0, to = 0;
        QString text;
    };
    std::vector<Part> parts;
    bool placed = true;        // false: the whole body content was copied
    int regions = 0;           // the changed regions written (placed)
    qsizetype alignedFrom = 0; // where in the recorded body the alignment began (0: at its start)

    bool isEmpty() const { return from == to && text.isEmpty(); }
    // The source with the change made (through its parts when it has them).
    QString appliedTo(const QString &source) const;
};

// What the write-backs of one page wrote into the source, and what they replaced there, for the page's Undo
// and Redo of its edits: a part of the source the write-backs replaced and the page gives back gets the
// source's own bytes back, whatever the engine writes for it. It holds three things, kept from the page's
// load until the next one:
// - The source's spelling of each tag a write-back replaced, by the engine's spelling of it: a tag the
//   page gives back later (a page Undo of a command already written back) is written as the source had it
//   (its quotes, its "/>", its capitals and spacing) rather than as the engine writes it. The alignment
//   matched the two spellings by meaning, so either stands for the same tag.
// - Each span the write-backs wrote, with the source's text it replaced and the engine's texts for it
//   before and after: when a later write-back replaces a span that holds it, still as written, by the
//   engine's text of the span with just that part as it was before (the page's Undo of the edit, or its
//   Redo after an Undo), the part gets its old text back byte for byte (a raw no-break space, an end tag
//   left out, "/>"), and the rest of the span keeps the source's own text.
// - The last whole write-backs, as the page's Undo keeps its steps (bodyAgain).
class WriteBackHistory {
public:
    void note(QStringView engine, QStringView source);
    // The source's spelling for the engine's, if one was noted.
    const QString *find(QStringView engine) const;
    void clear()
    {
        m_tagSpellings.clear();
        m_written.clear();
        m_done.clear();
        m_undone.clear();
    }

    // A span [from, to) of source that stands for the engine's text was, to be replaced by what stands
    // for engine: the source's text for engine, when the span holds a part written before and engine is was
    // with that part as it was before it was written.
    std::optional<QString> writtenBefore(const QString &source, qsizetype from, qsizetype to, QStringView was,
                                         QStringView engine) const;
    // After a write-back replaced [from, to) of the source by text: the spans noted before move with it or
    // go (those it overlaps).
    void moved(qsizetype from, qsizetype to, qsizetype textSize);
    // The write-back wrote text at from of the new source, in place of before: the engine's text was
    // became now.
    void noteWritten(qsizetype from, const QString &text, const QString &before, const QString &was,
                     const QString &now);

    // Whole write-backs, kept as the page's Undo keeps its steps: when the recorded body with change (see
    // writeBackBodyChange) is the body as it was before the last write-back kept (the page's Undo of it),
    // or after the last one given back so (its Redo), and the source is as that one left it: the
    // replacement that gives the source back its bytes of then.
    std::optional<BodySourceEdit> bodyAgain(const QString &source, const QString &recorded, const BodyChange &change);
    // The write-back of change to recorded replaced [edit.from, edit.to) of source.
    void noteBody(const QString &source, const QString &recorded, const BodyChange &change, const BodySourceEdit &edit);

private:
    QHash<QString, QString> m_tagSpellings;
    struct Body {
        qsizetype common = 0, tail = 0;          // of the change, in the recorded body
        QString bodyBefore, bodyAfter;           // the body's characters between them, before and after it
        qsizetype from = 0;                      // where in the source the write-back wrote
        QString sourceBefore, sourceAfter;       // what it replaced there, and what it wrote
        qsizetype sizeBefore = 0, sizeAfter = 0; // the source's lengths
    };
    std::vector<Body> m_done, m_undone;
    struct Written {
        qsizetype from = 0;
        QString text, before;
        QString was, now; // the engine's texts for before and for text
    };
    std::vector<Written> m_written;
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
// history, when given, is the page's (WriteBackHistory): read for what the write-back writes, and told what
// it wrote and replaced.
BodySourceEdit writeBackBodyChange(const QString &source, const QString &recorded, const BodyChange &change,
                                   const std::vector<AlignmentStart> &starts = {}, WriteBackHistory *history = nullptr);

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
