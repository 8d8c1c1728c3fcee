// The Edit menu's commands on the source editor: copy, cut, paste, undo, delete and select all.

#include "menus/edit_commands.h"
#include "menus/menu_routing.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>

namespace {

using testsupport::WindowTest;

// The Edit commands on the source tab, on text with characters of 1, 2, 3 and 4 UTF-8 bytes.
class SourceEditCommands : public WindowTest {
protected:
    void SetUp() override
    {
        w = &openSavedWindow(text);
        editor = w->ScintillaControlMBS1();
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        // The focus starts elsewhere, to see which commands move it.
        w->tabPane()->setFocus();
    }
    bool editorHasFocus() const { return w->focusWidget() == editor; }
    void select(const QString &part)
    {
        const int at = text.indexOf(part);
        editor->setSelectionByIndex(at, at + part.size());
    }

    const QString text = QStringLiteral("é€😀 <p>one</p> two");
    winMain *w = nullptr;
    SourceEditor *editor = nullptr;
};

TEST_F(SourceEditCommands, CopyAndCutWithoutSelectionOnlyFocusTheEditor)
{
    editor->setSelectionByIndex(3, 3);
    EXPECT_TRUE(EditCopy_Action(*w));
    EXPECT_TRUE(editorHasFocus());
    EXPECT_TRUE(EditCut_Action(*w));
    EXPECT_EQ(editor->documentText(), text);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip"));
}

TEST_F(SourceEditCommands, CopyCutPasteAndUndoWorkOnTheSelection)
{
    select(QStringLiteral("€😀"));
    EXPECT_TRUE(EditCopy_Action(*w));
    EXPECT_TRUE(editorHasFocus());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("€😀"));

    w->tabPane()->setFocus();
    select(QStringLiteral("<p>one</p>"));
    EXPECT_TRUE(EditCut_Action(*w));
    EXPECT_TRUE(editorHasFocus());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<p>one</p>"));
    EXPECT_EQ(editor->documentText(), QStringLiteral("é€😀  two"));

    // Paste needs no selection and goes in at the caret.
    w->tabPane()->setFocus();
    const int two = editor->documentText().indexOf(QStringLiteral("two"));
    editor->setSelectionByIndex(two, two);
    EXPECT_TRUE(EditPaste_Action(*w));
    EXPECT_TRUE(editorHasFocus());
    EXPECT_EQ(editor->documentText(), QStringLiteral("é€😀  <p>one</p>two"));

    // Undo leaves the focus where it is.
    w->tabPane()->setFocus();
    EXPECT_TRUE(EditUndo_Action(*w));
    EXPECT_TRUE(EditUndo_Action(*w));
    EXPECT_FALSE(editorHasFocus());
    EXPECT_EQ(editor->documentText(), text);
}

TEST_F(SourceEditCommands, DeleteAndSelectAll)
{
    select(QStringLiteral("😀"));
    EXPECT_TRUE(EditClear_Action(*w));
    EXPECT_FALSE(editorHasFocus());
    EXPECT_EQ(editor->documentText(), QStringLiteral("é€ <p>one</p> two"));

    EXPECT_TRUE(EditSelectAll_Action(*w));
    EXPECT_TRUE(editorHasFocus());
    EXPECT_EQ(editor->selectionStartIndex(), 0);
    EXPECT_EQ(editor->selectionEndIndex(), editor->textLength());

    // Delete with nothing selected removes the character after the caret.
    editor->setSelectionByIndex(1, 1);
    EXPECT_TRUE(EditClear_Action(*w));
    EXPECT_EQ(editor->documentText(), QStringLiteral("é <p>one</p> two"));
}

TEST_F(SourceEditCommands, TheTabIsReadAtTheMomentOfTheCommand)
{
    select(QStringLiteral("two"));
    w->tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(EditCut_Action(*w));
    EXPECT_TRUE(EditClear_Action(*w));
    EXPECT_EQ(editor->documentText(), text) << "nothing happens on the preview";
    w->tabPane()->setSelectedIndex(0);
    EXPECT_TRUE(EditCut_Action(*w));
    EXPECT_EQ(editor->documentText(), QStringLiteral("é€😀 <p>one</p> "));
}

} // namespace
