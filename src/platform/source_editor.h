#pragma once

#include <Qsci/qsciscintilla.h>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QPainter;
class QRect;

// The source editor. Scintilla counts positions in UTF-8 bytes; the rest of the program works on QString
// indices (UTF-16 units). This class is the one place that converts between the two.
class SourceEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SourceEditor(QWidget *parent = nullptr);

    // The whole text.
    QString documentText() const;
    // Puts text into the editor as a freshly loaded document: the undo history starts empty.
    void loadDocumentText(const QString &text);
    // Replaces the document's text with newText, changing only the range that differs, as one undo step.
    // The view does not jump and the cost follows the size of the change, not of the document.
    void replaceDocumentText(const QString &newText);
    // The same, for a caller that has just read the editor's text as currentText.
    void replaceDocumentText(const QString &currentText, const QString &newText);
    // Replaces [start, end) (QString indices) with text as one undo step.
    void replaceRange(int start, int end, const QString &text);

    int selectionStartIndex() const;
    int selectionEndIndex() const;
    int caretIndex() const;
    // Selects [start, end) with the caret at end; indices are clamped to the text.
    void setSelectionByIndex(int start, int end);
    int textLength() const;

    // Conversions between QString indices and Scintilla positions.
    long positionFromIndex(int index) const;
    int indexFromPosition(long position) const;

    // ---- Scintilla positions (UTF-8 byte offsets), for the find window ----
    struct Range {
        long start = 0;
        long end = 0;
        bool isEmpty() const { return start == end; }
        bool operator==(const Range &) const = default;
    };
    long byteLength() const;
    // The editor's bytes [from, byteLength()); valid until the next change of the text.
    QByteArrayView bytesFrom(long from) const;
    // Whether a character starts at position (the end of the text counts); and the start of the
    // character that holds position, clamped to the text.
    bool isCharacterStart(long position) const;
    long characterStartAtOrBefore(long position) const;
    // The position one character on (a CR LF pair is one character); the end of the text stays there.
    long positionAfter(long position) const;
    // The editor's word classes: whether [start, end) is a word, and whether a word starts at position.
    bool isWord(long start, long end) const;
    bool isWordStart(long position) const;
    Range selectionRange() const;
    // The editor's own search of pattern (UTF-8) in [from, to) with Scintilla's search flags; the first
    // match, if any. After a regular-expression search, searchTag(n) is the text of its group n (0 the
    // whole match; empty for a group that took no part).
    std::optional<Range> searchRange(QByteArrayView pattern, int flags, long from, long to);
    QByteArray searchTag(int n) const;
    // Replaces [start, end) with utf8 as one undo step, the editor's change notices held back.
    void replaceBytes(long start, long end, QByteArrayView utf8);
    // Selects [start, end) with the caret at end, unfolding and scrolling the lines so the range is seen.
    void selectAndReveal(long start, long end);

    // Removes the editor's own key binding of key (a Qt key code with modifiers), so that a menu item
    // carrying that shortcut receives it.
    void releaseKey(int qtKey);

    // Printing. The colour mode (SC_PRINT_*) and wrap mode (SC_WRAP_*) hold for every later page layout.
    void setPrintColourMode(int mode);
    int printColourMode() const;
    void setPrintWrapMode(int mode);
    int printWrapMode() const;
    // Lays out the text from Scintilla position from up to to as one page in rect of painter, drawing it
    // when draw is true (the painter's device resolution decides the size of the type). Answers the
    // position at which the next page starts. Positions here are Scintilla's, up to length().
    long formatRange(bool draw, QPainter *painter, const QRect &rect, long from, long to);

    // The editor's status text: a line of information about the editor's state, shown by the window's
    // information bar.
    QString statusText() const { return m_statusText; }
    void setStatusText(const QString &text);

Q_SIGNALS:
    void statusTextChanged(const QString &text);

private:
    long sci(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;

    QString m_statusText;
};
