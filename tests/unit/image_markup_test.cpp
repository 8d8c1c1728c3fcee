// The image commands' text engine: the tag at the source caret, the page's answer, the builders and
// the alignment styles, the answer left unchanged, the source edits and the image dialog's value rules.

#include "dialogs/image/image_markup.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using markup::ExtractAttribute;

namespace {

// Reads the tables' literals as UTF-8. The row that puts é€😀 before a tag depends on it: read as
// Latin-1, those nine bytes would become nine characters instead of four UTF-16 units, and the
// expected offsets would no longer fit.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// The last caret that counts is one past the start of the end marker, whatever the marker's
// length: ">" starts at 16 and gives 17, "/>" starts at 17 and gives 18. So the caret directly
// after ">" still finds the short tag, while caret 19, directly after "/>", finds nothing.
TEST(ImageAtCaret, CaretCoversATagFromAfterItsLessThanToItsEndMarkerAndOneBeyond)
{
    // 17 characters closed by ">" alone (">" at 16), and 19 closed by "/>" ("/" at 17, ">" at 18).
    const struct {
        const char *text;
        int firstCaret, lastCaret;
        int endPos;
    } cases[] = {
        {"<img src=\"a.png\">", 1, 17, 17},
        {"<img src=\"a.png\" />", 1, 18, 19},
    };
    for (const auto &c : cases) {
        // The tail makes the texts 22 and 24 characters long, so the carets up to 21 stay inside
        // the text and the ones behind the tag stand in ordinary text, not at its end.
        const QString text = q(c.text) + QStringLiteral(" tail");
        for (int caret = 0; caret <= 21; ++caret) {
            SCOPED_TRACE(std::string(c.text) + " caret " + std::to_string(caret));
            const ImageInfo info = findImageAtCaret(text, caret);
            const bool inside = caret >= c.firstCaret && caret <= c.lastCaret;
            EXPECT_EQ(info.isExisting, inside);
            if (inside) {
                EXPECT_EQ(info.startPos, 0);
                EXPECT_EQ(info.endPos, c.endPos);
                EXPECT_EQ(info.src, QStringLiteral("a.png"));
            }
        }
    }
}

// The distance is counted from the caret back to the "<" and includes the limit itself: 1000 is
// found, 1001 is not.
TEST(ImageAtCaret, ReachesBackOneThousandCharactersFromTheCaret)
{
    // A tag longer than 1000 characters: found only while the caret is within 1000 of its "<".
    const QString tag = QStringLiteral("<img src=\"data:") + QString(1200, QLatin1Char('x')) + QStringLiteral("\">");
    // The two leading characters put "<" at offset 2, so the limit has to be measured from the tag
    // and not from the start of the text.
    const QString text = QStringLiteral("ab") + tag;
    EXPECT_TRUE(findImageAtCaret(text, 2 + 1000).isExisting);
    EXPECT_FALSE(findImageAtCaret(text, 2 + 1001).isExisting);
    // The limit holds only for the way back. The tag is 1217 characters long, so from caret 1002
    // its ">" is still 216 characters ahead and must be found.
    EXPECT_EQ(findImageAtCaret(text, 2 + 1000).endPos, text.size());
}

// The search for the end has to track quotes from the start of the tag. In the first row the ">"
// at offset 11 belongs to the alt text and the tag ends at 27; stopping at 11 would cut off src
// and put the caret, 20, outside the tag.
TEST(ImageAtCaret, TagEndsAtTheFirstGreaterThanOutsideQuotesAndAttributesAreWholeNames)
{
    // Rows that find nothing expect the values of an empty record, which has endPos 0, no src or
    // alt and a border of "0". The same "0" stands in for a missing or empty border attribute, so
    // border alone does not tell whether an image was found.
    const struct {
        const char *name;
        const char *text;
        // Carets and end positions count UTF-16 units. In the last row the emoji takes two of
        // them, so the tag starts at 4, the caret 7 is three units into it and the end is 4 + 13 =
        // 17.
        int caret;
        bool found;
        int endPos;
        const char *src, *alt, *border;
    } cases[] = {
        {"\">\" inside quotes", "<img alt=\"a>b\" src=\"x.png\">", 20, true, 27, "x.png", "a>b", "0"},
        {"capitals", "<IMG SRC=\"Big.PNG\" BORDER=\"2\">", 3, true, 30, "Big.PNG", "", "2"},
        {"single-quoted and unquoted", "<img src='s.png' alt=plain>", 3, true, 27, "s.png", "plain", "0"},
        {"data-src is not src", "<img data-src=\"d.png\" src=\"r.png\">", 3, true, 34, "r.png", "", "0"},
        {"empty alt and border", "<img src=\"a\" alt=\"\" border=\"\">", 3, true, 30, "a", "", "0"},
        {"no > at all", "<img src=\"a.png\" and more", 3, false, 0, "", "", "0"},
        {"quote never closed", "<img src=\"a.png> text", 3, false, 0, "", "", "0"},
        {"later /> is not its end", "<img src=\"a\"> x <br/>", 15, false, 0, "", "", "0"},
        {"second of two", "<img src=\"1\"> <img src=\"2\">", 20, true, 27, "2", "", "0"},
        {"caret 0", "<img src=\"1\">", 0, false, 0, "", "", "0"},
        {"empty document", "", 0, false, 0, "", "", "0"},
        {"non-ASCII before", "é€😀<img src=\"p\">", 7, true, 17, "p", "", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageInfo info = findImageAtCaret(q(c.text), c.caret);
        EXPECT_EQ(info.isExisting, c.found);
        EXPECT_EQ(info.endPos, c.endPos);
        EXPECT_EQ(info.src, q(c.src));
        EXPECT_EQ(info.alt, q(c.alt));
        EXPECT_EQ(info.border, q(c.border));
    }
    // The name is matched without regard to case but as a whole, so data-src is passed over
    // although it ends in "src" and stands first.
    EXPECT_EQ(ExtractAttribute(u"<img data-src=\"d\" SRC='s'>", u"src"), QStringLiteral("s"));
    // An absent attribute gives an empty string, the same result as one written with an empty
    // value in this comparison.
    EXPECT_EQ(ExtractAttribute(u"<img src=\"a\">", u"alt"), QString());
}

// A link belongs to the image only when nothing but white space stands between its tags and the
// image. The line breaks and spaces here are allowed, whereas "see" or "more" beside the image in
// the later cases makes the link belong to more than the image.
TEST(ImageAtCaret, KeepsTheAttributesTheDialogDoesNotShowAndFindsTheLinkAroundExactlyTheImage)
{
    const QString text = QStringLiteral("<p><a href=\"p.html\" target=\"_blank\" class='x'>\n  "
                                        "<img class=\"wide\" src=\"a.png\" data-id='7' loading=lazy>\n</a></p>");
    const qsizetype img = text.indexOf(QStringLiteral("<img"));
    const ImageInfo info = findImageAtCaret(text, img + 3);
    ASSERT_TRUE(info.isExisting);
    // Kept attributes hold their source text, with the original quotes or none, in source order.
    // That lets a rebuilt tag repeat them exactly; src is missing from the list because it has a
    // field of its own.
    QStringList kept;
    for (const KeptAttribute &k : info.keptAttributes)
        kept << k.text;
    EXPECT_EQ(
        kept,
        (QStringList{QStringLiteral("class=\"wide\""), QStringLiteral("data-id='7'"), QStringLiteral("loading=lazy")}));
    // ASSERT stops the test here, since the link fields checked below mean nothing without a link.
    ASSERT_TRUE(info.hasLink);
    EXPECT_EQ(info.linkURL, QStringLiteral("p.html"));
    EXPECT_EQ(info.linkTarget, QStringLiteral("_blank"));
    // The link's range is half open like the image's: it starts at the "<" of the opening tag,
    // after the three characters of "<p>", and ends just behind "</a>", so the rest of the text is
    // "</p>".
    EXPECT_EQ(info.linkStart, 3);
    EXPECT_EQ(text.mid(info.linkEnd), QStringLiteral("</p>"));
    // Checking the size first keeps the index below from reading past an empty list. Only class is
    // kept, because href and target went into linkURL and linkTarget.
    ASSERT_EQ(info.keptLinkAttributes.size(), 1);
    EXPECT_EQ(info.keptLinkAttributes[0].text, QStringLiteral("class='x'"));

    // Not a link of the image alone: text beside it, another element named a..., or too far back.
    for (const char *other : {"<a href=\"p\">see <img src=\"a\"></a>", "<abbr title=\"t\"><img src=\"a\"></abbr>",
                              "<a href=\"p\"><img src=\"a\"> more</a>"}) {
        SCOPED_TRACE(other);
        const QString t = q(other);
        const ImageInfo i = findImageAtCaret(t, t.indexOf(QStringLiteral("<img")) + 2);
        EXPECT_TRUE(i.isExisting);
        EXPECT_FALSE(i.hasLink);
    }
    const QString far =
        QStringLiteral("<a href=\"") + QString(600, QLatin1Char('p')) + QStringLiteral("\"><img src=\"a\"></a>");
    // The opening tag is 611 characters long, so its "<" is too far before the image and the link
    // is not recognised, although its markup is otherwise complete.
    EXPECT_FALSE(findImageAtCaret(far, far.indexOf(QStringLiteral("<img")) + 2).hasLink);
}

// An answer with nearly all fields filled, shared by the builder checks. The height is
// deliberately no number, so it must be missing from the markup, and the border "0" is a value
// that the two builders treat differently.
ImageResult row()
{
    ImageResult a;
    a.src = QStringLiteral("a.png");
    a.alt = QStringLiteral("A");
    a.title = QStringLiteral("Logo");
    a.width = QStringLiteral("100");
    a.height = QStringLiteral("abc");
    a.align = QStringLiteral("left");
    a.border = QStringLiteral("0");
    a.linkURL = QStringLiteral("page.html");
    a.linkTarget = QStringLiteral("_blank");
    return a;
}

// Both builders get the same answer and differ only in the border: the image commands write
// border="0", the background form leaves it out. Neither writes the height "abc".
TEST(ImageMarkup, OneAnswerThroughTheBuilders)
{
    const ImageResult a = row();
    EXPECT_EQ(BuildImageHTML(a),
              QStringLiteral("<a href=\"page.html\" target=\"_blank\"><img src=\"a.png\" alt=\"A\" "
                             "title=\"Logo\" width=\"100\" style=\"float:left;\" border=\"0\" /></a>"));
    EXPECT_EQ(visualBackgroundImageMarkup(a),
              QStringLiteral("<a href=\"page.html\" target=\"_blank\"><img src=\"a.png\" "
                             "alt=\"A\" title=\"Logo\" width=\"100\" style=\"float:left;\" /></a>"));

    // Without title, alignment and address the optional parts vanish completely: no empty
    // attributes and no surrounding link.
    ImageResult b;
    b.src = QStringLiteral("a.png");
    b.alt = QStringLiteral("A");
    b.width = QStringLiteral("100");
    b.border = QStringLiteral("0");
    EXPECT_EQ(BuildImageHTML(b), QStringLiteral("<img src=\"a.png\" alt=\"A\" width=\"100\" border=\"0\" />"));
    // A border of -1 is how an answer asks the image commands to write no border attribute; the
    // rest of the markup stays the same.
    ImageResult c = row();
    c.border = QStringLiteral("-1");
    c.linkTitle.clear();
    EXPECT_EQ(BuildImageHTML(c),
              QStringLiteral("<a href=\"page.html\" target=\"_blank\"><img src=\"a.png\" alt=\"A\" "
                             "title=\"Logo\" width=\"100\" style=\"float:left;\" /></a>"));
}

// The builders disagree on borders only. The image form drops "-1" and writes "0"; the background
// form drops "0" and writes "-1". The test for zero is on the text, not the number, as "00" is
// written by both.
TEST(ImageMarkup, OptionalAttributeRulesPerBuilder)
{
    // Each row changes one field of an answer holding src "s" and alt "" and reads what the builders write
    // after the alt attribute: the image commands and "BG Img".
    const struct {
        const char *name;
        // A pointer to member lets each row name the field it sets, so one loop covers width,
        // height, border, align and title.
        QString ImageResult::*field;
        const char *value;
        const char *image, *background;
    } cases[] = {
        {"width 0", &ImageResult::width, "0", "", ""},
        {"width -5", &ImageResult::width, "-5", "", ""},
        {"width 50%", &ImageResult::width, "50%", " width=\"50%\"", " width=\"50%\""},
        {"height 120px", &ImageResult::height, "120px", " height=\"120px\"", " height=\"120px\""},
        {"border 0", &ImageResult::border, "0", " border=\"0\"", ""},
        {"border 00", &ImageResult::border, "00", " border=\"00\"", " border=\"00\""},
        {"border -1", &ImageResult::border, "-1", "", " border=\"-1\""},
        {"border thick", &ImageResult::border, "thick", " border=\"thick\"", " border=\"thick\""},
        {"align None", &ImageResult::align, "None", "", ""},
        {"align justify (no row)", &ImageResult::align, "justify", "", ""},
        {"align Middle", &ImageResult::align, "Middle", " style=\"vertical-align:middle;\"",
         " style=\"vertical-align:middle;\""},
        {"blank title", &ImageResult::title, " ", " title=\" \"", " title=\" \""},
        {"title escaped", &ImageResult::title, "a \"b\" <c> & d &amp;",
         " title=\"a &quot;b&quot; &lt;c&gt; &amp; d &amp;\"", " title=\"a &quot;b&quot; &lt;c&gt; &amp; d &amp;\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh answer for each row keeps one row's value out of the next. Its untouched border
        // must be empty, since BuildImageHTML would write a "0" into every expected text.
        ImageResult a;
        a.src = QStringLiteral("s");
        // Escaping leaves entities that are already written alone: in the title row the bare "&"
        // becomes "&amp;" while the existing "&amp;" is not escaped a second time.
        a.*(c.field) = q(c.value);
        const QString head = QStringLiteral("<img src=\"s\" alt=\"\"");
        EXPECT_EQ(BuildImageHTML(a), head + q(c.image) + QStringLiteral(" />"));
        EXPECT_EQ(visualBackgroundImageMarkup(a), head + q(c.background) + QStringLiteral(" />"));
    }
    // A link target or title without an address writes no link.
    ImageResult a;
    a.linkTarget = QStringLiteral("_top");
    a.linkTitle = QStringLiteral("t");
    // src and alt are written even when empty; they are the two attributes that do not depend on
    // having a value.
    EXPECT_EQ(BuildImageHTML(a), QStringLiteral("<img src=\"\" alt=\"\" />"));
}

// Writing and reading must agree in both directions, or a dialog opened on an image it wrote would
// show another alignment. The old float is removed, the other declarations keep their order and
// the new ones go to the end.
TEST(ImageAlignment, EachPopupRowWritesCssThatReadsBackAsThatRow)
{
    // Every row of the popup, into no style and into a style that holds another alignment and more.
    const QString kept = QStringLiteral("margin: 2px; float: right; background: url(\"a;b.png\")");
    // The order of the rows matters: the loop takes cases[3] as the centred style, so a row
    // inserted above "center" would quietly change what that check covers.
    const struct {
        const char *align, *alone, *merged;
    } cases[] = {
        {"", "", "margin: 2px; background: url(\"a;b.png\");"},
        {"left", "float:left;", "margin: 2px; background: url(\"a;b.png\"); float:left;"},
        {"right", "float:right;", "margin: 2px; background: url(\"a;b.png\"); float:right;"},
        {"center", "display:block; margin-left:auto; margin-right:auto;",
         "margin: 2px; background: url(\"a;b.png\"); display:block; margin-left:auto; margin-right:auto;"},
        {"top", "vertical-align:top;", "margin: 2px; background: url(\"a;b.png\"); vertical-align:top;"},
        {"middle", "vertical-align:middle;", "margin: 2px; background: url(\"a;b.png\"); vertical-align:middle;"},
        {"bottom", "vertical-align:bottom;", "margin: 2px; background: url(\"a;b.png\"); vertical-align:bottom;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.align);
        EXPECT_EQ(alignedStyle(QString(), q(c.align)), q(c.alone));
        EXPECT_EQ(alignedStyle(kept, q(c.align)), q(c.merged));
        EXPECT_EQ(styleAlignment(q(c.alone)), q(c.align));
        EXPECT_EQ(styleAlignment(q(c.merged)), q(c.align));
        // A centred image chosen again (or aligned otherwise) loses its old centring.
        EXPECT_EQ(styleAlignment(alignedStyle(q(cases[3].alone), q(c.align))), q(c.align));
    }
    // Read as the browser reads the style: the last declaration of a property counts, a float shows
    // before a vertical alignment, and a block is centred only with both margins automatic.
    EXPECT_EQ(styleAlignment(u"float: LEFT; float: none"), QString());
    // The float wins although the vertical alignment stands first, so the order of different
    // properties does not decide.
    EXPECT_EQ(styleAlignment(u"vertical-align: top; float: right"), QStringLiteral("right"));
    EXPECT_EQ(styleAlignment(u"display: block; margin-left: auto"), QString());
    // A length is valid CSS for this property but matches no popup row, so it reads as no
    // alignment.
    EXPECT_EQ(styleAlignment(u"vertical-align: 3px"), QString());
    // Only a complete centring, display and both margins, is taken out as an old alignment. Here
    // the right margin is missing, so both declarations are the page's own and remain.
    EXPECT_EQ(alignedStyle(QStringLiteral("display: block; margin-left: auto"), QStringLiteral("left")),
              QStringLiteral("display: block; margin-left: auto; float:left;"))
        << "a block that is not centred keeps its own display and margin";
}

// The attribute counts only when the style gives no alignment: align="left" loses to a centring
// style, but align="top" holds beside a style with nothing but a colour.
TEST(ImageAlignment, TheRecordTakesTheAlignmentItsStyleGivesOverTheAlignAttribute)
{
    const struct {
        const char *tag, *align;
    } cases[] = {
        {"<img src=\"a\" align=\"left\">", "left"},
        {"<img src=\"a\" align=\"left\" style=\"display:block;margin-left:auto;margin-right:auto\">", "center"},
        {"<img src=\"a\" style=\"vertical-align: bottom\">", "bottom"},
        {"<img src=\"a\" align=\"top\" style=\"color: red\">", "top"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(findImageAtCaret(q(c.tag), 2).align, q(c.align));
    }
    // The page reports its kept attributes as name and value pairs. The alignment comes from the
    // style among them, by the same rule as for a source tag, although the answer's own align is
    // empty.
    const ImageInfo fromPage = imageInfoFromPageAnswer(
        QStringLiteral(R"({"index":0,"src":"a","align":"","kept":[["style","float:right;"]],"markup":"<img>"})"));
    EXPECT_EQ(fromPage.align, QStringLiteral("right"));
    EXPECT_EQ(fromPage.markup, QStringLiteral("<img>"));
}

// The old float must go when another alignment is chosen, otherwise both would stand in the style
// and the float would win on the next reading. The merged style moves to the builder's place after
// alt; the remaining kept attributes follow in source order.
TEST(ImageMarkup, ReplacementKeepsOtherAttributesAndMergesTheAlignmentIntoAKeptStyle)
{
    const QString text = QStringLiteral("<a href=\"o.html\" class=\"l\"><img id=i style=\"margin: 2px; float: right\" "
                                        "src=\"a.png\" srcset=\"a2.png 2x\"></a>");
    const ImageInfo info = findImageAtCaret(text, text.indexOf(QStringLiteral("<img")) + 1);
    EXPECT_EQ(info.align, QStringLiteral("right"));
    ImageResult a;
    a.src = QStringLiteral("b.png");
    a.alt = QStringLiteral("B");
    a.align = QStringLiteral("top");
    a.linkURL = QStringLiteral("n.html");
    EXPECT_EQ(BuildImageHTML(a, info.keptAttributes, info.keptLinkAttributes),
              QStringLiteral("<a href=\"n.html\" class=\"l\"><img src=\"b.png\" alt=\"B\" "
                             "style=\"margin: 2px; vertical-align:top;\" id=i srcset=\"a2.png 2x\" /></a>"));
    // None takes the alignment away; a style that held nothing else goes with it.
    a.align.clear();
    // Passing no kept link attributes drops the link's class, while the image's own kept
    // attributes are unaffected.
    EXPECT_EQ(BuildImageHTML(a, info.keptAttributes, {}),
              QStringLiteral("<a href=\"n.html\"><img src=\"b.png\" alt=\"B\" style=\"margin: 2px;\" id=i "
                             "srcset=\"a2.png 2x\" /></a>"));
    a.linkURL.clear();
    const ImageInfo floated = findImageAtCaret(u"<img src=\"a\" style=\"float:left\">", 2);
    // The float was the whole style, so removing it leaves nothing and no empty style attribute is
    // written.
    EXPECT_EQ(BuildImageHTML(a, floated.keptAttributes), QStringLiteral("<img src=\"b.png\" alt=\"B\" />"));
    // A kept style without an alignment, and none chosen, stays as it was written, in its place.
    const ImageInfo plain = findImageAtCaret(u"<img style='color:red' src=\"a\">", 2);
    // Nothing has to be merged here, so the attribute keeps its single quotes and gains no closing
    // semicolon.
    EXPECT_EQ(BuildImageHTML(a, plain.keptAttributes),
              QStringLiteral("<img src=\"b.png\" alt=\"B\" style='color:red' />"));
}

// Rebuilding always normalises, for example by quoting values and writing a border. An untouched
// image therefore has to bypass the builders, or merely confirming the dialog would alter the
// source.
TEST(ImageMarkup, AnExistingImageLeftAsItOpenedIsWrittenBackAsItStands)
{
    const QString text = QStringLiteral("<p><a href=p.html><IMG SRC=\"a.png\" alt='first' class=c></a></p>");
    const ImageInfo info = findImageAtCaret(text, text.indexOf(QStringLiteral("<IMG")) + 2);
    ASSERT_TRUE(info.hasLink);
    EXPECT_EQ(info.markup, QStringLiteral("<IMG SRC=\"a.png\" alt='first' class=c>"));
    EXPECT_EQ(info.linkMarkup, QStringLiteral("<a href=p.html><IMG SRC=\"a.png\" alt='first' class=c></a>"));

    // Copies the record's fields as a dialog would receive them. The tag has no title, size or
    // alignment, so those stay empty.
    ImageResult values;
    values.src = info.src;
    values.alt = info.alt;
    values.border = info.border;
    values.linkURL = info.linkURL;
    // The starting values pass through imageFieldsShown first, because the comparison is between
    // what the fields showed at opening and what they hold at the end. Comparing with raw values
    // could report a change where only the display differs.
    const ImageResult opened = imageFieldsShown(values);
    for (const ImageMarkupForm form : {ImageMarkupForm::Image, ImageMarkupForm::Background}) {
        // The last member is the markup to give back. Since the image has a link, that is the link
        // with the image inside, not the image tag alone.
        const ImageWriting writing{form, info.keptAttributes, info.keptLinkAttributes, info.linkMarkup};
        SCOPED_TRACE(int(form));
        EXPECT_TRUE(imageLeftUnchanged(writing, opened, opened));
        EXPECT_EQ(imageMarkupWritten(writing, opened, opened), info.linkMarkup);

        // Any field changed: the whole markup is built again.
        for (QString ImageResult::*field : {&ImageResult::alt, &ImageResult::border, &ImageResult::align,
                                            &ImageResult::linkTarget, &ImageResult::width}) {
            ImageResult changed = opened;
            // Align and target get values that have a popup row; "2" serves as a valid value for
            // alt, border and width. Each differs from the opened value, so every pass is a real
            // change.
            changed.*field = field == &ImageResult::align ? QStringLiteral("left")
                : field == &ImageResult::linkTarget       ? QStringLiteral("_top")
                                                          : QStringLiteral("2");
            EXPECT_FALSE(imageLeftUnchanged(writing, opened, changed));
            const QString written = imageMarkupWritten(writing, opened, changed);
            EXPECT_NE(written, info.linkMarkup);
            // Only the image form passes the kept attributes on. The background form builds from
            // the fields alone, so a changed answer there loses class.
            EXPECT_EQ(written,
                      form == ImageMarkupForm::Image
                          ? BuildImageHTML(changed, info.keptAttributes, info.keptLinkAttributes)
                          : visualBackgroundImageMarkup(changed));
        }
    }
    // A new image is never "unchanged": the answer is always written.
    const ImageWriting fresh;
    EXPECT_FALSE(imageLeftUnchanged(fresh, opened, opened));
    EXPECT_EQ(imageMarkupWritten(fresh, opened, opened),
              QStringLiteral("<a href=\"p.html\"><img src=\"a.png\" alt=\"first\" border=\"0\" /></a>"));
    // The fields as the dialog opens on them: an empty border shows 0, values without a row the first.
    ImageResult odd;
    odd.align = QStringLiteral("Justify");
    odd.linkTarget = QStringLiteral("_Parent");
    // Opening on the popup rows also settles the spelling: "_Parent" matches a row and comes back
    // as "_parent", whereas "Justify" has no row and becomes the empty first one.
    const ImageResult shown = imageFieldsShown(odd);
    EXPECT_EQ(shown.border, QStringLiteral("0"));
    EXPECT_EQ(shown.align, QString());
    EXPECT_EQ(shown.linkTarget, QStringLiteral("_parent"));
}

// The answer is read as JSON, so text such as "|||" in an alt is ordinary content and cannot split
// the fields.
TEST(ImagePageAnswer, JsonFieldsGoToTheRecordAndAnythingElseGivesTheDefaults)
{
    const ImageInfo info = imageInfoFromPageAnswer(QStringLiteral(
        R"({"index":2,"src":"a.png","alt":"x|||y","title":"","width":"120","height":"80","align":"",)"
        R"("border":"0","kept":[["class","c \"q\""]],"link":{"href":"p.html","target":"","title":"t","kept":[]}})"));
    EXPECT_TRUE(info.isExisting);
    EXPECT_EQ(info.pageIndex, 2);
    EXPECT_EQ(info.alt, QStringLiteral("x|||y"));
    EXPECT_EQ(info.width, QStringLiteral("120"));
    EXPECT_TRUE(info.hasLink);
    EXPECT_EQ(info.linkTitle, QStringLiteral("t"));
    ASSERT_EQ(info.keptAttributes.size(), 1);
    // The page sends the decoded value, so the kept text is rebuilt as markup: double quotes
    // around it and the inner quotes escaped.
    EXPECT_EQ(info.keptAttributes[0].text, QStringLiteral("class=\"c &quot;q&quot;\""));
    // An image found on the page has no place in the source text; pageIndex identifies it instead.
    EXPECT_EQ(info.startPos, 0);
    // The last answer is a valid object with a src but no index, and is refused too: without an
    // index there is no telling which image on the page is meant. The index stays -1 then, as 0
    // could be a real image.
    for (const char *answer : {"null", "", "{", "[1,2]", "{\"src\":\"a\"}"}) {
        SCOPED_TRACE(answer);
        const ImageInfo none = imageInfoFromPageAnswer(q(answer));
        EXPECT_FALSE(none.isExisting);
        EXPECT_EQ(none.border, QStringLiteral("0"));
        EXPECT_EQ(none.pageIndex, -1);
    }
}

// Ranges are half open, so 40 to 75 covers 35 characters. Removing leaves 100 - 35 = 65, and
// replacing them with 50 gives 115. The caret lands behind the new text: 40 + 50 = 90, and 12 + 30
// = 42 for the insertion.
TEST(ImageSourceEdits, WorkedFiguresAndOffsetsOutsideTheText)
{
    const QString text = QString(100, QLatin1Char('t'));
    const ImageTextEdit removal = removeImageEdit(text.size(), 40, 75);
    EXPECT_EQ(applyImageEdit(text, removal).size(), 65);
    EXPECT_EQ(removal.caret, 40);
    const ImageTextEdit replacement = replaceImageEdit(text.size(), 40, 75, QString(50, QLatin1Char('m')));
    const QString replaced = applyImageEdit(text, replacement);
    EXPECT_EQ(replaced.size(), 115);
    EXPECT_EQ(replaced.mid(40, 50), QString(50, QLatin1Char('m')));
    EXPECT_EQ(replacement.caret, 90);
    const ImageTextEdit insertion = insertImageEdit(text.size(), 12, QString(30, QLatin1Char('m')));
    EXPECT_EQ(applyImageEdit(text, insertion).size(), 130);
    EXPECT_EQ(insertion.caret, 42);

    // Offsets beyond the text are limited to its size, so the end 400 becomes 10 and an insertion
    // at 99 appends. Unlimited, they could reach past the text when the edit is applied.
    const ImageTextEdit past = replaceImageEdit(10, 8, 400, QStringLiteral("m"));
    EXPECT_EQ(past.start, 8);
    EXPECT_EQ(past.end, 10);
    EXPECT_EQ(insertImageEdit(10, 99, QStringLiteral("m")).start, 10);
}

// Row 0 is both the empty choice and the fallback for unknown text. The round trip therefore
// starts from rows: "justify" goes to row 0 and comes back as an empty value. Case is ignored, but
// surrounding spaces are not trimmed.
TEST(ImageDialogRules, PopupRowsAndValuesAreInverses)
{
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(alignmentRow(alignmentValue(row)), row);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(linkTargetRow(linkTargetValue(row)), row);
    EXPECT_EQ(alignmentRow(u"Middle"), 5);
    EXPECT_EQ(alignmentRow(u" left"), 0);
    EXPECT_EQ(alignmentRow(u"justify"), 0);
    EXPECT_EQ(linkTargetRow(u"_BLANK"), 1);
    EXPECT_EQ(linkTargetRow(u"blank"), 0);
    EXPECT_EQ(alignmentValue(-1), QString());
    EXPECT_EQ(linkTargetValue(4), QString());
}

// Only the part from the last dot on is removed, so "my_photo-1.final.png" keeps ".final", and in
// ".hidden" nothing is left. Underscores and hyphens become spaces. Quotes stay as they are,
// because the builders escape the alt text.
TEST(ImageDialogRules, AltTextFromFileNames)
{
    const struct {
        const char *name, *alt;
    } cases[] = {
        {"My Photo.jpg", "My Photo"},     {"my_photo-1.final.png", "my photo 1.final"},
        {"no_dot-name", "no dot name"},   {".hidden", ""},
        {"a \"b\" #1.png", "a \"b\" #1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(altTextFromFileName(q(c.name)), q(c.alt)) << c.name;
}

// The ratio is width over height. With true the typed number is a width and is divided by the
// ratio; with false it is a height and is multiplied. Fractions are cut off, not rounded: 100 /
// 1.5 = 66.67 gives 66.
TEST(ImageDialogRules, AspectLockScalesTruncatesAndClamps)
{
    const double ratio = 300.0 / 200.0;
    EXPECT_EQ(aspectLockedSize(u"1", ratio, true), QStringLiteral("0"));
    EXPECT_EQ(aspectLockedSize(u"10", ratio, true), QStringLiteral("6"));
    EXPECT_EQ(aspectLockedSize(u"100", ratio, true), QStringLiteral("66"));
    // Dereferencing needs a ratio to be present, which holds as both sides are positive numbers.
    // Here 80 * 100 / 66 = 121.2 gives 121.
    EXPECT_EQ(aspectLockedSize(u"80", *capturedAspectRatio(u"100", u"66"), false), QStringLiteral("121"));
    // In exact arithmetic this would be 480. The stored ratio is rounded, the quotient falls just
    // below 480, and cutting off the fraction gives 479; the next line loses one in the same way.
    EXPECT_EQ(aspectLockedSize(u"500", *capturedAspectRatio(u"500", u"480"), true), QStringLiteral("479"));
    EXPECT_EQ(aspectLockedSize(u"110", *capturedAspectRatio(u"60", u"110"), false), QStringLiteral("59"));
    EXPECT_EQ(aspectLockedSize(u"50%", 2, true), QStringLiteral("25"));
    EXPECT_EQ(aspectLockedSize(u"100.9", 2, true), QStringLiteral("50"));
    // No result means there is nothing to put into the other field. This is different from the "0"
    // that a typed 1 gives above: refusal depends on the input and the ratio, not on a small
    // result.
    EXPECT_FALSE(aspectLockedSize(u"auto", 2, true));
    EXPECT_FALSE(aspectLockedSize(u"0.5", 2, true));
    EXPECT_FALSE(aspectLockedSize(u"5", 0, true));
    // Beyond 64 bits: the largest number, never undefined behaviour.
    EXPECT_EQ(aspectLockedSize(u"99999999999999999999", 1e-300, true), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(aspectLockedSize(u"99999999999999999999", 4.0, false), QStringLiteral("9223372036854775807"));

    // Here the decimals count, 100.9 / 50 = 2.018, and "0.5" is accepted as a side although it is
    // refused as a typed size.
    EXPECT_DOUBLE_EQ(*capturedAspectRatio(u"100.9", u"50"), 2.018);
    EXPECT_FALSE(capturedAspectRatio(u"", u"5"));
    EXPECT_FALSE(capturedAspectRatio(u"5", u"0"));
    EXPECT_FALSE(capturedAspectRatio(u"-5", u"5"));
    EXPECT_FALSE(capturedAspectRatio(u"auto", u"5"));
    EXPECT_TRUE(capturedAspectRatio(u"0.5", u"5"));
    EXPECT_FALSE(capturedAspectRatio(QString(400, QLatin1Char('9')), u"1")) << "an infinite ratio is no ratio";
}

// An address is shortened only when the picture lies in the document's folder or below it. The
// comparison needs the whole folder name, so "site2" does not match "site", and it respects case.
// A picture in a sibling folder keeps its full path, without any "../".
TEST(ImageDialogRules, RelativePaths)
{
    // In the last row the quotes and "#" are percent-encoded, because "#" would start a fragment
    // in an address; the spaces stay.
    const struct {
        const char *document, *picture, *address;
    } cases[] = {
        {"", "/home/u/site/logo.png", "/home/u/site/logo.png"},
        {"/home/u/site/index.html", "/home/u/site/logo.png", "logo.png"},
        {"/home/u/site/index.html", "/home/u/site/img/icons/logo.png", "img/icons/logo.png"},
        {"/home/u/site/index.html", "/home/u/site2/logo.png", "/home/u/site2/logo.png"},
        {"/home/u/site/index.html", "/home/u/SITE/logo.png", "/home/u/SITE/logo.png"},
        {"/home/u/site/pages/index.html", "/home/u/site/img/logo.png", "/home/u/site/img/logo.png"},
        {"/home/u/site/index.html", "/home/u/site/a \"b\" #1.png", "a %22b%22 %231.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakePathRelative(q(c.document), q(c.picture)), q(c.address)) << c.picture;
}

// A quote in the address would end the CSS string and a backslash would start an escape, so both
// get a backslash in front. Spaces at the ends belong to the address and are not trimmed. A raw
// line break cannot stand in a CSS string, so the result is empty.
TEST(BackgroundImage, AddressEscapedForItsCssStringAndLineBreaksRefused)
{
    EXPECT_EQ(backgroundImageValue(QStringLiteral("image.jpg"), QStringLiteral("no-repeat"), QStringLiteral("center")),
              QStringLiteral("url('image.jpg') no-repeat center"));
    EXPECT_EQ(backgroundImageValue(QStringLiteral(" it's\\a.png "), QStringLiteral("repeat-x"), QStringLiteral("top")),
              QStringLiteral("url(' it\\'s\\\\a.png ') repeat-x top"));
    EXPECT_FALSE(backgroundImageValue(QStringLiteral("a\nb.png"), QStringLiteral("r"), QStringLiteral("p")));
    EXPECT_FALSE(backgroundImageValue(QStringLiteral("a\rb.png"), QStringLiteral("r"), QStringLiteral("p")));
}

} // namespace
