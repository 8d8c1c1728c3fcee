#include "platform/source_editor.h"

#include <QAccessible>
#include <QPainter>
#include <QRect>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <algorithm>
#include <cstring>

SourceEditor::SourceEditor(QWidget *parent) : QsciScintilla(parent)
{
    setUtf8(true);
    // Keeps a UTF-16 index per line so index <-> position conversion costs one line, not the document.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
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
    return QString::fromUtf8(buffer, bytes);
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
}

static bool isHighSurrogate(QChar c) { return c.isHighSurrogate(); }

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

    replaceRange(prefix, oldLen - suffix, newText.mid(prefix, newLen - suffix - prefix));
}

void SourceEditor::replaceRange(int start, int end, const QString &text)
{
    replaceBytes(positionFromIndex(start), positionFromIndex(end), text.toUtf8());
}

void SourceEditor::replaceBytes(long startPos, long endPos, QByteArrayView utf8)
{
    // QScintilla reports every insertion and deletion to accessibility with a character offset it counts
    // from the start of the document, which makes one edit cost the whole text before it. The editor's
    // modification notices are held back during the replace; its listeners hear of it below.
    const bool accessible = QAccessible::isActive();
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(startPos), endPos);
    QString oldText;
    if (accessible) {
        QByteArray bytes(endPos - startPos + 1, Qt::Uninitialized);
        SendScintilla(SCI_GETTARGETTEXT, 0UL, bytes.data());
        oldText = QString::fromUtf8(bytes.constData(), endPos - startPos);
    }
    const long lines = sci(SCI_GETLINECOUNT);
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
    if (sci(SCI_GETLINECOUNT) != lines)
        Q_EMIT linesChanged();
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
    const long line = sci(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(index),
                          SC_LINECHARACTERINDEX_UTF16);
    const long lineStartIndex = sci(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                    SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long offset = index - lineStartIndex;
    long pos = sci(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), offset);
    if (pos == 0 && offset != 0) {
        // Scintilla answers 0 for an offset inside a character (the middle of a surrogate pair) and past
        // the end: take the character's start, or the end of the text.
        const long before = offset == 1 ? lineStart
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
    const long lineStartIndex = sci(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                    SC_LINECHARACTERINDEX_UTF16);
    return static_cast<int>(lineStartIndex + sci(SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), position));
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
    const auto *bytes = reinterpret_cast<const char *>(
        sci(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), length - from));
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
    Q_EMIT statusTextChanged(text);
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
