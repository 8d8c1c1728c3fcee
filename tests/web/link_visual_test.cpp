// The visual toolbar's Link command in a real web view, the dialog answered by script: the link under the
// selection's anchor, inserting over a selection, updating and unlinking a found link in place, escaping,
// the page's change flag, a page that does not answer, and the round trip to the source.

#include "dialogs/link/link_commands.h"
#include "dialogs/link/link_dialog.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/visual_page.h"

namespace {

using visualtest::VisualPageTest;

// Runs the Link handler against a prepared page and selection, then reads back the markup, the
// change flag, the focus and the request the dialog was given. The first test takes its cases from
// a table; the other two cover a page whose script fails and the way back to the source. A dialog
// answer is queued before the handler is invoked, because the handler opens the dialog. The
// helpers work on w and view, so the last test, which opens its own window, points both at it
// first.
class VisualLinkCommand : public VisualPageTest {
protected:
    // The visual tab opens only on a saved document; each case then loads its own page into the view.
    void SetUp() override
    {
        w = &openSavedWindow(QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body></body></html>"));
        view = w->HTMLViewerWYSIWYG();
        w->tabPane()->setSelectedIndex(1);
        // Checks that the switch really took place; otherwise the cases would run with the visual
        // tab not shown.
        ASSERT_EQ(w->tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(view->waitForLoad());
    }
};

// The page's insertHTML keeps the spaces around a selection it replaces as no-break spaces; the tests read
// them as the spaces they were.
QString withPlainSpaces(QString markup)
{
    // Replaces every no-break space, including any the page had of its own, so it is applied only
    // to rows that set replacesSelection. The parameter is a copy, and the caller's markup stays
    // as it was.
    return markup.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
}

// An answer given with OK: text, address, target and title in that order, with the removal flag
// false. Target and title default to empty, which on a found link takes the attribute away: the
// row that starts with target _top and answers with an empty target ends without one.
LinkResult ok(const char16_t *text, const char16_t *url, const char16_t *target = u"", const char16_t *title = u"")
{
    return LinkResult{
        {QString::fromUtf16(text), QString::fromUtf16(url), QString::fromUtf16(target), QString::fromUtf16(title)},
        false};
}
// The answer of the Remove button: no fields, only the flag. The rows use it both on a found link
// and where there is none.
const LinkResult removed{{}, true};

TEST_F(VisualLinkCommand, AnswersAppliedToThePage)
{
    // Each row is one press of the button: the body, the script that sets the selection, the
    // answer, the body expected afterwards and the request expected in the dialog. For example,
    // caret('#p', 'world', 2) stands after 'wo', so the new link splits the word into 'wo' and
    // 'rld'.
    const struct {
        const char *name;
        const char16_t *body;
        const char *selection;
        std::optional<LinkResult> answer; // nothing: cancelled
        const char16_t *after;
        const char16_t *askedText, *askedUrl;
        bool askedExisting;
        // Last and with a default, so that only the row that needs it has to name it.
        bool replacesSelection = false; // the page's insertHTML replaces the selection
    } cases[] = {
        {"new link at a caret", u"<p id=\"p\">Hello world</p>", "caret('#p', 'world', 2)", ok(u"Go", u"u.html"),
         u"<p id=\"p\">Hello wo<a href=\"u.html\">Go</a>rld</p>", u"", u"http://", false},
        {"new link over a selection", u"<p id=\"p\">Hello world again</p>", "select('#p', 'world')",
         ok(u"world", u"x.html", u"_blank", u"T"),
         u"<p id=\"p\">Hello <a href=\"x.html\" target=\"_blank\" title=\"T\">world</a> again</p>", u"world",
         u"http://", false},
        {"new link: text stays text, values escaped", u"<p id=\"p\">Hello world again</p>", "select('#p', 'world')",
         ok(u"<img src=x onerror=alert(1)> & co", u"a\"b'c\\d", u"", u"it's"),
         u"<p id=\"p\">Hello <a href=\"a&quot;b'c\\d\" title=\"it's\">&lt;img src=x onerror=alert(1)&gt; &amp; co</a> "
         u"again</p>",
         u"world", u"http://", false, true},
        {"new link over a selection holding markup", u"<p id=\"p\">Hello <b>big</b> world again</p>",
         "extent('#p', 'big', 0, '#p', ' world', 6)", ok(u"big world", u"u", u"_top"),
         u"<p id=\"p\">Hello <a href=\"u\" target=\"_top\"><b>big</b> world</a> again</p>", u"big world", u"http://",
         false},
        {"found link updated in place: markup and other attributes kept",
         u"<p id=\"p\">See <a href=\"u.html\" class=\"c\" target=\"_top\"><b>bold</b> go</a>!</p>",
         "caret('#p', 'go', 1)", ok(u"bold go", u"v.html", u"", u"T"),
         u"<p id=\"p\">See <a href=\"v.html\" class=\"c\" title=\"T\"><b>bold</b> go</a>!</p>", u"bold go", u"u.html",
         true},
        {"found link with new text: the text as text", u"<p id=\"p\">See <a href=\"u\">Go</a>!</p>",
         "caret('#p', 'Go', 1)", ok(u"<i>x</i> & y", u"u"),
         u"<p id=\"p\">See <a href=\"u\">&lt;i&gt;x&lt;/i&gt; &amp; y</a>!</p>", u"Go", u"u", true},
        {"found link removed from a caret", u"<p id=\"p\">See <a href=\"u\"><b>bold</b> go</a>!</p>",
         "caret('#p', 'go', 1)", removed, u"<p id=\"p\">See <b>bold</b> go!</p>", u"bold go", u"u", true},
        {"the second of two adjacent links", u"<p id=\"p\"><a href=\"1\">A</a><a href=\"2\">B</a></p>",
         "caret('#p', 'B', 1)", removed, u"<p id=\"p\"><a href=\"1\">A</a>B</p>", u"B", u"2", true},
        {"||| in the text and attributes", u"<p id=\"p\"><a href=\"a|||b\" title=\"x|||y\">c|||d</a></p>",
         "caret('#p', 'c|||d', 1)", std::nullopt, u"<p id=\"p\"><a href=\"a|||b\" title=\"x|||y\">c|||d</a></p>",
         u"c|||d", u"a|||b", true},
        {"a link with no href", u"<p id=\"p\"><a name=\"n\">anchor</a></p>", "caret('#p', 'anchor', 1)",
         ok(u"anchor", u"h"), u"<p id=\"p\"><a name=\"n\" href=\"h\">anchor</a></p>", u"anchor", u"", true},
        {"anchor outside the link, focus inside", u"<p id=\"p\">See <a href=\"u\">Go</a></p>",
         "extent('#p', 'See', 1, '#p', 'Go', 1)", std::nullopt, u"<p id=\"p\">See <a href=\"u\">Go</a></p>", u"ee G",
         u"http://", false},
        {"Remove without a found link does nothing", u"<p id=\"p\">Hello world</p>", "select('#p', 'world')", removed,
         u"<p id=\"p\">Hello world</p>", u"world", u"http://", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadBody(QString::fromUtf16(c.body));
        place(QString::fromUtf8(c.selection));
        // Takes the focus away first, so the focus check below proves that the command gave it
        // back to the view.
        w->clearFocus();
        if (c.answer)
            prompts->expectDialog<LinkRequest>(*c.answer);
        else
            prompts->expectDialogCancelled<LinkRequest>();
        ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGLink_Pressed")));
        const QString markup = bodyMarkup();
        // The spaces are evened out only for the flagged row; the others must match exactly, so a
        // stray no-break space there still fails.
        EXPECT_EQ(c.replacesSelection ? withPlainSpaces(markup) : markup, QString::fromUtf16(c.after));
        // The flag must be set exactly when the row's markup changes: cancelled rows and Remove
        // without a found link have the same text before and after and must leave the page
        // unchanged.
        EXPECT_EQ(dirty(), QString::fromUtf16(c.after) != QString::fromUtf16(c.body));
        EXPECT_TRUE(viewHasFocus());
        // Takes the newest request, which is this row's, whatever the rows before it asked.
        const LinkRequest asked = prompts->dialogRequests<LinkRequest>().last();
        EXPECT_EQ(asked.linkText, QString::fromUtf16(c.askedText));
        EXPECT_EQ(asked.url, QString::fromUtf16(c.askedUrl));
        EXPECT_EQ(asked.isExisting, c.askedExisting);
    }
}

TEST_F(VisualLinkCommand, APageThatDoesNotAnswerGivesANewLinkAndNoMessage)
{
    loadBody(QStringLiteral("<p id=\"p\"><a href=\"u\">Go</a></p>"));
    place(QStringLiteral("caret('#p', 'Go', 1)"));
    // The caret already stands in a real link, so a result without one can come only from the
    // script that now throws.
    eval(QStringLiteral("window.getSelection = function() { throw new Error('broken'); }; return '';"));
    const LinkInfo info = GetExistingLinkInfo(*w);
    EXPECT_FALSE(info.isExisting);
    EXPECT_TRUE(info.linkText.isEmpty());
    prompts->expectDialogCancelled<LinkRequest>();
    w->invokeHandler(QStringLiteral("btnWYSIWYGLink_Pressed"));
    // The dialog still opened, as for a new link, and the failure brought up no message.
    EXPECT_EQ(prompts->dialogRequests<LinkRequest>().last().linkText, QString());
    EXPECT_TRUE(prompts->messages().isEmpty());

    // The preview has no link to offer.
    w->tabPane()->setSelectedIndex(2);
    EXPECT_FALSE(GetExistingLinkInfo(*w).isExisting);
}

TEST_F(VisualLinkCommand, ALinkMadeInTheVisualViewReachesTheSource)
{
    winMain &window = openSavedWindow(QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n<p id=\"p\">Hello world again</p>\n"
        "<p>See <a href=\"old.html\" rel=\"next\">old</a></p>\n</body>\n</html>\n"));
    // The fixture's pointers still refer to the window from SetUp; place and the other helpers
    // need them on this one.
    w = &window;
    view = window.HTMLViewerWYSIWYG();
    window.tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(view->waitForLoad());
    place(QStringLiteral("select('#p', 'world')"));
    prompts->expectDialog<LinkRequest>(ok(u"world", u"new page.html"));
    window.invokeHandler(QStringLiteral("btnWYSIWYGLink_Pressed"));
    // Searched from the body because the second paragraph has no id; 'world' does not contain
    // 'old', so the match is the link's own text.
    place(QStringLiteral("caret('body', 'old', 1)"));
    // The address is answered unchanged, while the text and the target are new; rel is not among
    // the answer's fields and has to survive.
    prompts->expectDialog<LinkRequest>(ok(u"older", u"old.html", u"_blank"));
    window.invokeHandler(QStringLiteral("btnWYSIWYGLink_Pressed"));
    window.tabPane()->setSelectedIndex(0);
    // Compares the whole document, so line breaks, head and doctype must be untouched too. The
    // blank in 'new page.html' is kept as typed, and the new target follows the existing
    // attributes.
    EXPECT_EQ(
        window.ScintillaControlMBS1()->documentText(),
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                       "<p id=\"p\">Hello <a href=\"new page.html\">world</a> again</p>\n"
                       "<p>See <a href=\"old.html\" rel=\"next\" target=\"_blank\">older</a></p>\n</body>\n</html>\n"));
}

} // namespace
