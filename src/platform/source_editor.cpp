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
    const long startPos = positionFromIndex(start);
    const long endPos = positionFromIndex(end);
    const QByteArray utf8 = text.toUtf8();
    // QScintilla reports every insertion and deletion to accessibility with a character offset it counts
    // from the start of the document, which makes one edit cost the whole text before it. The editor's
    // modification notices are held back during the replace; its listeners hear of it below, with the
    // offset we already know.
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
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    if (accessible) {
        QAccessibleTextUpdateEvent event(this, start, oldText, text);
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
