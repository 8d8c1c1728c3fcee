// A stray byte and a real private-use character (an icon font's glyph) side by side on the WYSIWYG tab:
// a Delete over the byte written back and then taken back by the page's Undo gives the file the byte
// again, and the glyph stays the character it is.

#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/visual_page.h"
#include "visual/sync.h"

#include <gtest/gtest.h>

namespace {

using testsupport::readBytes;

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

class ByteEscapesVisual : public visualtest::SavedPageTest {
protected:
    QByteArray saveFile()
    {
        EXPECT_TRUE(w->runMenuAction(QStringLiteral("FileSave")));
        return readBytes(w->document().path());
    }
    // The page's Undo (Ctrl+Z), until the page shows wanted.
    void undo(const QString &wanted)
    {
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitUntil([&] { return body() == wanted; })) << body().toStdString();
    }
};

TEST_F(ByteEscapesVisual, ADeletedByteGivenBackByTheUndoIsTheByteAgain)
{
    // "x", the byte A9, "y", then the glyph U+EFA9 (EE BE A9) that the byte's character looks like.
    const QByteArray original = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title></head>\n"
                                "<body>\n<p id=\"a\">x\xA9y \xEE\xBE\xA9 z</p>\n</body></html>\n";
    const QString path = writeDoc(QStringLiteral("page.html"), original);
    prompts->expect(QStringLiteral("message")); // the page is not valid UTF-8
    w = &openWindow({QStringLiteral("zovezur-html-editor"), path});
    view = w->HTMLViewerWYSIWYG();
    ASSERT_EQ(prompts->pendingExpectations(), 0);
    w->tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(view->waitForLoad());
    const QString shown = body();

    // Delete the byte's character, written back: the file loses that one byte.
    eval(QStringLiteral("caret('#a', 'x', 1); return '';"));
    const QString before = body();
    key(Qt::Key_Delete, Qt::NoModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; }));
    QByteArray deleted = original;
    deleted.remove(deleted.indexOf("\xA9y"), 1);
    EXPECT_EQ(hex(saveFile()), hex(deleted));

    // The page's Undo gives the character back, and the file its byte.
    undo(shown);
    EXPECT_EQ(hex(saveFile()), hex(original));
    // The glyph was the page's own character throughout.
    EXPECT_TRUE(w->ScintillaControlMBS1()->documentText().contains(QStringLiteral("x\uEFA9y \uEFA9 z")));
}

} // namespace
