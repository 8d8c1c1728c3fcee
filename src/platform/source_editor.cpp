#include "platform/source_editor.h"

#include "memory/large_pages.h"
#include "platform/background_styling.h"
#include "platform/source_editor_accessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QStringDecoder>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace {
// Text versions are numbered across all editors, so that a version names one editor's text.
quint64 newTextVersion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

// Plain text: every style looks like the default text style. Scintilla gives inserted text style 0; the
// editor gives the rest of the text three styles of its own, past those of the hypertext lexer, so that
// Scintilla lays it out in short pieces: no more than a few characters in a row have one style.
constexpr int InsertedStyle = 0;
constexpr int PlainStyles[] = {128, 129, 130};
// The longest run of characters of one style: typed text keeps the style it came with up to this length,
// a piece short enough to measure again at each layout.
constexpr int PlainRun = 32;
// What a whole-text replace brings in past this size is styled in one pass over the whole text.
constexpr long kWholeRestyleBytes = 64 * 1024;
// A whole-text replace that changes more than this is made in parts.
constexpr long kInPartsBytes = 1024 * 1024;
// The widths Scintilla remembers, in pieces of text of one style: as it comes, and for plain text.
constexpr int DefaultPositionCache = 1024;
constexpr int PlainPositionCache = 16384;
// Scintilla's horizontal scroll range as it starts, in pixels; it grows as the view scrolls further.
constexpr int ScrollWidth = 2000;

constexpr bool isPlainStyle(int style)
{
    return style == InsertedStyle || style == PlainStyles[0] || style == PlainStyles[1] || style == PlainStyles[2];
}

// One of the editor's plain styles other than a and b.
constexpr int plainStyleApart(int a, int b)
{
    for (const int style : PlainStyles)
        if (style != a && style != b)
            return style;
    return PlainStyles[0];
}

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether bytes hold a line (between line ends: CR, LF or CR LF) longer than bound.
bool hasLineLongerThan(QByteArrayView bytes, long bound)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = lf ? lf : end;
        // Rarely longer: split at the CRs inside before measuring.
        for (const char *q = p; lineEnd - p > bound && q < lineEnd;) {
            const auto *cr = static_cast<const char *>(std::memchr(q, '\r', size_t(lineEnd - q)));
            const char *pieceEnd = cr ? cr : lineEnd;
            if (pieceEnd - q > bound)
                return true;
            q = pieceEnd + 1;
        }
        p = lineEnd + 1;
    }
    return false;
}
} // namespace

SourceEditor::SourceEditor(QWidget *parent) : QsciScintilla(parent), m_textVersion(newTextVersion()), m_folds(*this)
{
    setUtf8(true);
    // What the view does not show is coloured between the window's events, as far as an edit matters
    // (BackgroundStyling), never by Scintilla's own idle colouring, which goes on to the end of the text.
    SendScintilla(SCI_SETIDLESTYLING, static_cast<unsigned long>(SC_IDLESTYLING_NONE));
    m_backgroundStyling = new BackgroundStyling(*this);
    // Keeps a UTF-16 index per line so index <-> position conversion costs one line, not the document.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
    connect(this, &QsciScintilla::linesChanged, this, &SourceEditor::fitLineNumberMarginToLines);

    // Assistive technology gets its answers from an interface of our own, whose offsets cost one line to
    // find, instead of QScintilla's, which counts the characters from the start of the document at every
    // caret move. The events it needs come from here.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&SourceEditorAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if ((updated & SC_UPDATE_SELECTION) && QAccessible::isActive())
            reportSelectionToAccessibility();
    });

    // QScintilla answers each insertion and deletion Scintilla reports with an accessibility event whose
    // offset it counts from the start of the document, whether anything listens or not: typing near the end
    // of a large document would cost the whole text before the caret. Scintilla reports them to us just
    // before they happen instead, and this editor tells its listeners, and assistive technology, itself.
    // The mask lists kinds of change only: a change is reported when its kind is listed (the flags saying
    // who made it would let every kind through). Folding and markers stay as QScintilla had them.
    // The program's own undo actions (SC_MOD_CONTAINER) tell the parts of a change made in parts.
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CHANGEFOLD
                                             | SC_MOD_CHANGEMARKER | SC_MOD_CONTAINER));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int line, int levelNow, int levelPrev,
                   int token, int) {
                if (type & SC_MOD_CHANGEFOLD)
                    m_folds.levelChanged(line, levelNow, levelPrev);
                if (type & SC_MOD_CONTAINER)
                    notePartOfChange(type & SC_PERFORMED_UNDO, token);
                noteModification(position, type, text, length);
            });

    // QScintilla answers every caret move with the caret's column, which Scintilla counts from the start of
    // the line: at the end of a long line, the whole line on every key. It is asked only when someone
    // listens for it, or for QScintilla's brace matching.
    disconnect(this, SIGNAL(SCN_UPDATEUI(int)), this, SLOT(handleUpdateUI(int)));
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (braceMatching() != NoBraceMatch
            || isSignalConnected(QMetaMethod::fromSignal(&QsciScintilla::cursorPositionChanged)))
            QMetaObject::invokeMethod(this, "handleUpdateUI", Qt::DirectConnection, Q_ARG(int, updated));
    });

    // Plain text is styled here, as Scintilla asks for it.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) {
        if (!m_plainText)
            return;
        Q_UNUSED(position);
        const long from = sci(SCI_GETENDSTYLED);
        stylePlainText(from, from);
        // The rest is styled already: the text counts as styled to its end, so that Scintilla does not ask
        // again, which would have it check its layouts against the styles at every paint.
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(byteLength()), 0L);
    });
}

void SourceEditor::noteTextChange()
{
    m_textVersion = newTextVersion();
    m_decoded = QString();
    m_folds.textChanged();
}

void SourceEditor::reportSelectionToAccessibility()
{
    const int caret = caretIndex();
    const int start = selectionStartIndex();
    const int end = selectionEndIndex();
    if (caret != m_reportedCaret) {
        QAccessibleTextCursorEvent event(this, caret);
        QAccessible::updateAccessibility(&event);
    }
    const bool hadSelection = m_reportedSelectionStart != m_reportedSelectionEnd;
    if ((start != end || hadSelection) && (start != m_reportedSelectionStart || end != m_reportedSelectionEnd)) {
        QAccessibleTextSelectionEvent event(this, start, end);
        event.setCursorPosition(caret);
        QAccessible::updateAccessibility(&event);
    }
    m_reportedCaret = caret;
    m_reportedSelectionStart = start;
    m_reportedSelectionEnd = end;
}

void SourceEditor::noteModification(int position, int modificationType, const char *text, int length)
{
    const bool inserting = modificationType & SC_MOD_BEFOREINSERT;
    if (!inserting && !(modificationType & SC_MOD_BEFOREDELETE))
        return;
    // A change of another kind before the rest of a change made in parts is taken: the rest stays.
    if (!(modificationType & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)))
        endChangeInParts();
    if (m_viewPlace)
        m_viewPlace->follow(position, length, inserting);
    m_backgroundStyling->changed(position, length, inserting);
    if (m_escapes.active()) {
        const EscapeMarks::By by = (modificationType & SC_PERFORMED_UNDO) ? EscapeMarks::By::Undo
            : (modificationType & SC_PERFORMED_REDO)                      ? EscapeMarks::By::Redo
                                                                          : EscapeMarks::By::User;
        if (inserting)
            m_escapes.beforeInsert(position, length, by);
        else
            m_escapes.beforeDelete(position, length, by);
    }
    noteTextChange();
    // The lines around the change may grow past the long-line bound: a deletion joins the lines on its two
    // sides at position.
    const long changedTo = position + (inserting ? length : 0);
    m_changedFrom = m_changedFrom < 0 ? position : std::min<long>(m_changedFrom, position);
    m_changedTo = std::max<long>(m_changedTo, changedTo);
    if (QAccessible::isActive()) {
        // The offset and the text as they stand before the change.
        PendingChange change;
        change.inserted = inserting;
        change.index = indexFromPosition(position);
        change.text =
            inserting ? QString::fromUtf8(text, length) : QString::fromUtf8(bytes(position, position + length));
        m_pendingChanges.append(change);
    }
    if (!m_changeReportQueued) {
        m_changeReportQueued = true;
        QMetaObject::invokeMethod(this, &SourceEditor::reportChanges, Qt::QueuedConnection);
    }
}

void SourceEditor::reportChanges()
{
    m_changeReportQueued = false;
    const long changedFrom = std::exchange(m_changedFrom, -1);
    const long changedTo = std::exchange(m_changedTo, -1);
    if (!m_plainText && changedFrom >= 0 && hasLongLine(changedFrom, changedTo))
        showPlainText(true);
    else if (m_plainText && changedFrom >= 0) {
        // Before the view paints: styled here, the text counts as styled to its end, and Scintilla keeps the
        // layout it made of the changed line when it placed the caret, instead of checking all of the line
        // against its styles again, and laying it out once more when one has changed.
        stylePlainText(changedFrom, changedTo);
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(byteLength()), 0L);
    }
    const QList<PendingChange> changes = std::exchange(m_pendingChanges, {});
    for (const PendingChange &change : changes) {
        if (change.inserted) {
            QAccessibleTextInsertEvent event(this, change.index, change.text);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextRemoveEvent event(this, change.index, change.text);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_backgroundStyling->resume();
    Q_EMIT textChanged();
    noteLineCount();
}

void SourceEditor::noteLineCount()
{
    const long lines = sci(SCI_GETLINECOUNT);
    if (lines == m_reportedLines)
        return;
    m_reportedLines = lines;
    Q_EMIT linesChanged();
}

QString SourceEditor::textBetween(int start, int end) const
{
    const long a = positionFromIndex(start);
    const long b = positionFromIndex(end);
    if (b <= a)
        return QString();
    return text(static_cast<int>(a), static_cast<int>(b));
}

long SourceEditor::sci(unsigned int msg, unsigned long wParam, long lParam) const
{
    return const_cast<SourceEditor *>(this)->SendScintilla(msg, wParam, lParam);
}

namespace {

constexpr long kLargeText = 1024 * 1024;

// A large text is decoded into large memory pages: in 4 KB pages, first touching the new text costs many
// times the decoding (about 0.4 s for a 50 MB document). The same text as QString::fromUtf8 answers, a
// leading byte order mark dropped as it drops it.
QString decodeLargeText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    preferLargePages(text.data(), size_t(text.size()) * sizeof(QChar));
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

} // namespace

QString SourceEditor::documentText() const
{
    // Decoded straight from the editor's buffer: SCI_GETTEXT costs ten times more on a large document.
    const long bytes = sci(SCI_GETLENGTH);
    const auto *buffer = reinterpret_cast<const char *>(sci(SCI_GETCHARACTERPOINTER));
    if (bytes < kLargeText)
        return QString::fromUtf8(buffer, bytes);
    // Leaving the visual view reads the text the view was loaded from: on a large document, decoding it
    // again would be most of the wait. Every change of the text drops the copy just before it is made
    // (noteTextChange, from noteModification and replaceBytes): nothing reads the text in between, so a
    // copy made after that is of the changed text, and a text read at once after a change (a page loaded
    // from it) is kept.
    if (!m_decoded.isNull() && m_decodedBytes == bytes)
        return m_decoded;
    const QString text = decodeLargeText(QByteArrayView(buffer, bytes));
    m_decoded = text;
    m_decodedBytes = bytes;
    return text;
}

QString SourceEditor::TextCopy::text() const
{
    return m_bytes.isNull() ? m_text : decodeLargeText(m_bytes);
}

SourceEditor::TextCopy SourceEditor::textCopy() const
{
    TextCopy copy;
    const long bytes = sci(SCI_GETLENGTH);
    if (bytes < kLargeText || (!m_decoded.isNull() && m_decodedBytes == bytes)) {
        copy.m_text = documentText();
        return copy;
    }
    copy.m_bytes = bytesFrom(0).toByteArray();
    return copy;
}

void SourceEditor::keepTextCopy(const QString &text, quint64 version)
{
    const long bytes = sci(SCI_GETLENGTH);
    if (version == m_textVersion && bytes >= kLargeText) {
        m_decoded = text;
        m_decodedBytes = bytes;
    }
}

void SourceEditor::loadDocumentText(const QString &text, const ByteEscapes::Places &escapes)
{
    const QByteArray utf8 = text.toUtf8();
    m_escapes.reset({});
    // By length, not as a C string: a NUL character in the text must not cut the document short.
    SendScintilla(SCI_CLEARALL);
    m_backgroundStyling->forget();
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    m_partExtents.clear();
    m_escapes.reset(ByteEscapes::bytePositions(text, escapes));
    SendScintilla(SCI_SETSAVEPOINT);
    // Before anything lays the text out: placing the caret lays out its line.
    chooseColouring();
    SendScintilla(SCI_GOTOPOS, 0);
    followDocumentLineEnds();
}

ByteEscapes::Places SourceEditor::escapePlaces() const
{
    return ByteEscapes::textPlaces(bytesFrom(0), m_escapes.positions());
}

void SourceEditor::followDocumentLineEnds()
{
    // Line ends are ASCII: the UTF-8 bytes count them as well as the decoded text would. Counted in the two
    // halves of the editor's buffer, either side of its gap: making the text one piece would move up to all
    // of it, and after a large change that took most of the count's time.
    const long length = sci(SCI_GETLENGTH);
    const long gap = std::clamp(sci(SCI_GETGAPPOSITION), 0L, length);
    const auto half = [this](long from, long to) {
        return QByteArrayView(
            reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from)),
            to - from);
    };
    const QByteArrayView halves[] = {half(0, gap), half(gap, length)};
    qsizetype lf = 0, cr = 0, crlf = 0;
    for (const QByteArrayView bytes : halves) {
        if (bytes.isEmpty())
            continue;
        const char *const begin = bytes.data();
        const char *const end = begin + bytes.size();
        // memchr, a line apart, is three times as fast as a count of every byte.
        for (const char *at = begin; (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))); ++at)
            ++lf;
        for (const char *at = begin; (at = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at))));) {
            ++cr;
            if (++at != end && *at == '\n')
                ++crlf;
        }
    }
    // A pair the gap parts.
    if (gap > 0 && gap < length && halves[0].back() == '\r' && halves[1].front() == '\n')
        ++crlf;
    lf -= crlf;
    cr -= crlf;
    int mode = SC_EOL_CRLF;
    if (crlf < lf || crlf < cr)
        mode = lf >= cr ? SC_EOL_LF : SC_EOL_CR;
    // Scintilla converts the line ends of pasted text to this mode as well.
    SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(mode));
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1UL);
}

static bool isHighSurrogate(QChar c)
{
    return c.isHighSurrogate();
}

void SourceEditor::replaceDocumentText(const QString &newText)
{
    replaceDocumentText(documentText(), newText);
}

void SourceEditor::replaceDocumentText(const QString &currentText, const QString &newText)
{
    replaceChangedSpan(currentText, newText, false);
}

bool SourceEditor::replaceDocumentTextInParts(const QString &currentText, const QString &newText)
{
    return replaceChangedSpan(currentText, newText, true);
}

bool SourceEditor::replaceChangedSpan(const QString &currentText, const QString &newText, bool inParts)
{
    const QString &old = currentText;
    const int oldLen = old.size();
    const int newLen = newText.size();
    const int maxCommon = std::min(oldLen, newLen);
    const QChar *a = old.constData();
    const QChar *b = newText.constData();
    constexpr int block = 64; // compared with memcmp, many characters at a time

    int prefix = 0;
    while (prefix + block <= maxCommon && std::memcmp(a + prefix, b + prefix, block * sizeof(QChar)) == 0)
        prefix += block;
    while (prefix < maxCommon && a[prefix] == b[prefix])
        ++prefix;
    // Never split a surrogate pair.
    if (prefix > 0 && isHighSurrogate(old.at(prefix - 1)))
        --prefix;
    if (prefix == oldLen && prefix == newLen)
        return true;

    int suffix = 0;
    const int maxSuffix = maxCommon - prefix;
    while (suffix + block <= maxSuffix
           && std::memcmp(a + oldLen - suffix - block, b + newLen - suffix - block, block * sizeof(QChar)) == 0)
        suffix += block;
    while (suffix < maxSuffix && a[oldLen - 1 - suffix] == b[newLen - 1 - suffix])
        ++suffix;
    if (suffix > 0 && old.at(oldLen - suffix).isLowSurrogate())
        --suffix;

    const QStringView removed = QStringView(old).sliced(prefix, oldLen - suffix - prefix);
    const QStringView inserted = QStringView(newText).sliced(prefix, newLen - suffix - prefix);
    // Styled once it is in (below): the editor would otherwise style it as typed text, a character at a
    // time, only to drop those styles when the page comes out with no long line.
    const long startPos = positionFromIndex(prefix);
    const QByteArray utf8 = inserted.toUtf8();
    const bool wasPlain = m_plainText;
    const long endPos = positionFromIndex(oldLen - suffix);
    m_stylingLater = true;
    // Scintilla replaces a large span slowly (a quarter of a second for 10 MB): in parts, the window answering
    // between two.
    if (inParts && !wasPlain && long(utf8.size()) + (endPos - startPos) > kInPartsBytes) {
        const bool made = replaceSpanInParts(startPos, endPos, utf8);
        m_stylingLater = false;
        if (!made)
            return false;
    } else {
        replaceBytes(startPos, endPos, utf8);
        m_stylingLater = false;
    }
    // A command that rewrites lines (the formatter writes LF, Tidy and the conversions their own) may change
    // which line end the document mostly uses: Return, paste and inserts follow what it holds now.
    const auto hasLineEnd = [](QStringView s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    if (hasLineEnd(removed) || hasLineEnd(inserted))
        followDocumentLineEnds();
    // A text shown plain: colours come back when no long line is left (a formatted page), else what came in
    // is styled, a large part in one pass over the whole text. With colours on, replaceBytes has checked the
    // lines it changed.
    if (wasPlain) {
        if (!hasLongLine(0, byteLength())) {
            applyColouring();
        } else if (utf8.size() > kWholeRestyleBytes) {
            styleAllPlainText();
        } else {
            stylePlainText(startPos, startPos + long(utf8.size()));
            SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(byteLength()), 0L);
        }
    }
    return true;
}

void SourceEditor::replaceRange(int start, int end, const QString &text)
{
    replaceBytes(positionFromIndex(start), positionFromIndex(end), text.toUtf8());
}

void SourceEditor::replaceRanges(const std::vector<Replacement> &replacements)
{
    // From the last: the spans before one made keep their places.
    SendScintilla(SCI_BEGINUNDOACTION);
    for (auto r = replacements.rbegin(); r != replacements.rend(); ++r)
        replaceRange(r->start, r->end, r->text);
    SendScintilla(SCI_ENDUNDOACTION);
}

void SourceEditor::replaceBytes(long startPos, long endPos, QByteArrayView utf8)
{
    // A replace is a deletion and an insertion to Scintilla. The editor's modification notices are held back
    // during it; its listeners, and assistive technology, hear of it below as one change.
    noteTextChange();
    if (!m_makingParts)
        endChangeInParts();
    const bool accessible = QAccessible::isActive();
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(startPos), endPos);
    QString oldText;
    if (accessible) {
        QByteArray bytes(endPos - startPos + 1, Qt::Uninitialized);
        SendScintilla(SCI_GETTARGETTEXT, 0UL, bytes.data());
        oldText = QString::fromUtf8(bytes.constData(), endPos - startPos);
    }
    m_backgroundStyling->changed(startPos, endPos - startPos, false);
    m_backgroundStyling->changed(startPos, long(utf8.size()), true);
    // Reading the whole text may move the editor's gap: only where it has escapes to keep.
    if (m_escapes.active())
        m_escapes.beforeReplace(bytesFrom(0), startPos, endPos, utf8);
    const long mask = sci(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_BEGINUNDOACTION);
    // The editor wants a text pointer even for no text.
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.data() ? utf8.data() : "");
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    if (accessible) {
        QAccessibleTextUpdateEvent event(this, indexFromPosition(startPos), oldText,
                                         QString::fromUtf8(utf8.data(), utf8.size()));
        QAccessible::updateAccessibility(&event);
    }
    const long insertedEnd = startPos + long(utf8.size());
    if (m_plainText && m_stylingLater) {
        // Styled by replaceDocumentText once it is all in.
    } else if (m_plainText) {
        stylePlainText(startPos, insertedEnd);
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(byteLength()), 0L);
    } else if (hasLongLine(startPos, insertedEnd)) {
        showPlainText(true);
    }
    m_backgroundStyling->resume();
    Q_EMIT textChanged();
    noteLineCount();
}

int SourceEditor::selectionStartIndex() const
{
    return indexFromPosition(sci(SCI_GETSELECTIONSTART));
}

int SourceEditor::selectionEndIndex() const
{
    return indexFromPosition(sci(SCI_GETSELECTIONEND));
}

int SourceEditor::caretIndex() const
{
    return indexFromPosition(sci(SCI_GETCURRENTPOS));
}

void SourceEditor::setSelectionByIndex(int start, int end)
{
    const long a = positionFromIndex(start);
    const long b = positionFromIndex(end);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(a), b);
}

int SourceEditor::textLength() const
{
    return indexFromPosition(sci(SCI_GETLENGTH));
}

long SourceEditor::positionFromIndex(int index) const
{
    if (index <= 0)
        return 0;
    const long line = sci(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(index), SC_LINECHARACTERINDEX_UTF16);
    const long lineStartIndex =
        sci(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long offset = index - lineStartIndex;
    long pos = sci(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), offset);
    if (pos == 0 && offset != 0) {
        // Scintilla answers 0 for an offset inside a character (the middle of a surrogate pair) and past
        // the end: take the character's start, or the end of the text.
        const long before = offset == 1
            ? lineStart
            : sci(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), offset - 1);
        pos = (offset == 1 || before != 0) ? before : sci(SCI_GETLENGTH);
    }
    return pos;
}

int SourceEditor::indexFromPosition(long position) const
{
    if (position <= 0)
        return 0;
    const long length = sci(SCI_GETLENGTH);
    if (position > length)
        position = length;
    const long line = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineStartIndex =
        sci(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), SC_LINECHARACTERINDEX_UTF16);
    return static_cast<int>(lineStartIndex + sci(SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), position));
}

void SourceEditor::setLineNumberMarginMinimum(int minimumWidth)
{
    m_lineNumberMinimum = minimumWidth;
    fitLineNumberMargin();
}

void SourceEditor::fitLineNumberMargin()
{
    if (m_lineNumberMinimum < 0)
        return;
    m_fittedDigits = static_cast<int>(QString::number(sci(SCI_GETLINECOUNT)).size());
    // The widest number of that many digits, with room on both sides as Scintilla leaves it.
    const QByteArray widest(std::max(m_fittedDigits, 2), '9');
    const long textWidth =
        SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER), widest.constData());
    const long padding = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER), "9");
    const long width = std::max<long>(m_lineNumberMinimum, textWidth + padding);
    if (sci(SCI_GETMARGINWIDTHN, 0) != width)
        SendScintilla(SCI_SETMARGINWIDTHN, 0UL, width);
}

void SourceEditor::fitLineNumberMarginToLines()
{
    // Measured again only when the widest number gains or loses a digit.
    if (m_lineNumberMinimum >= 0 && QString::number(sci(SCI_GETLINECOUNT)).size() != m_fittedDigits)
        fitLineNumberMargin();
}

long SourceEditor::byteLength() const
{
    return sci(SCI_GETLENGTH);
}

QByteArrayView SourceEditor::bytesFrom(long from) const
{
    const long length = byteLength();
    from = std::clamp(from, 0L, length);
    // The range pointer moves the editor's gap only when the gap lies inside the range.
    const auto *bytes =
        reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), length - from));
    return QByteArrayView(bytes, length - from);
}

bool SourceEditor::isCharacterStart(long position) const
{
    if (position <= 0 || position >= byteLength())
        return position == 0 || position == byteLength();
    return !isContinuation(static_cast<char>(sci(SCI_GETCHARAT, static_cast<unsigned long>(position))));
}

long SourceEditor::characterStartAtOrBefore(long position) const
{
    position = std::clamp(position, 0L, byteLength());
    // A UTF-8 character has at most three continuation bytes.
    for (int i = 0; i < 3 && !isCharacterStart(position); ++i)
        --position;
    return position;
}

long SourceEditor::positionAfter(long position) const
{
    return sci(SCI_POSITIONAFTER, static_cast<unsigned long>(position));
}

bool SourceEditor::isWord(long start, long end) const
{
    return sci(SCI_ISRANGEWORD, static_cast<unsigned long>(start), end) != 0;
}

bool SourceEditor::isWordStart(long position) const
{
    // The editor tells a word as a word start and a word end; the end of the text is always a word end.
    return position < byteLength() && isWord(position, byteLength());
}

long SourceEditor::caretPosition() const
{
    return sci(SCI_GETCURRENTPOS);
}

SourceEditor::Range SourceEditor::selectionRange() const
{
    return Range{sci(SCI_GETSELECTIONSTART), sci(SCI_GETSELECTIONEND)};
}

std::optional<SourceEditor::Range> SourceEditor::searchRange(QByteArrayView pattern, int flags, long from, long to)
{
    SendScintilla(SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    const long found = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(pattern.size()), pattern.data());
    if (found < 0)
        return std::nullopt;
    return Range{found, sci(SCI_GETTARGETEND)};
}

QByteArray SourceEditor::searchTag(int n) const
{
    const long length = sci(SCI_GETTAG, static_cast<unsigned long>(n), 0);
    QByteArray tag(length + 1, '\0');
    sci(SCI_GETTAG, static_cast<unsigned long>(n), reinterpret_cast<long>(tag.data()));
    tag.truncate(length);
    return tag;
}

void SourceEditor::selectAndReveal(long start, long end)
{
    const long firstLine = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    for (long line = firstLine; line <= lastLine; ++line)
        SendScintilla(SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(end), start);
}

void SourceEditor::releaseKey(int qtKey)
{
    QsciCommandSet *set = standardCommands();
    // A key may be bound as a command's key or its alternate key; clear both wherever it appears.
    for (QsciCommand *cmd : set->commands()) {
        if (cmd->key() == qtKey)
            cmd->setKey(0);
        if (cmd->alternateKey() == qtKey)
            cmd->setAlternateKey(0);
    }
}

void SourceEditor::setStatusText(const QString &text)
{
    m_statusText = text;
    if (m_infoBar)
        m_infoBar->setText(text);
    Q_EMIT statusTextChanged(text);
}

void SourceEditor::setShowInfoBar(bool show)
{
    if (!m_infoBar) {
        if (!show)
            return;
        m_infoBar = new QLabel(this);
        m_infoBar->setObjectName(QStringLiteral("infoBar"));
        m_infoBar->setTextFormat(Qt::PlainText);
        m_infoBar->setText(m_statusText);
        m_infoBar->setContentsMargins(6, 0, 6, 0);
        m_infoBar->setAutoFillBackground(true);
        QPalette pal = m_infoBar->palette();
        pal.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
        m_infoBar->setPalette(pal);
    }
    m_infoBar->setVisible(show);
    // The strip takes its room from the text area, below the text and above the horizontal scroll bar.
    setViewportMargins(0, 0, 0, show ? m_infoBar->fontMetrics().height() + 6 : 0);
    placeInfoBar();
}

void SourceEditor::placeInfoBar()
{
    if (!m_infoBar || m_infoBar->isHidden())
        return;
    const QRect text = viewport()->geometry();
    m_infoBar->setGeometry(text.left(), text.bottom() + 1, text.width(), viewportMargins().bottom());
}

void SourceEditor::resizeEvent(QResizeEvent *event)
{
    QsciScintilla::resizeEvent(event);
    placeInfoBar();
}

void SourceEditor::changeEvent(QEvent *event)
{
    QsciScintilla::changeEvent(event);
    // QScintilla gives the default text style the colours of the disabled or enabled editor.
    if (event->type() == QEvent::EnabledChange && m_plainText)
        matchPlainStyles();
}

// ---- colouring ----

QString SourceEditor::plainTextStatus()
{
    return QStringLiteral("Colours are off: this page has a line longer than %1 KB, which the Edit tab shows as "
                          "plain text so that typing in it stays quick (Format > Tidy All puts the page in lines)")
        .arg(kLongLineBytes / 1024);
}

void SourceEditor::setColouring(const Colouring &colouring)
{
    m_colouring = colouring;
    // The set-up that gives the colouring has set every style again.
    if (hasLongLine(0, byteLength()))
        showPlainTextNow();
    else
        applyColouring();
}

void SourceEditor::chooseColouring()
{
    showPlainText(hasLongLine(0, byteLength()));
}

bool SourceEditor::hasLongLine(long from, long to) const
{
    const long length = byteLength();
    from = std::clamp(from, 0L, length);
    to = std::clamp(to, from, length);
    const auto lineBytes = [this](long line) {
        return sci(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line))
            - sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    };
    const long firstLine = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    const long lastLine = sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(to));
    if (lineBytes(firstLine) > kLongLineBytes || lineBytes(lastLine) > kLongLineBytes)
        return true;
    if (lastLine - firstLine < 2)
        return false;
    // The lines between lie inside [from, to): read as bytes, which moves the editor's gap only when it lies
    // among them.
    const long a = sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine + 1));
    const long b = sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine));
    const auto *bytes = reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), b - a));
    return hasLineLongerThan(QByteArrayView(bytes, b - a), kLongLineBytes);
}

void SourceEditor::showPlainText(bool plain)
{
    if (plain == m_plainText)
        return;
    if (plain)
        showPlainTextNow();
    else
        applyColouring();
}

void SourceEditor::showPlainTextNow()
{
    m_plainText = true;
    // No lexer: the editor styles the text itself (stylePlainText). Clearing the styles also drops the fold
    // levels and shows every folded line, as no fold marker is left to open them.
    SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_CONTAINER));
    SendScintilla(SCI_CLEARDOCUMENTSTYLE);
    m_backgroundStyling->setEnabled(false);
    m_backgroundStyling->forget();
    // The lexer's properties stay readable, as with colours on.
    for (const auto &[key, value] : m_colouring.properties)
        SendScintilla(SCI_SETPROPERTY, key.constData(), value.constData());
    matchPlainStyles();
    // Room to remember the width of every character of a large text in every plain style.
    SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(PlainPositionCache));
    styleAllPlainText();
    followNewLayout();
    setStatusText(plainTextStatus());
}

void SourceEditor::followNewLayout()
{
    // Scintilla keeps its widths as single floats, which lose precision far along a long line: there a line
    // laid out in short pieces comes out narrower than the same line laid out in long ones. The horizontal
    // scroll range is measured again from the new layout, and the view goes to the caret, which an edit
    // (an undo) may have scrolled to with the old one.
    SendScintilla(SCI_SETSCROLLWIDTH, sci(SCI_GETSCROLLWIDTHTRACKING) ? 1UL : static_cast<unsigned long>(ScrollWidth));
    SendScintilla(SCI_SETXOFFSET, 0UL);
    SendScintilla(SCI_SCROLLCARET);
}

void SourceEditor::applyColouring()
{
    const bool wasPlain = std::exchange(m_plainText, false);
    if (wasPlain) {
        SendScintilla(SCI_CLEARDOCUMENTSTYLE);
        SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(DefaultPositionCache));
    }
    if (m_colouring.lexer.isEmpty())
        SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_CONTAINER));
    else
        SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, m_colouring.lexer.constData());
    // A new lexer starts without keywords and properties.
    for (int set = 0; set < m_colouring.keywordSets.size(); ++set)
        SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(set), m_colouring.keywordSets.at(set).constData());
    for (const auto &[key, value] : m_colouring.properties)
        SendScintilla(SCI_SETPROPERTY, key.constData(), value.constData());
    // A new lexer colours the text anew.
    m_backgroundStyling->forget();
    m_backgroundStyling->setEnabled(!m_colouring.lexer.isEmpty());
    m_backgroundStyling->resume();
    if (wasPlain) {
        // Everything is coloured again, the view first.
        SendScintilla(SCI_STARTSTYLING, 0UL, 0L);
        followNewLayout();
        if (m_statusText == plainTextStatus())
            setStatusText(QString());
        viewport()->update();
    }
}

void SourceEditor::matchPlainStyles()
{
    for (const int to : PlainStyles)
        matchStyle(InsertedStyle, static_cast<unsigned long>(to));
}

void SourceEditor::matchStyle(unsigned long from, unsigned long to)
{
    const QByteArray font(sci(SCI_STYLEGETFONT, from, 0) + 1, '\0');
    sci(SCI_STYLEGETFONT, from, reinterpret_cast<long>(font.data()));
    SendScintilla(SCI_STYLESETFONT, to, font.constData());
    for (const auto &[get, set] : {std::pair{SCI_STYLEGETSIZEFRACTIONAL, SCI_STYLESETSIZEFRACTIONAL},
                                   {SCI_STYLEGETWEIGHT, SCI_STYLESETWEIGHT},
                                   {SCI_STYLEGETITALIC, SCI_STYLESETITALIC},
                                   {SCI_STYLEGETUNDERLINE, SCI_STYLESETUNDERLINE},
                                   {SCI_STYLEGETFORE, SCI_STYLESETFORE},
                                   {SCI_STYLEGETBACK, SCI_STYLESETBACK},
                                   {SCI_STYLEGETEOLFILLED, SCI_STYLESETEOLFILLED},
                                   {SCI_STYLEGETCHARACTERSET, SCI_STYLESETCHARACTERSET},
                                   {SCI_STYLEGETCASE, SCI_STYLESETCASE},
                                   {SCI_STYLEGETVISIBLE, SCI_STYLESETVISIBLE}})
        SendScintilla(set, to, sci(get, from));
}

void SourceEditor::styleAllPlainText()
{
    const long length = byteLength();
    const auto *text = reinterpret_cast<const char *>(sci(SCI_GETCHARACTERPOINTER));
    QByteArray styles(length, Qt::Uninitialized);
    char *out = styles.data();
    bool second = true;
    for (long i = 0; i < length; ++i) {
        if (!isContinuation(text[i]))
            second = !second;
        out[i] = static_cast<char>(PlainStyles[second ? 1 : 0]);
    }
    SendScintilla(SCI_STARTSTYLING, 0UL, 0L);
    SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(length), styles.constData());
}

void SourceEditor::stylePlainText(long from, long to)
{
    // What an edit inserts comes with style 0 and may join two runs; the text around it is as it was. Among
    // the runs of one style that touch [from, to), one of more than PlainRun characters (text pasted, a long
    // stretch typed) gets a style of its own for each of its characters, none with the style of a
    // neighbour; the work stops where the text has gone on unchanged for a while past to.
    const long length = byteLength();
    // Scintilla answers a style past 127 as a negative number.
    const auto styleAt = [this](long at) { return int(sci(SCI_GETSTYLEAT, static_cast<unsigned long>(at)) & 0xFF); };
    const auto before = [this](long at) { return characterStartAtOrBefore(at - 1); };
    from = std::clamp(from, 0L, length);
    to = std::clamp(to, from, length);
    // Back to the start of the run that holds from.
    long at = from;
    for (int n = 0; at > 0 && n <= PlainRun && styleAt(before(at)) == styleAt(at); ++n)
        at = before(at);
    constexpr int settled = 16; // characters in a row in runs that keep their styles
    int previous = at > 0 ? styleAt(before(at)) : -1;
    for (int kept = 0; at < length && (at < to || kept < settled);) {
        const int style = styleAt(at);
        long end = at;
        int characters = 0;
        while (end < length && styleAt(end) == style) {
            end = positionAfter(end);
            ++characters;
        }
        if (characters <= PlainRun && isPlainStyle(style) && style != previous) {
            kept += characters;
            previous = style;
            at = end;
            continue;
        }
        kept = 0;
        const int following = end < length ? styleAt(end) : -1;
        QByteArray styles;
        for (long p = at; p < end;) {
            const long next = positionAfter(p);
            previous = plainStyleApart(previous, next < end ? -1 : following);
            styles.append(qsizetype(next - p), static_cast<char>(previous));
            p = next;
        }
        // Styles that do not change leave Scintilla's layouts as they are.
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(at), 0L);
        SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
        at = end;
    }
}

void SourceEditor::setPrintColourMode(int mode)
{
    SendScintilla(SCI_SETPRINTCOLOURMODE, static_cast<unsigned long>(mode));
}

int SourceEditor::printColourMode() const
{
    return int(sci(SCI_GETPRINTCOLOURMODE));
}

void SourceEditor::setPrintWrapMode(int mode)
{
    SendScintilla(SCI_SETPRINTWRAPMODE, static_cast<unsigned long>(mode));
}

int SourceEditor::printWrapMode() const
{
    return int(sci(SCI_GETPRINTWRAPMODE));
}

long SourceEditor::formatRange(bool draw, QPainter *painter, const QRect &rect, long from, long to)
{
    return SendScintilla(SCI_FORMATRANGE, draw ? 1ul : 0ul, painter, rect, from, to);
}

QString SourceEditor::lineEnd() const
{
    switch (eolMode()) {
    case EolUnix: return QStringLiteral("\n");
    case EolMac: return QStringLiteral("\r");
    case EolWindows: break;
    }
    return QStringLiteral("\r\n");
}
