// The link commands' text side: finding the link at a caret or in a selection of source text, the
// selected-link parser, replacing and unwrapping a link, rewriting a found element, and the link dialog's
// text rules (target rows, preview, web addresses, relative paths).

#include "dialogs/link/link_markup.h"
#include "support/marks.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Takes char16_t literals so that the tables can spell any Unicode character directly and
// positions count UTF-16 units, as QString does. No length is passed, so a literal is read up to
// its terminating zero.
QString q(const char16_t *s)
{
    return QString::fromUtf16(s);
}

TEST(findSourceLink, TheExampleLinkAtACaret)
{
    const QString text = QStringLiteral("<p>See <a href=\"u.html\" target=\"_blank\" title=\"T\">Go</a>!</p>");
    // Positions are gaps between characters. The "<" of the link has index 7 and its 43-character
    // start tag ends at index 49, so "G" is 50, "o" is 51 and caret 51 stands between the two
    // letters.
    const LinkInfo info = findSourceLink(text, 51, 51);
    EXPECT_TRUE(info.isExisting);
    EXPECT_EQ(info.linkText, QStringLiteral("Go"));
    EXPECT_EQ(info.url, QStringLiteral("u.html"));
    EXPECT_EQ(info.target, QStringLiteral("_blank"));
    EXPECT_EQ(info.title, QStringLiteral("T"));
    EXPECT_EQ(info.startPos, 7);
    // endPos is the index of the last character of the element, not one past it: "</a>" starts at
    // 52 and its ">" is 55. The element's length is therefore endPos - startPos + 1, here 49.
    EXPECT_EQ(info.endPos, 55);

    // Found from the gap before its "<" to the gap before the "<" of its "</a>", not one further.
    for (const int caret : {7, 8, 30, 49, 50, 52})
        EXPECT_TRUE(findSourceLink(text, caret, caret).isExisting) << caret;
    // Gap 53 is already inside "</a>" and 56 directly follows it; neither counts as in the link.
    // The casts give the braced list one element type, which it needs because text.size() is a
    // qsizetype.
    for (const qsizetype caret : {qsizetype(0), qsizetype(6), qsizetype(53), qsizetype(56), text.size()})
        EXPECT_FALSE(findSourceLink(text, caret, caret).isExisting) << caret;
}

TEST(findSourceLink, CaretsAndSelections)
{
    // A caret must lie between a link's "<" and its "</a>", while a selection may also enclose the
    // whole element with text around it. In both cases the link text is the raw source between the
    // tags, so inner markup such as "<b>" is part of it, and attribute values come back without
    // their quotes.
    const struct {
        const char *name;
        const char16_t *marked; // "|" caret or "[...]" selection
        bool found;
        // Empty strings stand both for an attribute the link does not have and for the result when
        // no link is found, so a row with found set to false expects all four to be empty.
        const char16_t *linkText, *url, *target, *title;
        // nullptr skips the span check for the row; the other fields are still compared.
        const char16_t *element; // the span the record keeps
    } cases[] = {
        {"non-ASCII before the caret", u"é€😀 <a href=\"x\">G|o</a>", true, u"Go", u"x", u"", u"",
         u"<a href=\"x\">Go</a>"},
        {"capitals keep their case", u"<A HREF=\"X.html\" TITLE=\"Big\">L|ink</A>", true, u"Link", u"X.html", u"",
         u"Big", u"<A HREF=\"X.html\" TITLE=\"Big\">Link</A>"},
        {"single-quoted and unquoted values", u"<a href='s.html' target=_top title = \"t\">|x</a>", true, u"x",
         u"s.html", u"_top", u"t", u"<a href='s.html' target=_top title = \"t\">x</a>"},
        {"data-href is not the href", u"<a data-href=\"no\" href=\"yes\">|x</a>", true, u"x", u"yes", u"", u"",
         nullptr},
        {"a '>' inside a quoted value", u"<a title=\"1>2\" href=\"x\">|y</a>", true, u"y", u"x", u"", u"1>2", nullptr},
        {"markup inside the link", u"<a href=\"x\"><b>bo|ld</b></a>", true, u"<b>bold</b>", u"x", u"", u"", nullptr},
        {"a line break after <a", u"<a\nhref=\"x\">|y</a>", true, u"y", u"x", u"", u"", nullptr},
        {"between two links", u"<a href=\"1\">A</a> | <a href=\"2\">B</a>", false, u"", u"", u"", u"", nullptr},
        {"adjacent links: the second from its <", u"<a href=\"1\">A</a>|<a href=\"2\">B</a>", true, u"B", u"2", u"",
         u"", u"<a href=\"2\">B</a>"},
        {"abbr is no link", u"<abbr title=\"t\">|x</abbr>", false, u"", u"", u"", u"", nullptr},
        {"unclosed <a", u"<a href=\"x\">te|xt", false, u"", u"", u"", u"", nullptr},
        {"<a at the end of the text", u"text|<a", false, u"", u"", u"", u"", nullptr},
        {"start tag never ends", u"<a href=\"x\" |", false, u"", u"", u"", u"", nullptr},
        {"caret at 0", u"|plain", false, u"", u"", u"", u"", nullptr},
        {"selection holding a link with text around it", u"x[ see <a href=\"u\" title=\"T\">Go</a> now]!", true, u"Go",
         u"u", u"", u"T", u"<a href=\"u\" title=\"T\">Go</a>"},
        {"selection from before <a takes the element", u"ab[c <a href=\"u\">Go</a>] d", true, u"Go", u"u", u"", u"",
         u"<a href=\"u\">Go</a>"},
        {"a word selected inside a link", u"<a href=\"u\">one [two] three</a>", true, u"one two three", u"u", u"", u"",
         nullptr},
        {"selection with a start tag but no </a>: the caret scan", u"<a href=\"1\">A</a>[ x <a href=\"2\"]>B</a>",
         false, u"", u"", u"", u"", nullptr},
        {"selection of a bare <a>", u"[<a>bare</a>]", true, u"bare", u"", u"", u"", u"<a>bare</a>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The markers are taken out of m.text, and m.sel holds positions in that cleaned text, so
        // the expected elements are written without "|" or brackets.
        const marks::Marked m = marks::parse(q(c.marked));
        const LinkInfo info = findSourceLink(m.text, m.sel.start, m.sel.end);
        EXPECT_EQ(info.isExisting, c.found);
        EXPECT_EQ(info.linkText, q(c.linkText));
        EXPECT_EQ(info.url, q(c.url));
        EXPECT_EQ(info.target, q(c.target));
        EXPECT_EQ(info.title, q(c.title));
        // The + 1 is needed because endPos is inclusive. Cutting the span from the text and
        // comparing it checks both ends without writing out positions for each row.
        if (c.element) {
            EXPECT_EQ(m.text.mid(info.startPos, info.endPos - info.startPos + 1), q(c.element));
        }
        // Zeros are what a record without a link holds. Read as an inclusive span they would mean
        // the first character, so callers have to look at isExisting before they use the
        // positions.
        if (!c.found) {
            EXPECT_EQ(info.startPos, 0);
            EXPECT_EQ(info.endPos, 0);
        }
    }

    // 10 MB without a link: nothing found, from the end as from the middle.
    const QString big(qsizetype(10) << 20, QLatin1Char('x'));
    // 10 << 20 is 10,485,760 characters. The first call is a caret at the very end, the second a
    // selection of the whole back half, so both kinds of search run over a long text.
    EXPECT_FALSE(findSourceLink(big, big.size(), big.size()).isExisting);
    EXPECT_FALSE(findSourceLink(big, big.size() / 2, big.size()).isExisting);

    // A start tag 300 characters back is still found, with its own span.
    const QString far = QStringLiteral("<a href=\"far\">") + QString(300, QLatin1Char('x')) + QStringLiteral("</a>");
    // The start tag takes 14 characters, so the run of x fills 14 to 313 and caret 305 is deep
    // inside it. "</a>" then covers 314 to 317, which is the last index of the 318-character text.
    // The finder behind RemoveLinkAtPosition has a limit on this distance, as its own test below
    // shows; this one must not stop there.
    const LinkInfo info = findSourceLink(far, 305, 305);
    EXPECT_TRUE(info.isExisting);
    EXPECT_EQ(info.url, QStringLiteral("far"));
    EXPECT_EQ(info.endPos, far.size() - 1);
}

// What opens a link for every finder (at a caret, in a selection, around a position): "<a" in either letter
// case followed by HTML white space or ">"; not a "/", other white space or a longer name.
TEST(LinkOpening, TheSameTagsOpenALinkForEveryFinder)
{
    const struct {
        const char16_t *element;
        bool opens;
    } cases[] = {
        {u"<a href=\"u\">x</a>", true},       {u"<A\thref=\"u\">x</A>", true},
        {u"<a\nhref=\"u\">x</a>", true},      {u"<a\rhref=\"u\">x</a>", true},
        {u"<a\fhref=\"u\">x</a>", true},      {u"<a>x</a>", true},
        {u"<a/ href=\"u\">x</a>", false},     {u"<a/>x</a>", false},
        {u"<a\vhref=\"u\">x</a>", false},     {u"<a\u00A0href=\"u\">x</a>", false},
        {u"<a\u2028href=\"u\">x</a>", false}, {u"<ab href=\"u\">x</a>", false},
        {u"<\u0430 href=\"u\">x</a>", false}, {u"< a href=\"u\">x</a>", false},
    };
    for (const auto &c : cases) {
        // The text around the element keeps it away from both ends, so the selection of the whole
        // text below really has something besides the link in it.
        const QString text = QStringLiteral("p ") + q(c.element) + QStringLiteral(" q");
        SCOPED_TRACE(text.toStdString());
        // The search string starts at the ">" that closes the start tag, so one further is the gap
        // just before "x", a position inside the link for the caret and position finders alike.
        const qsizetype inside = text.indexOf(QStringLiteral(">x<")) + 1;
        EXPECT_EQ(findSourceLink(text, inside, inside).isExisting, c.opens);
        EXPECT_EQ(findSourceLink(text, 0, text.size()).isExisting, c.opens);
        // The link text is compared here instead of isExisting, because ParseSelectedLink sets
        // that flag even when the text holds no link.
        EXPECT_EQ(ParseSelectedLink(text).linkText, c.opens ? QStringLiteral("x") : QString());
        bool found = false;
        // Only the flag matters here, so the returned text is dropped. What it holds is checked in
        // the LinkAtPosition test.
        RemoveLinkAtPosition(text, inside, &found);
        EXPECT_EQ(found, c.opens);
    }
}

TEST(ParseSelectedLink, ReadsTheFirstLink)
{
    // Only the first link is read and the text around it is ignored. Markup that breaks off before
    // a complete "</a>" gives four empty fields, even though its href could be read. The "|||" row
    // goes through q() and not the marker parser, so its bars are ordinary characters that must
    // survive in both text and url.
    const struct {
        const char16_t *selected;
        const char16_t *linkText, *url, *target, *title;
    } cases[] = {
        {u"<a href=\"u\" target=\"_blank\" title=\"T\">Go</a>", u"Go", u"u", u"_blank", u"T"},
        {u"before <a href=\"1\">one</a> and <a href=\"2\">two</a> after", u"one", u"1", u"", u""},
        {u"<A HREF=\"U\">Caps</A>", u"Caps", u"U", u"", u""},
        {u"<a href=\"\">empty href</a>", u"empty href", u"", u"", u""},
        {u"<a href=\"u\"></a>", u"", u"u", u"", u""},
        // The first "</a>" comes before the start tag ends: no link text, the attributes still read.
        {u"</a> <a href=\"late\">x</a>", u"", u"late", u"", u""},
        {u"<a title=\"</a>\" href=\"u\">x</a>", u"", u"u", u"", u"</a>"},
        {u"no link here", u"", u"", u"", u""},
        {u"<a href=\"u\">cut short</a", u"", u"", u"", u""},
        {u"text |||<a href=\"a|||b\">x|||y</a>", u"x|||y", u"a|||b", u"", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(q(c.selected).toStdString());
        const LinkInfo info = ParseSelectedLink(q(c.selected));
        // True for every row, including "no link here". For this parser the flag does not say that
        // a link was found; a caller has to judge by the fields.
        EXPECT_TRUE(info.isExisting);
        EXPECT_EQ(info.linkText, q(c.linkText));
        EXPECT_EQ(info.url, q(c.url));
        EXPECT_EQ(info.target, q(c.target));
        EXPECT_EQ(info.title, q(c.title));
    }
}

TEST(LinkAtPosition, RemoveAndReplace)
{
    // The element covers indices 3 to 27, and positions 3 to 28 find it, so the gap right after
    // "</a>" counts too. findSourceLink differs: it stops at the gap before "</a>". The sizes are
    // asserted because the positions in the table are counted by hand from these strings.
    const QString go = QStringLiteral("Go <a href='x.html'>here</a> now");
    ASSERT_EQ(go.size(), 32);
    // The first link ends at index 21 and the second starts at 22, so position 22 touches both.
    // These functions take the first link there, while findSourceLink takes the second; 23 is the
    // first position that belongs to the second alone.
    const QString adjacent = QStringLiteral("<a href='a.html'>A</a><a href='b.html'>B</a>");
    ASSERT_EQ(adjacent.size(), 44);
    // Shows how far back the position finder looks: the start tag is at 0, so it is found from
    // position 200 but no longer from 201, although 201 is still well inside the link, whose text
    // runs to index 211.
    const QString far = QStringLiteral("<a href='f'>") + QString(200, QLatin1Char('x')) + QStringLiteral("</a>");
    const QString markup = QStringLiteral("<a href='y.html'>there</a>");
    const struct {
        QString text;
        qint64 position;
        // Removing a link keeps its content, inner markup included, and drops just the two tags.
        // Positions outside the text, such as -1 or 33 in a text of 32 characters, leave it as it
        // was.
        QString removed; // the text itself when nothing is found
        QString replaced;
    } cases[] = {
        {go, 22, QStringLiteral("Go here now"), QStringLiteral("Go <a href='y.html'>there</a> now")},
        {go, 3, QStringLiteral("Go here now"), QStringLiteral("Go <a href='y.html'>there</a> now")},
        {go, 28, QStringLiteral("Go here now"), QStringLiteral("Go <a href='y.html'>there</a> now")},
        {go, 2, go, go},
        {go, 29, go, go},
        {go, -1, go, go},
        {go, 33, go, go},
        {adjacent, 22, QStringLiteral("A<a href='b.html'>B</a>"), markup + QStringLiteral("<a href='b.html'>B</a>")},
        {adjacent, 23, QStringLiteral("<a href='a.html'>A</a>B"), QStringLiteral("<a href='a.html'>A</a>") + markup},
        {far, 200, QString(200, QLatin1Char('x')), markup},
        {far, 201, far, far},
        {QStringLiteral("<A HREF='u'>Up</A>!"), 13, QStringLiteral("Up!"), markup + QStringLiteral("!")},
        {QStringLiteral("<abbr>x</abbr>"), 7, QStringLiteral("<abbr>x</abbr>"), QStringLiteral("<abbr>x</abbr>")},
        {QStringLiteral("a<a href='e'></a>b"), 14, QStringLiteral("ab"),
         QStringLiteral("a") + markup + QStringLiteral("b")},
        {QStringLiteral("<a href='o'><b>bold</b></a>"), 16, QStringLiteral("<b>bold</b>"), markup},
        {QStringLiteral("<a title='1>2' href='x.html'>y</a>"), 30, QStringLiteral("y"), markup},
        {QString(), 0, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " @" + std::to_string(c.position));
        bool removedFound = false, replacedFound = false;
        EXPECT_EQ(RemoveLinkAtPosition(c.text, c.position, &removedFound), c.removed);
        EXPECT_EQ(ReplaceLinkAtPosition(c.text, c.position, markup, &replacedFound), c.replaced);
        // The rows are chosen so that a successful change always alters the text, which lets the
        // expected flag be derived from the expected text. The one case where that would not hold
        // is checked separately below.
        EXPECT_EQ(removedFound, c.removed != c.text);
        EXPECT_EQ(replacedFound, c.replaced != c.text);
    }

    // Identical markup still counts as found.
    bool found = false;
    // The replacement equals the element already there, so the returned text is the same as the
    // input. A caller that compared texts would take this for "no link"; the flag has to tell the
    // two apart.
    EXPECT_EQ(ReplaceLinkAtPosition(go, 22, QStringLiteral("<a href='x.html'>here</a>"), &found), go);
    EXPECT_TRUE(found);
}

TEST(LinkMarkup, BuildsEscapedAttributes)
{
    // The link text is markup and is inserted as it is, while attribute values are escaped. A bare
    // "&" becomes "&amp;" but an entity already written is not escaped twice: "&d&amp;" gives
    // "&amp;d&amp;". href is written even when empty, target and title only when not empty, and a
    // single blank counts as not empty.
    const struct {
        const char16_t *text, *url, *target, *title;
        const char16_t *markup;
    } cases[] = {
        {u"Go", u"u.html", u"", u"", u"<a href=\"u.html\">Go</a>"},
        {u"Go", u"u.html", u"_blank", u"T", u"<a href=\"u.html\" target=\"_blank\" title=\"T\">Go</a>"},
        {u"Go", u"u.html", u"", u" ", u"<a href=\"u.html\" title=\" \">Go</a>"},
        {u"Go", u"", u"", u"", u"<a href=\"\">Go</a>"},
        {u"<b>Go</b> &copy;", u"a\"b<c>&d&amp;", u"", u"say \"hi\"",
         u"<a href=\"a&quot;b&lt;c&gt;&amp;d&amp;\" title=\"say &quot;hi&quot;\"><b>Go</b> &copy;</a>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildLinkMarkup(q(c.text), q(c.url), q(c.target), q(c.title)), q(c.markup));
}

TEST(LinkMarkup, RewritingAFoundElementKeepsWhatTheDialogDoesNotShow)
{
    // Only an attribute whose value differs is written anew. The others keep their place, quoting
    // and raw characters, so title="1>2" stays unescaped when just the href changes. Attributes
    // that run together get a blank between them when one is removed, or "href" and "title" would
    // touch in the last row.
    const struct {
        const char *name;
        const char16_t *element;
        const char16_t *text, *url, *target, *title;
        const char16_t *rewritten;
    } cases[] = {
        {"unchanged stays as written", u"<a class=k href='u' target=_blank title=\"T\">Go</a>", u"Go", u"u", u"_blank",
         u"T", u"<a class=k href='u' target=_blank title=\"T\">Go</a>"},
        {"other attributes kept", u"<a id=\"i\" href=\"u\" rel=\"nofollow\" class=\"c\">Go</a>", u"Went", u"v.html",
         u"", u"", u"<a id=\"i\" href=\"v.html\" rel=\"nofollow\" class=\"c\">Went</a>"},
        {"target and title added in order", u"<a href=\"u\" class=\"c\">Go</a>", u"Go", u"u", u"_top", u"T",
         u"<a href=\"u\" class=\"c\" target=\"_top\" title=\"T\">Go</a>"},
        {"empty target and title removed", u"<a target=\"_self\" href=\"u\" title=\"T\" id=\"i\">Go</a>", u"Go", u"u",
         u"", u"", u"<a href=\"u\" id=\"i\">Go</a>"},
        {"letter case of names kept, values escaped", u"<A HREF=\"u\">Go</A>", u"Go", u"a\"b", u"", u"",
         u"<A HREF=\"a&quot;b\">Go</A>"},
        {"an href without a value", u"<a href>Go</a>", u"Go", u"u", u"", u"", u"<a href=\"u\">Go</a>"},
        {"a '>' in a value", u"<a title=\"1>2\" href=\"u\">Go</a>", u"Go", u"v", u"", u"1>2",
         u"<a title=\"1>2\" href=\"v\">Go</a>"},
        {"no space between attributes", u"<a target=\"_blank\"href=\"x.html\">Go</a>", u"Go", u"x.html", u"", u"",
         u"<a href=\"x.html\">Go</a>"},
        {"the middle one removed", u"<a href=\"u\"target=\"_top\"title=\"T\">Go</a>", u"Go", u"u", u"", u"T",
         u"<a href=\"u\" title=\"T\">Go</a>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("x ") + q(c.element) + QStringLiteral(" y");
        // The end passed in is inclusive, like endPos. Two characters stand before the element and
        // two after it, so its last index is size - 3: a 14-character element makes a text of 18
        // and ends at 15.
        const qsizetype end = text.size() - 3;
        EXPECT_EQ(rewriteLinkElement(text, 2, end, q(c.text), q(c.url), q(c.target), q(c.title)), q(c.rewritten));
    }
    // The ">" inside the quoted title must not end the start tag. The real one is at index 19, so
    // the content is 20 to 27 and "</a>" ends at 31, the inclusive end given here.
    EXPECT_EQ(linkElementContent(u"<a title='>' href=x><b>B</b></a>", 0, 31), QStringLiteral("<b>B</b>"));
}

TEST(LinkDialogText, TargetRowsAndPreview)
{
    // No target selects no row (-1), and names match in any letter case. "_self" and unknown frame
    // names both land on row 0, whose own target is empty, so the two functions are not inverses
    // of each other.
    EXPECT_EQ(targetRow(QString()), -1);
    EXPECT_EQ(targetRow(QStringLiteral("_BLANK")), 1);
    EXPECT_EQ(targetRow(QStringLiteral("_parent")), 3);
    EXPECT_EQ(targetRow(QStringLiteral("_Top")), 4);
    EXPECT_EQ(targetRow(QStringLiteral("_self")), 0);
    EXPECT_EQ(targetRow(QStringLiteral("frameName")), 0);
    // Indexed by row, with the last entry standing for row -1, which cannot be an index. Rows 1
    // and 2 both give "_blank", and -1, 0 and 5 give an empty target.
    const char *const targets[] = {"", "_blank", "_blank", "_parent", "_top", "", ""};
    for (int row = -1; row <= 5; ++row)
        EXPECT_EQ(targetForRow(row), QString::fromLatin1(targets[row < 0 ? 6 : row])) << row;

    // Placeholders fill in only for empty strings. The blanks in the next check are not trimmed
    // and are shown as typed.
    EXPECT_EQ(linkPreviewText(QString(), QString(), QString(), QString()),
              QStringLiteral("<a href=\"#\">Link Text</a>"));
    EXPECT_EQ(linkPreviewText(QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("_top"), QStringLiteral(" ")),
              QStringLiteral("<a href=\" \" target=\"_top\" title=\" \">  </a>"));
    // The preview is text for display and escapes nothing, unlike buildLinkMarkup, which would
    // write the same quote as "&quot;".
    EXPECT_EQ(linkPreviewText(QStringLiteral("<b>"), QStringLiteral("a\"b"), QString(), QStringLiteral("T")),
              QStringLiteral("<a href=\"a\"b\" title=\"T\"><b></a>"));
}

TEST(LinkDialogText, KnownSchemesMakeAWebAddress)
{
    // Leading blanks and letter case do not matter to the scheme test, and "file:" does not count
    // as a web scheme.
    EXPECT_TRUE(IsWebURL(QStringLiteral("  FTP://x")));
    EXPECT_FALSE(IsWebURL(QStringLiteral("file:///x")));
}

TEST(LinkDialogText, RelativePaths)
{
    // Paths are compared by whole folder names and by exact case, so "pages-old" is not inside
    // "pages", and the folder may or may not end in "/". From "/site/pages/sub/" to "/site/x.css"
    // only "site" is shared, so two folders are left: "../../x.css". A ":" is escaped only in the
    // first segment, where it would read as a scheme; after "../" it can stay.
    const struct {
        const char *file, *folder, *relative;
    } cases[] = {
        {"/site/pages/about.html", "/site/pages/", "about.html"},
        {"/site/pages/img/logo.png", "/site/pages", "img/logo.png"},
        {"/site/index.html", "/site/pages/", "../index.html"},
        {"/site/images/photo.jpg", "/site/pages/", "../images/photo.jpg"},
        {"/site/x.css", "/site/pages/sub/", "../../x.css"},
        {"/a.html", "/", "a.html"},
        {"/site/Pages/Contact.html", "/site/pages/", "../Pages/Contact.html"},
        {"/site/pages/100% #1?.html", "/site/pages/", "100%25 %231%3F.html"},
        {"/site/pages/a\"<b>.html", "/site/pages/", "a%22%3Cb%3E.html"},
        {"/site/pages/..\\..\\x.html", "/site/pages/", "..%5C..%5Cx.html"},   // one name, not two steps up
        {"/site/pages/notes:2024.html", "/site/pages/", "notes%3A2024.html"}, // no "notes:" scheme
        {"/site/a:b/x.html", "/site/pages/", "../a:b/x.html"},
        {"/site/pages-old/x.html", "/site/pages", "../pages-old/x.html"},
        {"/site/pages/", "/site/pages/", ""},
        {"", "/site/", ""},
        {"/site/a.html", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CreateRelativePath(QString::fromUtf8(c.file), QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.relative))
            << c.file << " from " << c.folder;

    // The text is cut at the first dot, not the last. A name that starts with a dot is kept whole,
    // since cutting there would leave nothing.
    EXPECT_EQ(linkTextForFile(QStringLiteral("report.final.pdf")), QStringLiteral("report"));
    EXPECT_EQ(linkTextForFile(QStringLiteral("README")), QStringLiteral("README"));
    EXPECT_EQ(linkTextForFile(QStringLiteral(".htaccess")), QStringLiteral(".htaccess"));
}

} // namespace
