// The source toolbar's Link command on a real editor, the dialog answered by script: what the dialog is
// asked, and the text, caret and undo history afterwards.

#include "dialogs/link/link_commands.h"
#include "dialogs/link/link_dialog.h"
#include "platform/source_editor.h"
#include "support/marked_editor.h"
#include "support/window_fixture.h"

#include <QFile>

namespace {

using SourceLinkCommand = testsupport::MarkedEditorTest;

// Builds the answer of a confirmed dialog, with the removal flag false. Target and title default
// to empty, so a case that leaves them out expects no such attribute to be added.
LinkResult ok(const char16_t *text, const char16_t *url, const char16_t *target = u"", const char16_t *title = u"")
{
    return LinkResult{
        {QString::fromUtf16(text), QString::fromUtf16(url), QString::fromUtf16(target), QString::fromUtf16(title)},
        false};
}
// The removal answer carries four empty fields and only the flag set. It is applied with and
// without a link around the caret.
const LinkResult removed{{}, true};

// Each row loads a document, scripts one answer, runs the button's handler and compares the marked
// text that results. In before and after, | stands for the caret and [ ] for a selection.
TEST_F(SourceLinkCommand, AnswersAppliedToTheEditor)
{
    win = &openWindow();
    // The closing tag is left out so that a row can put the caret between the 300 characters and
    // </a>. The command then has to look back past all of them to find the start tag.
    const QString farLink = QStringLiteral("<a href=\"far\">") + QString(300, QLatin1Char('x'));
    const struct {
        const char *name;
        QString before;
        std::optional<LinkResult> answer; // nothing: cancelled
        // A new link leaves the caret behind it. Editing or removing a found link keeps the old
        // offset, or the start of the selection, cut to the length of the new text. In the
        // rewritten link the caret stays at 35, which now falls inside target; in "found link
        // removed" it was at 18, but the new text has 13 characters, so it ends at 13.
        QString after;
        // What the dialog was asked.
        QString askedText, askedUrl;
        bool askedExisting;
    } cases[] = {
        {"new link at the caret", QStringLiteral("ab|cd"), ok(u"Go", u"u.html"),
         QStringLiteral("ab<a href=\"u.html\">Go</a>|cd"), QString(), QStringLiteral("http://"), false},
        {"new link over a selection, values escaped, text as typed", QStringLiteral("a [word] b"),
         ok(u"<b>word</b>", u"x\"y", u"_blank", u" "),
         QStringLiteral("a <a href=\"x&quot;y\" target=\"_blank\" title=\" \"><b>word</b></a>| b"),
         QStringLiteral("word"), QStringLiteral("http://"), false},
        {"found link rewritten, other attributes kept",
         QStringLiteral("<p>See <a href=\"u.html\" class=\"c\">G|o</a>!</p>"), ok(u"Went", u"v.html", u"_top", u"T"),
         QStringLiteral("<p>See <a href=\"v.html\" class=\"c\" t|arget=\"_top\" title=\"T\">Went</a>!</p>"),
         QStringLiteral("Go"), QStringLiteral("u.html"), true},
        {"found link removed", QStringLiteral("x <a href=\"u\"><b>G|o</b></a> y"), removed,
         QStringLiteral("x <b>Go</b> y|"), QStringLiteral("<b>Go</b>"), QStringLiteral("u"), true},
        {"non-ASCII before the link", QStringLiteral("é€😀 <a href=\"x\">G|o</a>"), ok(u"Go", u"y"),
         QStringLiteral("é€😀 <a href=\"y\">G|o</a>"), QStringLiteral("Go"), QStringLiteral("x"), true},
        {"adjacent links: the one whose start tag is at the caret",
         QStringLiteral("<a href=\"1\">A</a>|<a href=\"2\">B</a>"), removed, QStringLiteral("<a href=\"1\">A</a>|B"),
         QStringLiteral("B"), QStringLiteral("2"), true},
        {"adjacent links: edit the second, the first untouched",
         QStringLiteral("<a href=\"1\">A</a><a href=\"2\">|B</a>"), ok(u"C", u"3"),
         QStringLiteral("<a href=\"1\">A</a><a href=\"3\">|C</a>"), QStringLiteral("B"), QStringLiteral("2"), true},
        {"selection from before <a: removed", QStringLiteral("ab[c <a href=\"u\">Go</a>] d"), removed,
         QStringLiteral("ab|c Go d"), QStringLiteral("Go"), QStringLiteral("u"), true},
        {"selection from before <a: replaced, not nested", QStringLiteral("ab[c <a href=\"u\">Go</a>] d"),
         ok(u"Went", u"v"), QStringLiteral("ab|c <a href=\"v\">Went</a> d"), QStringLiteral("Go"), QStringLiteral("u"),
         true},
        {"<a 300 characters back: removed", farLink + QStringLiteral("|</a>"), removed,
         QString(300, QLatin1Char('x')) + QStringLiteral("|"), QString(300, QLatin1Char('x')), QStringLiteral("far"),
         true},
        {"<a 300 characters back: replaced", farLink + QStringLiteral("|</a>!"), ok(u"Near", u"n"),
         QStringLiteral("<a href=\"n\">Near</a>!|"), QString(300, QLatin1Char('x')), QStringLiteral("far"), true},
        {"single-quoted href is shown", QStringLiteral("<a href='s.html' target=_blank>|x</a>"),
         ok(u"x", u"s.html", u"_blank"), QStringLiteral("<a href='s.html' target=_blank>|x</a>"), QStringLiteral("x"),
         QStringLiteral("s.html"), true},
        {"cancelled", QStringLiteral("<a href=\"u\">G|o</a>"), std::nullopt, QStringLiteral("<a href=\"u\">G|o</a>"),
         QStringLiteral("Go"), QStringLiteral("u"), true},
        {"Remove without a found link changes nothing", QStringLiteral("a [b] c"), removed, QStringLiteral("a [b] c"),
         QStringLiteral("b"), QStringLiteral("http://"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.before);
        // The text without its marks, kept as the baseline that tells a changed document from an
        // untouched one and that undo has to bring back.
        const QString text = editor().documentText();
        // The answer is queued before the handler runs, because the handler asks the dialog during
        // the call.
        if (c.answer)
            prompts->expectDialog<LinkRequest>(*c.answer);
        else
            prompts->expectDialogCancelled<LinkRequest>();
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnLink_Pressed")));
        EXPECT_EQ(state(), c.after);
        const LinkRequest asked = prompts->dialogRequests<LinkRequest>().last();
        EXPECT_EQ(asked.linkText, c.askedText);
        EXPECT_EQ(asked.url, c.askedUrl);
        EXPECT_EQ(asked.isExisting, c.askedExisting);
        // Any change is one undo step.
        if (editor().documentText() != text) {
            // One undo must restore the whole text and leave nothing more to undo, so replacing a
            // link may not be split into a deletion and an insertion.
            editor().undo();
            EXPECT_EQ(editor().documentText(), text);
            EXPECT_FALSE(editor().isUndoAvailable());
        } else {
            // Three rows come here: cancelled, Remove without a link, and the single-quoted link
            // answered with its own values. None may leave an empty undo step.
            EXPECT_FALSE(editor().isUndoAvailable());
        }
    }
}

TEST_F(SourceLinkCommand, AsksWithThePageAndTheFoundLinksTarget)
{
    win = &openSavedWindow(QStringLiteral("<p><a href=\"u\" target=\"_BLANK\" title=\"T\">Go</a></p>"));
    // The start tag ends at offset 41, so 42 puts the caret between G and o.
    editor().setSelectionByIndex(42, 42);
    prompts->expectDialogCancelled<LinkRequest>();
    win->invokeHandler(QStringLiteral("btnLink_Pressed"));
    const LinkRequest asked = prompts->dialogRequests<LinkRequest>().last();
    EXPECT_EQ(asked.pagePath, docPath(QStringLiteral("page.html")));
    // The target is passed on as the page spells it; matching it to a row regardless of case is
    // left to the dialog.
    EXPECT_EQ(asked.target, QStringLiteral("_BLANK"));
    EXPECT_EQ(asked.title, QStringLiteral("T"));
    EXPECT_EQ(GetCurrentPagePath(*win), docPath(QStringLiteral("page.html")));
}

TEST_F(SourceLinkCommand, ARealPageKeepsEverythingButTheEditedLink)
{
    win = &openWindow();
    QFile file(testsupport::corpusPath(QStringLiteral("rust-book-print.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    editor().loadDocumentText(page);
    // A caret inside a link near the middle of the page.
    const qsizetype open = page.indexOf(QStringLiteral("<a href=\""), page.size() / 2);
    ASSERT_GE(open, 0);
    const qsizetype tagEnd = page.indexOf(QLatin1Char('>'), open);
    const qsizetype close = page.indexOf(QStringLiteral("</a>"), tagEnd);
    // The first position after the start tag already counts as inside the link.
    editor().setSelectionByIndex(static_cast<int>(tagEnd + 1), static_cast<int>(tagEnd + 1));
    prompts->expectDialog<LinkRequest>(removed);
    win->invokeHandler(QStringLiteral("btnLink_Pressed"));
    // Only the two tags go. For x<a href="u">Go</a>y, open is 1, tagEnd 12 and close 15: left(1)
    // gives x, mid(13, 2) gives Go and mid(19) gives y, the 4 being the length of </a>.
    const QString expected = page.left(open) + page.mid(tagEnd + 1, close - tagEnd - 1) + page.mid(close + 4);
    // A plain comparison keeps a failure from printing two whole pages.
    EXPECT_TRUE(editor().documentText() == expected);
}

} // namespace
