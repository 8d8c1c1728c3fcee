#pragma once

#include <QAccessibleWidget>

class SourceEditor;

// What the source editor reports to assistive technology: an editable, multi-line text whose offsets are
// QString indices, as Qt's own text widgets report them. Every answer costs what one line of the text
// costs, however far into a large document it lies (QScintilla's own interface counts the characters
// from the start of the document at each caret move, which makes typing near the end of 10 MB slow).
class SourceEditorAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit SourceEditorAccessible(SourceEditor *editor);

    // Installed once by the first SourceEditor: it answers for every SourceEditor, before QScintilla's.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    SourceEditor *editor() const;
    // The lines around offset (the one before, its own and the one after), for the boundary questions; no
    // more than half the editor's long-line bound on either side of it.
    struct Window {
        int start = 0;
        QString text;
    };
    Window windowAround(int offset) const;
};
