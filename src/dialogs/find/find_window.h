#pragma once

#include "platform/single_window.h"
#include "platform/source_editor.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class winMain;

// The modeless find-and-replace window of the main window: searches its source editor from a position on,
// without wrapping round, and replaces the match, or every match at once. At most one exists, created
// by the main window's Find and kept in winMain::myFindWindow until the user closes it.
class FindWindow : public QWidget, public SingleWindow<FindWindow> {
    Q_OBJECT
    friend class SingleWindow<FindWindow>;

public:
    // The search state. control and Parent are set once, by the main window's Find, and emptied when
    // the window closes.
    QPointer<SourceEditor> control; // the editor every search and replacement acts on
    qint64 NextPos = 0;             // the editor position where the next search starts
    QPointer<winMain> Parent;       // the main window whose myFindWindow holds this window
    qint64 SearchFlags = 0;         // the editor's search flag bits of the four option boxes

    QLabel *SearchLabel() const;
    QLineEdit *FindField() const;
    QLabel *ReplaceLabel() const;
    QLineEdit *ReplaceField() const;
    QCheckBox *CheckMatchCase() const;
    QCheckBox *CheckWholeWord() const;
    QCheckBox *CheckWordStart() const;
    QCheckBox *CheckRegEx() const;
    QPushButton *FindButton() const;
    QPushButton *NextButton() const;
    QPushButton *ReplaceButton() const;
    QPushButton *ReplaceAllButton() const;

    void FindField_TextChanged(QLineEdit *sender);
    // Return (code 13) or keypad Enter (code 3) with a search text runs Find; answers whether it took the key.
    bool FindField_KeyDown(QLineEdit *sender, const QString &key);
    void CheckMatchCase_ValueChanged(QCheckBox *sender);
    void CheckWholeWord_ValueChanged(QCheckBox *sender);
    void CheckWordStart_ValueChanged(QCheckBox *sender);
    void CheckRegEx_ValueChanged(QCheckBox *sender);
    void FindButton_Pressed(QPushButton *sender);
    void NextButton_Pressed(QPushButton *sender);
    void ReplaceButton_Pressed(QPushButton *sender);
    void ReplaceAllButton_Pressed(QPushButton *sender);

    void Event_Closing();
    void Event_Opening();

    // One search step from NextPos to the end of the text.
    void Find();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A window over the main window (its Qt parent: it stays above it and goes with it).
    FindWindow();
    void createControls();
    // The editor to search, when the Edit tab is shown; otherwise says why not and answers null.
    SourceEditor *editorForCommand();
    void setFlag(qint64 bit, bool on);
    void showMatchButtons(bool on);

    // The range the last Find selected, while it may still be replaced.
    std::optional<SourceEditor::Range> m_match;
    bool m_opened = false;
};
