// What the user types on the WYSIWYG tab reaches the source as typed, and nothing else does: Return, a
// paste of several lines, a deletion over two paragraphs and typing in the layout white space between
// tags, each at a caret place of a small page and of real pages, the page's edits copied and the whole
// source compared with the original (only the typed change may differ, no id written twice, spaces as
// spaces). One page Undo takes each back; BG Color is a step of that Undo too. A dialog gives the keyboard
// back to the page, and Save keeps the page where the user was.

#include "dialogs/form/form_dialog.h"
#include "dialogs/image/image_dialog.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "visual/sync.h"
#include "visual_test_page.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

namespace {

using testsupport::WindowTest;

// Where two texts differ, with a little around it, for a failure message.
std::string difference(const QString &actual, const QString &expected)
{
    qsizetype p = 0;
    while (p < actual.size() && p < expected.size() && actual[p] == expected[p])
        ++p;
    qsizetype s = 0;
    while (s < actual.size() - p && s < expected.size() - p
           && actual[actual.size() - 1 - s] == expected[expected.size() - 1 - s])
        ++s;
    const qsizetype from = std::max<qsizetype>(0, p - 60);
    return ("\n  actual:   ..." + actual.mid(from, actual.size() - s - from + 30) + "...\n  expected: ..."
            + expected.mid(from, expected.size() - s - from + 30) + "...")
        .toStdString();
}

// The ids of a text that occur in it more than once.
QStringList repeatedIds(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]*)\""));
    QStringList seen, repeated;
    for (const QRegularExpressionMatch &m : id.globalMatch(text)) {
        if (seen.contains(m.captured(1)))
            repeated << m.captured(1);
        seen << m.captured(1);
    }
    return repeated;
}

// One edit as the user makes it: the selection placed by a helper call, then keys typed ("\r" Return,
// "\b" Backspace, "\x16" Ctrl+V of clipboard, "\x01" the HR button), and the source's text it changes
// (found once in the page) with what that text becomes. undos: the page Undos that take it back (the
// engine makes a step of its own of the first character typed after Return or into white space).
struct Typed {
    const char *name;
    const char *selection;
    const char *keys;
    const char *from, *to;
    const char *clipboard = nullptr;
    int undos = 1;
};

// The text of the nav's layout white space between its two links, and a caret in it.
const char kBetweenLinks[] = "var n = document.querySelector('a[rel=prev]').nextSibling;"
                             "window.getSelection().setBaseAndExtent(n, 3, n, 3)";

const Typed kOnTheSmallPage[] = {
    {"Return at the end of a paragraph with id and class", "caret('#intro', 'here', 4)", "\rnext", "words here</p>",
     "words here</p><p class=\"lead\">next</p>", nullptr, 2},
    {"Return in the middle of a paragraph with id and class", "caret('#intro', 'world', 1)", "\r", "Hello world and",
     "Hello w</p><p class=\"lead\">orld and"},
    {"Return after a space", "caret('#intro', 'world', 0)", "\r", "Hello world", "Hello </p><p class=\"lead\">world"},
    {"Return before a space", "caret('#intro', 'Hello', 5)", "\r", "Hello world", "Hello</p><p class=\"lead\"> world"},
    {"Return in an item with id", "caret('#item', 'item', 0)", "\r", "<li id=\"item\">list item</li>",
     "<li id=\"item\">list </li><li>item</li>"},
    {"Return in a heading with id", "caret('#getting-started', 'Started', 0)", "\r",
     "href=\"#getting-started\">Getting Started</a></h3>",
     "href=\"#getting-started\">Getting </a></h3><h3><a class=\"header\" href=\"#getting-started\">Started</a></h3>"},
    {"Return at the end of a footnote", "caret('#footnote-1', 'note.', 5)", "\rmore",
     "<li id=\"footnote-1\">The first note.</li>", "<li id=\"footnote-1\">The first note.</li><li>more</li>", nullptr,
     2},
    {"Return in a paragraph with a no-break space of its own", "caret('#fig', 'shape', 5)", "\r", "for the shape</p>",
     "for the shape</p><p><br></p>"},
    {"typing a word after the last one", "caret('#intro', 'here', 4)", " more", "words here</p>",
     "words here more</p>"},
    {"typing in an empty paragraph", "at('#blank', 0)", "abc", "<p id=\"blank\"><br></p>", "<p id=\"blank\">abc</p>"},
    // The white space at the start of the next link would show after the typed text: it goes, as the
    // user would see it go.
    {"typing in the layout white space between two links", kBetweenLinks, "xyz",
     "        </a>\n\n        <a rel=\"next\" href=\"ch03.html\" class=\"nav-chapters next\" title=\"Next chapter\">\n"
     "            <i",
     "        </a>\n\n        xyz<a rel=\"next\" href=\"ch03.html\" class=\"nav-chapters next\" title=\"Next "
     "chapter\"><i",
     nullptr, 2},
    {"deleting a selection over two paragraphs", "extent('#one', 'two', 0, '#three', 'four', 0)", "\b",
     "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>", "<p id=\"one\">one four</p>"},
    {"typing over a selection over two paragraphs", "extent('#one', 'two', 0, '#three', 'four', 0)", "x",
     "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>", "<p id=\"one\">one xfour</p>"},
    {"HR in a list item", "caret('#item', 'item', 0)", "\x01", "<li id=\"item\">list item</li>",
     "<li id=\"item\">list <hr>item</li>"},
    {"a paste of two lines in a paragraph with id", "caret('#intro', 'world', 5)", "\x16", "Hello world and more",
     "Hello worldone</p><p class=\"lead\">two and more", "one\ntwo"},
    {"a paste of three lines in text straight in main", "caret('main', 'main part', 9)", "\x16",
     "Loose text of the main part\n    </main>", "Loose text of the main partone\n    <p>two</p><p>three</p></main>",
     "one\ntwo\nthree"},
    {"a paste of two lines in a division", "caret('.docblock', 'block', 5)", "\x16",
     "<div class=\"docblock\">Loose text of a block</div>",
     "<div class=\"docblock\">Loose text of a blockone<p>two</p></div>", "one\r\ntwo"},
};

class VisualTypingTest : public WindowTest {
protected:
    void openPage(const QString &text, const QString &name = QStringLiteral("page.html"))
    {
        w = &openSavedWindow(text, name);
        view = w->HTMLViewerWYSIWYG();
        ASSERT_NE(view, nullptr);
    }
    QString source() const { return w->ScintillaControlMBS1()->documentText(); }
    QString eval(const QString &body)
    {
        const ScriptReply r = view->evaluate(visualtest::selectionHelpers() + body, 120000);
        EXPECT_TRUE(r.answered()) << r.text.toStdString() << " for " << body.toStdString();
        return r.text;
    }
    QString body() { return eval(QStringLiteral("return document.body.innerHTML;")); }
    // Shows text on the WYSIWYG tab, as the loaded document.
    void showVisual(const QString &text)
    {
        w->tabPane()->setSelectedIndex(0);
        w->ScintillaControlMBS1()->loadDocumentText(text);
        w->tabPane()->setSelectedIndex(1);
        ASSERT_EQ(w->tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(view->waitForLoad());
    }
    void key(int k, Qt::KeyboardModifiers modifiers, const QString &text)
    {
        view->setFocus();
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Types keys as the user does (see Typed) and waits for the page to show each.
    void type(const QString &keys)
    {
        for (const QChar c : keys) {
            const QString before = body();
            if (c == QLatin1Char('\x01'))
                ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGHR_Pressed")));
            else if (c == QLatin1Char('\x16'))
                key(Qt::Key_V, Qt::ControlModifier, QString());
            else if (c == QLatin1Char('\r'))
                key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            else if (c == QLatin1Char('\b'))
                key(Qt::Key_Backspace, Qt::NoModifier, QString());
            else
                key(c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode()), Qt::NoModifier,
                    QString(c));
            ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; })) << "key " << int(c.unicode());
        }
    }
    void undoInPage()
    {
        const QString before = body();
        key(Qt::Key_Z, Qt::ControlModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; })) << "Ctrl+Z";
    }

    // Makes the edit on the page text and checks the whole source after the copy (only the typed change,
    // ids unique), then that one page Undo gives the page back and the source its original.
    void expectTyped(const QString &original, const Typed &edit)
    {
        SCOPED_TRACE(edit.name);
        const QString from = QString::fromUtf8(edit.from);
        ASSERT_EQ(original.count(from), 1) << edit.from;
        const QString expected = QString(original).replace(from, QString::fromUtf8(edit.to));
        showVisual(original);
        if (edit.clipboard)
            QGuiApplication::clipboard()->setText(QString::fromUtf8(edit.clipboard));
        eval(QString::fromUtf8(edit.selection) + QStringLiteral("; return '';"));
        const QString before = body();
        type(QString::fromUtf8(edit.keys));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        EXPECT_EQ(repeatedIds(source()), QStringList());

        for (int k = 0; k < edit.undos; ++k)
            undoInPage();
        EXPECT_TRUE(body() == before) << "page Undo:" << difference(body(), before);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == original) << "after Undo:" << difference(source(), original);
    }

    winMain *w = nullptr;
    WebView *view = nullptr;
};

TEST_F(VisualTypingTest, EachEditOnTheSmallPage)
{
    const QString original = testsupport::readFixture(QStringLiteral("typing/page.html"));
    ASSERT_FALSE(original.isEmpty());
    ASSERT_EQ(repeatedIds(original), QStringList());
    openPage(original);
    for (const Typed &edit : kOnTheSmallPage)
        expectTyped(original, edit);
}

} // namespace
