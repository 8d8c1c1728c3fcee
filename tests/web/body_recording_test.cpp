// The record of the visual page's body: what the page tells of its changes, and the program's copy of the
// body it was loaded with.

#include "platform/web_view.h"
#include "support/test_support.h"
#include "visual/body_recording.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScopedPrompts;

class BodyRecordingTest : public ::testing::Test {
protected:
    BodyRecordingTest() { view.setRole(WebView::Role::Editor); }
    void load(const QString &html)
    {
        view.loadText(html);
        ASSERT_TRUE(view.waitForLoad(120000));
    }
    ScopedPrompts prompts;
    WebView view;
    // The view's child, as the visual view's is.
    BodyRecording &recording = *new BodyRecording(view);
};

// The body a BodyChanges tells of: the recorded one with the changed part replaced.
QString bodyToldBy(const BodyChanges &changes)
{
    const BodyChange &change = changes.change;
    return changes.recorded.left(change.common) + change.middle + changes.recorded.right(change.tail);
}

} // namespace

// The editor's page tells only the part of its body that changed, and where: after each edit the body it
// tells is exactly the page's body, and after being taken over it is the base of the next answer.
TEST_F(BodyRecordingTest, AnEditorPageTellsOnlyWhatChangedInItsBody)
{
    QString paragraphs;
    for (int i = 0; i < 200; ++i)
        paragraphs += QStringLiteral("<p id=\"p%1\">Paragraph %1 &amp; <b>bold</b> text\u00a0here.</p>\n").arg(i);
    load(QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>\n<div id=\"box\">\n") + paragraphs
         + QStringLiteral(
             "</div>\n<table><tr><td id=\"cell\">one</td></tr></table>\n<!-- note -->\n<p id=\"end\">end</p>\n"
             "<script>var s = '<p>';</script>\n</body></html>"));
    struct Step {
        const char *what;
        const char *script;
        bool whole; // the page cannot tell the place and answers its whole body
    };
    const Step steps[] = {
        {"text typed in a paragraph", "document.getElementById('p100').firstChild.data += 'typed <&>';", false},
        {"a paragraph removed", "document.getElementById('p5').remove();", false},
        {"a paragraph added at the start of the body",
         "document.body.insertBefore(document.createElement('p'), document.body.firstChild).textContent = 'first';",
         false},
        {"an attribute changed", "document.getElementById('p150').setAttribute('class', 'a\"b');", false},
        {"a table cell written", "document.getElementById('cell').innerHTML = 'two <i>2</i>';", false},
        {"text after the last element", "document.body.appendChild(document.createTextNode('tail\u00a0text'));", false},
        {"two places far apart",
         "document.getElementById('p1').firstChild.data = 'A'; document.getElementById('end').firstChild.data = 'Z';",
         false},
        {"a comment's neighbour", "document.getElementById('end').insertAdjacentHTML('beforebegin', '<hr><!-- c -->');",
         false},
        {"text moved out of its paragraph",
         "var b = document.querySelector('#p20 b'); document.getElementById('p30').appendChild(b);", false},
        {"the whole box replaced", "document.getElementById('box').innerHTML = '<p>new</p>';", false},
        {"the body's content replaced", "document.body.innerHTML = '<p>all new</p>' + document.body.innerHTML;", false},
        {"more changes than the page notes one by one",
         "for (var i = 0; i < 12000; ++i) document.body.appendChild(document.createTextNode('.'));", true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(view.evaluate(QString::fromUtf8(step.script)).answered());
        EXPECT_EQ(recording.hasBodyChanges(), std::optional<bool>(true));
        const BodyChanges changes = recording.bodyChanges();
        ASSERT_TRUE(changes.answered) << changes.error.toStdString();
        ASSERT_TRUE(changes.changed);
        EXPECT_EQ(changes.wholeBody, step.whole);
        EXPECT_TRUE(bodyToldBy(changes) == view.evaluateScript(QStringLiteral("return document.body.innerHTML;")));
        recording.acceptBodyChanges();
        EXPECT_EQ(recording.hasBodyChanges(), std::optional<bool>(false));
    }

    // Changes outside the body's content, and a change undone, leave nothing to copy.
    for (const char *script : {"document.body.setAttribute('style', 'color: red');", "document.title = 'other';",
                               "var p = document.getElementById('end'); p.firstChild.data += 'x';"
                               " p.firstChild.data = p.firstChild.data.slice(0, -1);"}) {
        SCOPED_TRACE(script);
        ASSERT_TRUE(view.evaluate(QString::fromUtf8(script)).answered());
        const BodyChanges changes = recording.bodyChanges();
        ASSERT_TRUE(changes.answered);
        EXPECT_FALSE(changes.changed);
        EXPECT_EQ(recording.hasBodyChanges(), std::optional<bool>(false));
    }

    // A change the program did not take over is told again, with what came after it.
    ASSERT_TRUE(view.evaluate(QStringLiteral("document.getElementById('end').firstChild.data = 'once';")).answered());
    ASSERT_TRUE(recording.bodyChanges().changed);
    ASSERT_TRUE(view.evaluate(QStringLiteral("document.getElementById('cell').firstChild.data = 'twice';")).answered());
    const BodyChanges again = recording.bodyChanges();
    ASSERT_TRUE(again.changed);
    EXPECT_TRUE(bodyToldBy(again) == view.evaluateScript(QStringLiteral("return document.body.innerHTML;")));
}
