#include "platform/source_editor.h"

#include "markup/large_pages.h"
#include "platform/source_editor_accessible.h"

#include <QAccessible>
#include <QPainter>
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
} // namespace

SourceEditor::SourceEditor(QWidget *parent) : QsciScintilla(parent), m_textVersion(newTextVersion())
{
    setUtf8(true);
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
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CHANGEFOLD
                                             | SC_MOD_CHANGEMARKER));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int, int, int, int, int) {
                noteModification(position, type, text, length);
            });
}

void SourceEditor::noteTextChange()
{
    m_textVersion = newTextVersion();
    m_decoded = QString();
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
    noteTextChange();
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

QString SourceEditor::documentText() const
{
    // Decoded straight from the editor's buffer: SCI_GETTEXT costs ten times more on a large document.
    const long bytes = sci(SCI_GETLENGTH);
    const auto *buffer = reinterpret_cast<const char *>(sci(SCI_GETCHARACTERPOINTER));
    constexpr long largeText = 1024 * 1024;
    if (bytes < largeText)
        return QString::fromUtf8(buffer, bytes);
    // Leaving the visual view reads the text the view was loaded from: on a large document, decoding it
    // again would be most of the wait. Every change of the text drops the copy just before it is made
    // (noteTextChange, from noteModification and replaceBytes): nothing reads the text in between, so a
    // copy made after that is of the changed text, and a text read at once after a change (a page loaded
    // from it) is kept.
    if (!m_decoded.isNull() && m_decodedBytes == bytes)
        return m_decoded;
    // A large text is decoded into large memory pages: in 4 KB pages, first touching the new text costs
    // many times the decoding (about 0.4 s for a 50 MB document). The same text as QString::fromUtf8
    // answers, a leading byte order mark dropped as it drops it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text(decoder.requiredSpace(bytes), Qt::Uninitialized);
    preferLargePages(text.data(), size_t(text.size()) * sizeof(QChar));
    const QChar *end = decoder.appendToBuffer(text.data(), QByteArrayView(buffer, bytes));
    text.truncate(end - text.constData());
    m_decoded = text;
    m_decodedBytes = bytes;
    return text;
}

void SourceEditor::loadDocumentText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // By length, not as a C string: a NUL character in the text must not cut the document short.
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0);
    followDocumentLineEnds();
}

void SourceEditor::followDocumentLineEnds()
{
    const long length = sci(SCI_GETLENGTH);
    const auto *buffer = reinterpret_cast<const char *>(sci(SCI_GETCHARACTERPOINTER));
    // Line ends are ASCII: the UTF-8 bytes count them as well as the decoded text would.
    const QByteArrayView bytes(buffer, length);
    const qsizetype crlf = bytes.count("\r\n");
    const qsizetype lf = bytes.count('\n') - crlf;
    const qsizetype cr = bytes.count('\r') - crlf;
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
        return;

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
    replaceRange(prefix, oldLen - suffix, inserted.toString());
    // A command that rewrites lines (the formatter writes LF, Tidy and the conversions their own) may change
    // which line end the document mostly uses: Return, paste and inserts follow what it holds now.
    const auto hasLineEnd = [](QStringView s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    if (hasLineEnd(removed) || hasLineEnd(inserted))
        followDocumentLineEnds();
}

void SourceEditor::replaceRange(int start, int end, const QString &text)
{
    replaceBytes(positionFromIndex(start), positionFromIndex(end), text.toUtf8());
}

void SourceEditor::replaceBytes(long startPos, long endPos, QByteArrayView utf8)
{
    // A replace is a deletion and an insertion to Scintilla. The editor's modification notices are held back
    // during it; its listeners, and assistive technology, hear of it below as one change.
    noteTextChange();
    const bool accessible = QAccessible::isActive();
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(startPos), endPos);
    QString oldText;
    if (accessible) {
        QByteArray bytes(endPos - startPos + 1, Qt::Uninitialized);
        SendScintilla(SCI_GETTARGETTEXT, 0UL, bytes.data());
        oldText = QString::fromUtf8(bytes.constData(), endPos - startPos);
    }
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

static bool isContinuationByte(long byte)
{
    return (byte & 0xC0) == 0x80;
}

bool SourceEditor::isCharacterStart(long position) const
{
    if (position <= 0 || position >= byteLength())
        return position == 0 || position == byteLength();
    return !isContinuationByte(sci(SCI_GETCHARAT, static_cast<unsigned long>(position)));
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
