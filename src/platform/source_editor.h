#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include "platform/byte_escapes.h"
#include "platform/source_folds.h"
#include "platform/view_place.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class BackgroundStyling;
class QPainter;
class QRect;

// The source editor. Scintilla counts positions in UTF-8 bytes; the rest of the program works on QString
// indices (UTF-16 units). This class is the one place that converts between the two.
class SourceEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SourceEditor(QWidget *parent = nullptr);

    // The whole text. A large text is decoded once per change of the document: the copy answers again
    // until the next change.
    QString documentText() const;
    // Lets go of the decoded copy documentText() keeps (the next call decodes the text again).
    void releaseTextCopy() { m_decoded = QString(); }
    // The whole text for work on another thread, where decoding a large text costs the window nothing:
    // documentText() as it is, or when it would be decoded first, a copy of the editor's bytes that text()
    // decodes (on any thread) to the same text.
    class TextCopy {
    public:
        QString text() const;

    private:
        friend class SourceEditor;
        QString m_text;
        QByteArray m_bytes;
    };
    TextCopy textCopy() const;
    // Keeps text, documentText() decoded elsewhere (TextCopy::text()) while the text was at version, as
    // the copy documentText() answers with; nothing when the text changed since.
    void keepTextCopy(const QString &text, quint64 version);
    // Puts text into the editor as a freshly loaded document: the undo history starts empty, and the
    // line end that Return and paste write follows the text's own (followDocumentLineEnds). escapes: the
    // places of the characters that stand for bytes its file held (ByteEscapes), kept from then on.
    void loadDocumentText(const QString &text, const ByteEscapes::Places &escapes = {});
    // The places of the characters that stand for bytes of the file the text was loaded from, as they
    // stand now (EscapeMarks tells how they follow the edits).
    ByteEscapes::Places escapePlaces() const;
    // Makes Return, and text pasted, write the line end the document mostly uses: the most frequent of
    // CR LF, LF and a lone CR (a tie goes in that order); CR LF for a text without line ends, as the
    // program writes its own markup.
    void followDocumentLineEnds();
    // The line end of the document's lines, as Return and paste write it: "\r\n", "\n" or "\r".
    QString lineEnd() const;
    // Replaces the document's text with newText, changing only the range that differs, as one undo step.
    // The view does not jump and the cost follows the size of the change, not of the document (but for a
    // text shown plain, whose lines are all checked again: see setColouring).
    void replaceDocumentText(const QString &newText);
    // The same, for a caller that has just read the editor's text as currentText.
    void replaceDocumentText(const QString &currentText, const QString &newText);
    // The same, but a change of megabytes is made in parts (replaceInParts), the window answering meanwhile
    // and holding the user's input back. False when the user cancelled it there (the text then stays as it
    // was) or the program is quitting; for a command whose caller can leave the text as it was.
    bool replaceDocumentTextInParts(const QString &currentText, const QString &newText);
    // Replaces [start, end) (QString indices) with text as one undo step.
    void replaceRange(int start, int end, const QString &text);
    // Several replacements as one undo step: each [start, end) of the text as it was before any, in order
    // and apart.
    struct Replacement {
        int start = 0, end = 0;
        QString text;
    };
    void replaceRanges(const std::vector<Replacement> &replacements);

    // The text of [start, end) (QString indices).
    QString textBetween(int start, int end) const;

    int selectionStartIndex() const;
    int selectionEndIndex() const;
    int caretIndex() const;
    // Selects [start, end) with the caret at end; indices are clamped to the text.
    void setSelectionByIndex(int start, int end);
    int textLength() const;
    // A number that changes with every change of the text, and that no other editor's text ever had.
    quint64 textVersion() const { return m_textVersion; }

    // Conversions between QString indices and Scintilla positions.
    long positionFromIndex(int index) const;
    int indexFromPosition(long position) const;

    // ---- colouring ----
    // How the editor colours its text: Scintilla's lexer by name, its keyword sets (0, 1, ...) and its
    // properties.
    struct Colouring {
        QByteArray lexer;
        QList<QByteArray> keywordSets;
        QList<std::pair<QByteArray, QByteArray>> properties;
    };
    // A line longer than this many bytes turns the colours off. Scintilla lays out a changed line whole,
    // measuring the width of all of its text, and its lexer colours a line from its start: past this length
    // a typed character would wait for that work on every key. Without colours the editor hands Scintilla
    // every character as a piece of its own, whose width it measures once and then remembers.
    static constexpr long kLongLineBytes = 32 * 1024;
    // Colours the text with colouring from now on. While the text holds a line longer than kLongLineBytes,
    // the editor shows it in plain text instead, in the default text style, and says so once in its status
    // text; colouring comes back when a whole new text without such a line arrives (loadDocumentText,
    // replaceDocumentText). An edit that makes a line that long turns the colours off. The text itself never
    // changes.
    void setColouring(const Colouring &colouring);
    bool showsPlainText() const { return m_plainText; }
    // The status text that says the colours are off.
    static QString plainTextStatus();

    // Margin 0 shows the line numbers: keeps it as wide as the document's widest line number needs in the
    // line-number style, and never narrower than minimumWidth. It follows the line count as it changes;
    // after a change of the line-number style, fitLineNumberMargin() measures again.
    void setLineNumberMarginMinimum(int minimumWidth);
    void fitLineNumberMargin();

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
    long caretPosition() const;
    // The editor's own search of pattern (UTF-8) in [from, to) with Scintilla's search flags; the first
    // match, if any. After a regular-expression search, searchTag(n) is the text of its group n (0 the
    // whole match; empty for a group that took no part).
    std::optional<Range> searchRange(QByteArrayView pattern, int flags, long from, long to);
    QByteArray searchTag(int n) const;
    // Replaces [start, end) with utf8 as one undo step, the editor's change notices held back.
    void replaceBytes(long start, long end, QByteArrayView utf8);
    // Selects [start, end) with the caret at end, unfolding and scrolling the lines so the range is seen.
    void selectAndReveal(long start, long end);

    // ---- a large change made in parts ----
    // A piece of such a change: [start, end) of the text as it is before any piece, and its new text.
    struct Piece {
        long start = 0, end = 0;
        QByteArray text;
    };
    // Replaces pieces (in order and apart) as one change of the undo history made in parts, from the last
    // piece: the window answers between two parts (Wait, with progressText; nothing the user does reaches the
    // text meanwhile) and paints once at the end. The selection and the view stay where the user was (moved
    // gives the new position of each position of the text before), and the folds stay as they were in every
    // piece whose new text has its old lines. One Undo takes the whole change back and one Redo makes it
    // again, in parts too, as the window answers. Answers false when the user cancelled it (the parts made
    // are taken back: the text is as it was) or the program is quitting, and when another change came
    // meanwhile (the parts left are not made).
    bool replaceInParts(const std::vector<Piece> &pieces, const QString &progressText,
                        const std::function<long(long)> &moved);
    // While a large change is made in steps that each change the text again from further on or back: the text
    // counts as styled, the background styling held (it would colour the text from each step on, which the
    // next changes again), styledTo lowered to where the styling must go on from. releaseStyling goes on
    // from there, as after any other change.
    void holdStyling(long &styledTo);
    void releaseStyling(long styledTo);
    // Undo and Redo. Of a change made in parts they take all of it before they return; through Scintilla's
    // own SCI_UNDO and SCI_REDO (the Edit menu, the keys) the rest follows as the window answers.
    void undo() override;
    void redo() override;

    // Scintilla's automatic folding (SC_AUTOMATICFOLD_* flags): see SourceFolds.
    void setAutomaticFold(int flags) { m_folds.setAutomaticFold(flags); }
    int automaticFold() const { return m_folds.automaticFold(); }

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

    // The editor's status text: a line of information about the editor's state, shown in its information
    // bar, a strip along the bottom of the text area, above the horizontal scroll bar.
    QString statusText() const { return m_statusText; }
    void setStatusText(const QString &text);
    void setShowInfoBar(bool show);

Q_SIGNALS:
    void statusTextChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    long sci(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;

    void fitLineNumberMarginToLines();
    // Tells assistive technology, when it listens, of caret and selection moves.
    void reportSelectionToAccessibility();
    // A change Scintilla is about to make: reported, once the event that makes it is done, to the
    // editor's listeners (textChanged, linesChanged) and to assistive technology.
    void noteModification(int position, int modificationType, const char *text, int length);
    void reportChanges();
    void noteLineCount();
    // At every change of the text: a new version, and the decoded copy (documentText) dropped.
    void noteTextChange();

    void placeInfoBar();

    // ---- a change in parts (source_editor_parts.cpp) ----
    void makePart(const Piece &piece, bool first, bool last);
    bool replaceChangedSpan(const QString &currentText, const QString &newText, bool inParts);
    // Replaces [start, end) with utf8 in parts of half a megabyte each, cut at line starts (replaceInParts).
    bool replaceSpanInParts(long start, long end, const QByteArray &utf8);
    // A part of a change made in parts was undone or made again: the rest follow.
    void notePartOfChange(bool undone, int token);
    void takeRestOfChange();
    // Takes count parts back with step (SCI_UNDO or SCI_REDO), quietly: a change in parts cancelled; the
    // parts of a change made anew leave no Redo (dropRedo).
    void takePartsBack(unsigned int step, int count, bool dropRedo);
    // A change of another kind: a change in parts still to be taken stays as it is.
    void endChangeInParts();
    // The folds of the lines a part's step takes out, kept before it is made (or undone, or made again), and
    // put back once it is.
    void keepPartFolds(long start, long takenOut, long putIn);
    void putBackPartFolds();

    // Colours on, or the plain text of long lines, as the text now asks; whole checks every line.
    void chooseColouring();
    bool hasLongLine(long from, long to) const;
    void showPlainText(bool plain);
    void showPlainTextNow();
    void applyColouring();
    void followNewLayout();
    // The plain text's other styles take on the look of the default text style.
    void matchPlainStyles();
    void matchStyle(unsigned long from, unsigned long to);
    // Plain text: styles the text around [from, to) (stylePlainText), or all of it.
    void stylePlainText(long from, long to);
    void styleAllPlainText();

    EscapeMarks m_escapes;
    Colouring m_colouring;
    BackgroundStyling *m_backgroundStyling = nullptr;
    bool m_plainText = false;
    // While the whole text is replaced: the plain styles of what comes in wait for the end of it.
    bool m_stylingLater = false;
    long m_changedFrom = -1; // the span an edit inserted, checked for long lines once the edit is done
    long m_changedTo = -1;
    QString m_statusText;
    QLabel *m_infoBar = nullptr;
    int m_lineNumberMinimum = -1; // no fitting until the margin is set up
    int m_fittedDigits = 0;
    struct PendingChange {
        bool inserted = false;
        int index = 0;
        QString text;
    };
    QList<PendingChange> m_pendingChanges;
    // The last large text documentText() decoded, while the text has not changed since (null otherwise),
    // and its length in bytes.
    mutable QString m_decoded;
    mutable long m_decodedBytes = -1;
    quint64 m_textVersion = 0;
    bool m_changeReportQueued = false;
    long m_reportedLines = 1;
    SourceFolds m_folds;
    // While a change made in parts is undone or made again: the step still to take (SCI_UNDO or SCI_REDO,
    // 0 when none), and whether the rest of it is queued.
    unsigned int m_nextPartStep = 0;
    bool m_partsQueued = false;
    bool m_partTaken = false;   // the step just taken was a part
    bool m_makingParts = false; // replaceInParts is under way
    bool m_takingBack = false;  // parts are taken back, their notes of no matter
    // Where the user is, while a change in parts is made, undone or made again.
    std::optional<ViewPlace> m_viewPlace;
    // Where each part made lies, by its number: the text it takes out and the text it puts in at start.
    struct PartExtent {
        long start = 0, takenOut = 0, putIn = 0;
    };
    QHash<int, PartExtent> m_partExtents;
    int m_lastPartNumber = 0;
    // The folds of the lines the step under way takes out, and where it puts its text.
    struct PartFolds {
        bool kept = false;
        std::optional<SourceFolds::Lines> lines;
        long insertedAt = -1;
        long insertedLength = 0;
    } m_partFolds;
    int m_reportedCaret = -1; // the caret and selection assistive technology was last told of
    int m_reportedSelectionStart = -1;
    int m_reportedSelectionEnd = -1;
};
