// A large change of the source editor's text made, taken back and made again in parts (Replace All's), the
// window answering between two.
#include "platform/source_editor.h"

#include "platform/background_styling.h"
#include "platform/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

using Sci = QsciScintillaBase;

// The token of the undo action that marks a part of a change made in parts: its mark, its bits for the part
// that starts the change and the one that ends it, and between them the part's number (its extent's key).
constexpr int kPartMark = 0x5a000000;
constexpr int kPartMarkMask = int(0xff000000);
constexpr int kFirstPart = 1;
constexpr int kLastPart = 2;
constexpr int kPartNumberMask = 0x3fffff;
// The token of an action that changes nothing, joined to the step before it: the end of a change in parts
// that was cancelled and taken back, which leaves no Redo of it.
constexpr int kTakenBackToken = 0x5b000000;
// How long parts are made, taken back or made again before the window answers.
constexpr qint64 kPartsStretchNs = 16'000'000;
// How long a change in parts runs before its progress prompt shows (at once on the user's input).
constexpr int kProgressDelayMs = 500;

// Colours the editor's text from styledTo once its view has painted after a change made in parts (or, should
// it not paint, soon), in slices of a few milliseconds, one a turn of the window's events, down to the end of
// the view; the editor's background colouring goes on from there. Colouring the text above the view in
// larger slices, each with a repaint of the whole view (Scintilla repaints it whenever text above it is
// coloured), would colour as much again before each repaint drew.
class ColourAfterPaint : public QObject {
public:
    ColourAfterPaint(SourceEditor &editor, long styledTo) : QObject(&editor), m_editor(editor), m_at(styledTo)
    {
        editor.viewport()->installEventFilter(this);
        QTimer::singleShot(kLatestStartMs, this, &ColourAfterPaint::start);
        m_slices.setInterval(0);
        connect(&m_slices, &QTimer::timeout, this, &ColourAfterPaint::slice);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Posted while the paint runs, so taken after it.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, &ColourAfterPaint::start, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr int kLatestStartMs = 200;
    static constexpr qint64 kSliceNs = 8'000'000;

    void start()
    {
        if (m_started)
            return;
        m_started = true;
        m_editor.viewport()->removeEventFilter(this);
        m_version = m_editor.textVersion();
        // Plain text is coloured whole already when asked.
        if (m_editor.showsPlainText()) {
            handOver();
            return;
        }
        m_slices.start();
    }

    void slice()
    {
        // Another change meanwhile: the editor colours from the first place either left uncoloured.
        if (m_editor.textVersion() != m_version || m_editor.showsPlainText()) {
            handOver();
            return;
        }
        // Text the editor was told to colour again meanwhile (by another colouring let go) comes first.
        m_editor.holdStyling(m_at);
        const long length = m_editor.byteLength();
        const long lastLine =
            m_editor.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                   static_cast<unsigned long>(m_editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)
                                                              + m_editor.SendScintilla(Sci::SCI_LINESONSCREEN)));
        const long viewEnd = std::min<long>(
            length, m_editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1)));
        if (m_at >= viewEnd || m_at >= length) {
            handOver();
            return;
        }
        // As many bytes as the slices so far coloured in kSliceNs, ending at a line's end.
        const long want = std::clamp<long>(long(double(kSliceNs) * m_bytesPerNs), kLeastSlice, length - m_at);
        const long endLine = m_editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_at + want));
        const long end = std::min<long>(
            length, m_editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(endLine + 1)));
        QElapsedTimer t;
        t.start();
        m_editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<unsigned long>(m_at), end);
        const qint64 took = std::max<qint64>(t.nsecsElapsed(), 1);
        m_bytesPerNs = double(end - m_at) / double(took);
        m_at = end;
        // The rest stays held: a paint colours nothing before it draws.
        long held = length;
        m_editor.holdStyling(held);
    }

    void handOver()
    {
        m_slices.stop();
        m_editor.holdStyling(m_at); // lowered to a change made meanwhile
        m_editor.releaseStyling(m_at);
        // A paint of a corner of the view sets the editor's background colouring going again.
        m_editor.viewport()->update(0, 0, 1, 1);
        deleteLater();
    }

    static constexpr long kLeastSlice = 4096;
    SourceEditor &m_editor;
    long m_at;
    quint64 m_version = 0;
    bool m_started = false;
    double m_bytesPerNs = 0.005; // 5 MB a second until measured
    QTimer m_slices;
};

} // namespace

bool SourceEditor::replaceInParts(const std::vector<Piece> &pieces, const QString &progressText,
                                  const std::function<long(long)> &moved)
{
    if (pieces.empty())
        return true;
    // The editor paints once all parts are in: a paint between two would colour the text from the part just
    // made to the view again each time. That paint lays out the view alone, the colouring still held; the
    // colouring goes on from the first change in the turn after it, in slices of its own: with it in the
    // same turn as the paint, and the last part before it, the window would wait for the three at once.
    const QPointer<SourceEditor> self = this;
    Wait wait(progressText, kProgressDelayMs);
    endChangeInParts();
    ViewPlace place(*this);
    enum class Outcome { Stopped, Made, TakenBack } outcome = Outcome::Stopped;
    m_makingParts = true;
    viewport()->setUpdatesEnabled(false);
    long styledTo = byteLength();
    const auto paintAtEnd = qScopeGuard([&] {
        if (!self)
            return;
        m_makingParts = false;
        if (outcome == Outcome::Made)
            place.moveWith(moved);
        if (outcome != Outcome::Stopped)
            place.restore();
        viewport()->setUpdatesEnabled(true);
        new ColourAfterPaint(*this, styledTo);
    });
    // The editor's buffer is first made as large as the text will be, in a step of its own: grown as the
    // parts come in, the whole text would be copied, and its new memory first touched, each time it grew.
    // The editor grows it for a part that would fill it exactly too: room for the largest part more.
    long length = byteLength();
    long largest = 0;
    for (const Piece &piece : pieces) {
        length += long(piece.text.size()) - (piece.end - piece.start);
        largest = std::max(largest, long(piece.text.size()));
    }
    length += largest + 1;
    bool allocated = false;
    // The window answers before a step that might take the stretch since it last answered past its bound,
    // judged by the longest step so far; before the first too, after what the change took to get ready.
    QElapsedTimer stretch;
    stretch.start();
    qint64 longest = 0;
    int made = 0;
    for (auto piece = pieces.rbegin(); piece != pieces.rend();) {
        if (made == 0 || stretch.nsecsElapsed() + longest > kPartsStretchNs) {
            const quint64 version = m_textVersion;
            const bool goOn = wait.between();
            if (!self)
                return false;
            if (!goOn) {
                // Cancelled: what was made is taken back. Quitting: the program ends as it is.
                if (wait.end() == Wait::End::Cancelled && made > 0) {
                    takePartsBack(SCI_UNDO, made, true);
                    outcome = Outcome::TakenBack;
                }
                return false;
            }
            // Another change meanwhile: the parts left are not made.
            if (m_textVersion != version)
                return false;
            stretch.restart();
        }
        const qint64 stepStart = stretch.nsecsElapsed();
        if (!allocated) {
            SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(length));
            allocated = true;
        } else {
            makePart(*piece, piece == pieces.rbegin(), piece + 1 == pieces.rend());
            holdStyling(styledTo);
            ++made;
            ++piece;
        }
        longest = std::max(longest, stretch.nsecsElapsed() - stepStart);
    }
    outcome = Outcome::Made;
    return true;
}

bool SourceEditor::replaceSpanInParts(long start, long end, const QByteArray &utf8)
{
    // Any cut is right for the text (each part puts in the new text between two cuts where the old between
    // its two went); cuts at line starts at the same share of the old and the new span keep the lines near
    // where they were. Where no line starts near that share (a long line), a character start there.
    constexpr qsizetype kPieceBytes = 512 * 1024;
    const long oldSize = end - start;
    const qsizetype newSize = utf8.size();
    const qsizetype count =
        std::max<qsizetype>(1, (std::max<qsizetype>(newSize, oldSize) + kPieceBytes - 1) / kPieceBytes);
    const auto oldCutNear = [&](long at) {
        const long line = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
        const long next = sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        return next >= at && next - at < kPieceBytes / 4 ? std::min(next, end) : characterStartAtOrBefore(at);
    };
    const auto newCutNear = [&](qsizetype at) {
        const qsizetype lineEnd = utf8.indexOf('\n', at);
        if (lineEnd >= 0 && lineEnd - at < kPieceBytes / 4)
            return lineEnd + 1;
        while (at > 0 && (uchar(utf8.at(at)) & 0xC0) == 0x80)
            --at;
        return at;
    };
    std::vector<Piece> pieces;
    long oldAt = start;
    qsizetype newAt = 0;
    for (qsizetype i = 1; i <= count; ++i) {
        long oldCut = end;
        qsizetype newCut = newSize;
        if (i < count) {
            oldCut = std::max(oldAt, oldCutNear(start + long(double(oldSize) * i / count)));
            newCut = std::max(newAt, newCutNear(qsizetype(double(newSize) * i / count)));
        }
        // Each piece's text is read where it lies in utf8, which outlives them: copied, the pieces of a large
        // change took the window a stretch of their own.
        pieces.push_back({oldAt, oldCut, QByteArray::fromRawData(utf8.constData() + newAt, newCut - newAt)});
        oldAt = oldCut;
        newAt = newCut;
    }
    // Where the user is: the same share of the span.
    const double ratio = oldSize > 0 ? double(newSize) / double(oldSize) : 0;
    return replaceInParts(pieces, QStringLiteral("Changing the text…"), [=, this](long position) {
        if (position <= start)
            return position;
        if (position >= end)
            return position + long(newSize) - oldSize;
        return characterStartAtOrBefore(start + long(double(position - start) * ratio));
    });
}

void SourceEditor::makePart(const Piece &piece, bool first, bool last)
{
    // Each part's place, for its Undo and Redo: either takes its text out where the other goes in, in the
    // text as it is then (the parts before it in the text not made, or taken back, at that time).
    m_lastPartNumber = (m_lastPartNumber + 1) & kPartNumberMask;
    m_partExtents.insert(m_lastPartNumber, {piece.start, piece.end - piece.start, long(piece.text.size())});
    keepPartFolds(piece.start, piece.end - piece.start, long(piece.text.size()));
    // Marked at both ends of its step: Undo and Redo, which take a step's actions in opposite orders, hear
    // of the part before they change the text, and the view is held before it would ask to paint.
    const unsigned long token = static_cast<unsigned long>(kPartMark | (m_lastPartNumber << 2)
                                                           | (first ? kFirstPart : 0) | (last ? kLastPart : 0));
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_ADDUNDOACTION, token, 0L);
    replaceBytes(piece.start, piece.end, piece.text);
    SendScintilla(SCI_ADDUNDOACTION, token, 0L);
    SendScintilla(SCI_ENDUNDOACTION);
    putBackPartFolds();
}

void SourceEditor::keepPartFolds(long start, long takenOut, long putIn)
{
    // The lines a part takes out, but for the one it starts in, which stays: their folds go back where the
    // text put in has as many lines. Read before Scintilla shows the lines of the text it deletes.
    if (m_partFolds.kept)
        return;
    const long firstLine = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    m_partFolds.kept = true;
    m_partFolds.lines =
        m_folds.keep(firstLine + 1, sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start + takenOut)));
    m_partFolds.insertedAt = start;
    m_partFolds.insertedLength = putIn;
}

void SourceEditor::holdStyling(long &styledTo)
{
    styledTo = std::min(styledTo, sci(SCI_GETENDSTYLED));
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(byteLength()), 0L);
}

void SourceEditor::releaseStyling(long styledTo)
{
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(std::min(styledTo, byteLength())), 0L);
    m_backgroundStyling->resume();
}

void SourceEditor::undo()
{
    QsciScintilla::undo();
    if (m_partsQueued)
        takeRestOfChange();
}

void SourceEditor::redo()
{
    QsciScintilla::redo();
    if (m_partsQueued)
        takeRestOfChange();
}

void SourceEditor::endChangeInParts()
{
    m_nextPartStep = 0;
    if (!m_makingParts)
        m_viewPlace.reset();
}

void SourceEditor::notePartOfChange(bool undone, int token)
{
    if ((token & kPartMarkMask) != kPartMark)
        return;
    // Heard before the part's text changes (and after, at the other end of its step).
    const auto extent = m_partExtents.constFind((token >> 2) & kPartNumberMask);
    if (extent != m_partExtents.cend())
        keepPartFolds(extent->start, undone ? extent->putIn : extent->takenOut,
                      undone ? extent->takenOut : extent->putIn);
    if (m_takingBack)
        return;
    m_partTaken = true;
    // Undo goes on until the first part is taken back, Redo until the last is made again.
    const bool more = !(token & (undone ? kFirstPart : kLastPart));
    m_nextPartStep = more ? (undone ? SCI_UNDO : SCI_REDO) : 0;
    if (!m_partsQueued) {
        m_partsQueued = true;
        // Heard before the first part changes the text: the view stays where the user is, rather than going
        // where the last part taken was, as Scintilla's Undo and Redo would take it.
        m_viewPlace.emplace(*this);
        // The view paints once all parts are in: a paint between two would colour the text from the part
        // just taken to the view again each time.
        viewport()->setUpdatesEnabled(false);
        QMetaObject::invokeMethod(this, &SourceEditor::takeRestOfChange, Qt::QueuedConnection);
    }
}

void SourceEditor::putBackPartFolds()
{
    const PartFolds folds = std::exchange(m_partFolds, PartFolds{});
    if (!folds.lines)
        return;
    const long firstLine = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(folds.insertedAt));
    const long lastLine =
        sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(folds.insertedAt + folds.insertedLength));
    if (lastLine - firstLine == long(folds.lines->levels.size()))
        m_folds.putBack(*folds.lines, firstLine + 1);
}

void SourceEditor::takePartsBack(unsigned int step, int count, bool dropRedo)
{
    m_takingBack = true;
    for (int i = 0; i < count && sci(step == SCI_UNDO ? SCI_CANUNDO : SCI_CANREDO); ++i) {
        SendScintilla(step);
        putBackPartFolds();
    }
    m_takingBack = false;
    // A change made anew and taken back leaves no Redo of its parts (an action of no change, joined to the
    // step before, ends them); one undone or made again in part is back where it was, its history with it.
    if (dropRedo && !sci(SCI_CANUNDO))
        SendScintilla(SCI_EMPTYUNDOBUFFER);
    else if (dropRedo)
        SendScintilla(SCI_ADDUNDOACTION, static_cast<unsigned long>(kTakenBackToken), long(UNDO_MAY_COALESCE));
}

void SourceEditor::takeRestOfChange()
{
    if (!m_partsQueued)
        return; // taken already, by undo() or redo()
    const QPointer<SourceEditor> self = this;
    putBackPartFolds(); // of the first step, which Scintilla took
    const unsigned int direction = m_nextPartStep;
    Wait wait(direction == SCI_REDO ? QStringLiteral("Redoing…") : QStringLiteral("Undoing…"), kProgressDelayMs);
    long styledTo = byteLength();
    holdStyling(styledTo);
    QElapsedTimer stretch;
    stretch.start();
    int taken = 1;
    while (m_nextPartStep != 0) {
        const unsigned int step = std::exchange(m_nextPartStep, 0);
        if (stretch.nsecsElapsed() > kPartsStretchNs) {
            // Should the text change otherwise meanwhile, the parts left stay as they are.
            const quint64 version = m_textVersion;
            const bool goOn = wait.between();
            if (!self)
                return;
            if (!goOn) {
                // Cancelled: the parts taken are put back, the text as it was before the Undo or the Redo.
                if (wait.end() == Wait::End::Cancelled)
                    takePartsBack(step == SCI_UNDO ? SCI_REDO : SCI_UNDO, taken, false);
                break;
            }
            if (m_textVersion != version)
                break;
            stretch.restart();
        }
        if (!sci(step == SCI_UNDO ? SCI_CANUNDO : SCI_CANREDO))
            break;
        m_partTaken = false;
        SendScintilla(step); // sets the next step again, unless it took the part that ends the change
        putBackPartFolds();
        if (!m_partTaken) {
            // A step of another change (one made while the parts were, which ended them early): put back.
            SendScintilla(step == SCI_UNDO ? SCI_REDO : SCI_UNDO);
            m_nextPartStep = 0;
        }
        ++taken;
        holdStyling(styledTo);
    }
    m_nextPartStep = 0;
    m_partsQueued = false;
    m_partFolds = PartFolds{};
    if (m_viewPlace)
        std::exchange(m_viewPlace, std::nullopt)->restore();
    // As after the change made: the view paints, the colouring held, and is coloured in slices after.
    viewport()->setUpdatesEnabled(true);
    new ColourAfterPaint(*this, styledTo);
}
