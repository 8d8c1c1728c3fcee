// Finding a run of children in a body as the engine writes it out, and counting its elements as the page
// counts them.

#include "visual/write_back/recorded_body.h"

#include <gtest/gtest.h>

namespace {

// The body used by every case: nested elements, void elements, a raw-text script holding markup, an
// attribute value holding ">", a comment, and a template whose content is apart from the tree.
const QString kBody = QStringLiteral("<div id=\"a\"><p>one <b>two</b></p><br><p title=\"x>y\">three</p>text</div>"
                                     "<script>var s = '<p>';</script><!-- <p> -->"
                                     "<template><p>in</p><template><i>deep</i></template></template>"
                                     "<ul><li>1</li><li>2<img src=\"i.png\"></li><li>3</li></ul>");

QString slice(const RecordedRange &r)
{
    return kBody.mid(r.from, r.to - r.from);
}

TEST(RecordedBody, FindsTheRunBetweenTwoElements)
{
    struct Case {
        const char *what;
        RecordedPlace place;
        const char *run; // nullptr: not found
    };
    const Case cases[] = {
        {"the whole body", {}, nullptr},
        {"between the first and last paragraph of the div",
         {{0}, {QStringLiteral("div")}, 0, QStringLiteral("p"), 0, QStringLiteral("p")},
         "<br>"},
        {"the div's content after its first paragraph",
         {{0}, {QStringLiteral("div")}, 0, QStringLiteral("p"), -1, {}},
         "<br><p title=\"x>y\">three</p>text"},
        {"the div's content before its last paragraph",
         {{0}, {QStringLiteral("div")}, -1, {}, 0, QStringLiteral("p")},
         "<p>one <b>two</b></p><br>"},
        {"inside a paragraph",
         {{0, 0}, {QStringLiteral("div"), QStringLiteral("p")}, -1, {}, -1, {}},
         "one <b>two</b>"},
        {"between the script and the template, past a comment",
         {{}, {}, 1, QStringLiteral("script"), 1, QStringLiteral("template")},
         "<!-- <p> -->"},
        {"the second list item",
         {{3}, {QStringLiteral("ul")}, 0, QStringLiteral("li"), 0, QStringLiteral("li")},
         "<li>2<img src=\"i.png\"></li>"},
        {"a name that is not there", {{3}, {QStringLiteral("ol")}, -1, {}, -1, {}}, nullptr},
        {"an index past the children", {{0, 5}, {QStringLiteral("div"), QStringLiteral("p")}, -1, {}, -1, {}}, nullptr},
        {"an element after the one before",
         {{3}, {QStringLiteral("ul")}, 2, QStringLiteral("li"), 2, QStringLiteral("li")},
         nullptr},
        {"into a void element", {{0, 1}, {QStringLiteral("div"), QStringLiteral("br")}, -1, {}, -1, {}}, nullptr},
    };
    // Read from the start, and with an index of every element's children or of the longer ones only.
    const RecordedIndex everyElement = indexRecordedBody(kBody, 0);
    const RecordedIndex longOnes = indexRecordedBody(kBody, 30);
    ASSERT_EQ(everyElement.contents.size(), 14u); // the body and its 13 non-void elements
    ASSERT_EQ(longOnes.contents.size(), 4u);      // the body, the div, the outer template and the list
    for (const RecordedIndex *index : {static_cast<const RecordedIndex *>(nullptr), &everyElement, &longOnes}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(index == nullptr ? "no index" : index == &everyElement ? "every element" : "long ones");
            const RecordedRange r = locateRecordedRange(kBody, c.place, index);
            if (QLatin1String(c.what) == QLatin1String("the whole body")) {
                ASSERT_TRUE(r.ok);
                EXPECT_EQ(r.from, 0);
                EXPECT_EQ(r.to, kBody.size());
                continue;
            }
            if (!c.run) {
                EXPECT_FALSE(r.ok);
                continue;
            }
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(slice(r), QString::fromUtf8(c.run));
        }
    }
    // A text the engine never writes has no index.
    for (const char *broken : {"<p>one</p></div>", "<p>one</b></p>", "<p class=\"a", "<script>never ended",
                               "<p><!-- x</p>", "<div><p>one</p>never closed"})
        EXPECT_TRUE(indexRecordedBody(QString::fromUtf8(broken), 0).contents.empty()) << broken;
}

TEST(RecordedBody, CountsElementsAsThePageDoes)
{
    // div, p, b, br, p, script, template, ul, li, li, img, li: the template's content is not counted.
    EXPECT_EQ(countRecordedElements(kBody), 12);
    EXPECT_EQ(countRecordedElements(QString()), 0);
    EXPECT_EQ(countRecordedElements(QStringLiteral("text only &amp; more")), 0);
    // Text the engine never writes: an end tag that closes nothing, a start tag never ended, or an element.
    EXPECT_EQ(countRecordedElements(QStringLiteral("<p>one</p></div>")), -1);
    EXPECT_EQ(countRecordedElements(QStringLiteral("<p>one</b></p>")), -1);
    EXPECT_EQ(countRecordedElements(QStringLiteral("<p class=\"a")), -1);
    EXPECT_EQ(countRecordedElements(QStringLiteral("<div><p>one</p>never closed")), -1);
}

} // namespace
