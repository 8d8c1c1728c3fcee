// The form builder's markup: the element snippets of both views and the whole form for each view.

#include "dialogs/form/form_markup.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The table fixes each source snippet by size and shape and leaves the wording to other tests. Its
// 22 rows are the 21 listed kinds plus "other", which stands for a name the builder doesn't know.
// A deliberate change to a snippet's wording must therefore change its length here too.
TEST(FormElementSnippets, SourceSnippetsHaveTheirLengthsAndLineShapes)
{
    const struct {
        const char *kind;
        // QString::size() counts UTF-16 units, so every CR LF adds two and indentation counts as
        // well. For "text" that is 42 for the label, 2 for the break, 4 spaces and 53 for the
        // input, 101 in all.
        int length;
        int lineBreaks;
    } cases[] = {
        {"text", 101, 1},     {"email", 94, 1},   {"password", 109, 1}, {"number", 108, 1},   {"date", 80, 1},
        {"color", 101, 1},    {"range", 114, 1},  {"checkbox", 82, 0},  {"radio", 335, 5},    {"file", 100, 1},
        {"textarea", 155, 1}, {"select", 302, 6}, {"datalist", 284, 7}, {"fieldset", 277, 6}, {"meter", 105, 1},
        {"progress", 108, 1}, {"output", 98, 1},  {"submit", 38, 0},    {"reset", 36, 0},     {"button", 39, 0},
        {"hidden", 57, 0},    {"other", 34, 0},
    };
    // Exactly four or eight spaces, then something visible: six spaces fail because a space
    // follows the fourth, and an empty line fails for want of a visible character.
    const QRegularExpression laterLine(QStringLiteral("^( {4}| {8})\\S"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString snippet = BuildFormElement(QLatin1String(c.kind));
        EXPECT_EQ(snippet.size(), c.length);
        // Each pair holds one CR and one LF, so when all three counts agree, no CR or LF can stand
        // outside a pair.
        EXPECT_EQ(snippet.count(QStringLiteral("\r\n")), c.lineBreaks);
        EXPECT_EQ(snippet.count(u'\n'), c.lineBreaks); // no lone LF
        EXPECT_EQ(snippet.count(u'\r'), c.lineBreaks); // no lone CR
        const QStringList lines = snippet.split(QStringLiteral("\r\n"));
        // The first line carries no indentation because BuildFormHTML puts four spaces before it,
        // while later lines already hold their final columns.
        EXPECT_FALSE(lines.first().startsWith(u' '));
        for (qsizetype i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(laterLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
        for (const QString &line : lines)
            EXPECT_FALSE(line.endsWith(u' ') || line.contains(u'\t'));
    }
    // The 21 kinds of the dialog, each one of the table's.
    EXPECT_EQ(formElementKinds().size(), 21);
    // The order of the list matters as well as its size, so a new kind put at either end breaks
    // these checks.
    EXPECT_EQ(formElementKinds().first(), QStringLiteral("text"));
    EXPECT_EQ(formElementKinds().last(), QStringLiteral("hidden"));
}

TEST(FormElementSnippets, KindsAreMatchedLowerCasedButNotTrimmed)
{
    const QString fallback = QStringLiteral("<input type=\"text\" name=\"field\" />");
    // Both builders have the same signature, which lets the braced list deduce one function
    // pointer type and run the same checks on each view.
    for (const auto build : {&BuildFormElement, &BuildFormElementForWYSIWYG}) {
        EXPECT_EQ(build(QStringLiteral("TEXT")), build(QStringLiteral("text")));
        EXPECT_EQ(build(QStringLiteral("Radio")), build(QStringLiteral("radio")));
        EXPECT_EQ(build(QStringLiteral("HIDDEN")), build(QStringLiteral("hidden")));
        // The fallback is a text input too, so this shows that "text" has a snippet of its own and
        // that the first comparison above isn't between two fallbacks.
        EXPECT_NE(build(QStringLiteral("text")), fallback);
        // The names with a space would match if the builder trimmed, "radios" would match if it
        // compared only the beginning, and "week" is a real HTML input type that has no snippet
        // here.
        for (const char *other : {" text", "text ", "", "week", "radios"})
            EXPECT_EQ(build(QLatin1String(other)), fallback) << other;
    }
    // Equal results for "Radio" and "radio" would also come from two fallbacks. Five line breaks
    // rule that out, as the fallback is a single line.
    EXPECT_EQ(BuildFormElement(QStringLiteral("Radio")).count(QStringLiteral("\r\n")), 5);
}

TEST(FormElementSnippets, VisualSnippetsAreOneLineAndSafeInAQuotedScript)
{
    // The same text as the source view's for the one-line kinds; fewer entries for four group kinds.
    for (const char *same : {"checkbox", "submit", "reset", "button", "hidden", "unknown"})
        EXPECT_EQ(BuildFormElementForWYSIWYG(QLatin1String(same)), BuildFormElement(QLatin1String(same))) << same;
    for (const QString &kind : formElementKinds()) {
        const QString snippet = BuildFormElementForWYSIWYG(kind);
        SCOPED_TRACE(kind.toStdString());
        // A raw line break would end a quoted script string in the middle, so the visual snippets
        // must do without the breaks of the source view.
        EXPECT_FALSE(snippet.contains(u'\r') || snippet.contains(u'\n') || snippet.contains(u'\t'));
        // The snippets are full of double quotes, so they fit a single-quoted literal. There an
        // apostrophe would close the string and a backslash would start an escape.
        EXPECT_FALSE(snippet.contains(u'\'') || snippet.contains(u'\\'));
        EXPECT_FALSE(snippet.startsWith(u' ') || snippet.endsWith(u' '));
    }
    EXPECT_EQ(BuildFormElementForWYSIWYG(QStringLiteral("radio")).count(QStringLiteral("type=\"radio\"")), 2);
    // The search text stops before any attribute and has no slash, so it counts start tags and
    // passes over the end tags.
    EXPECT_EQ(BuildFormElementForWYSIWYG(QStringLiteral("select")).count(QStringLiteral("<option")), 3);
    EXPECT_EQ(BuildFormElementForWYSIWYG(QStringLiteral("datalist")).count(QStringLiteral("<option")), 3);
    EXPECT_EQ(BuildFormElementForWYSIWYG(QStringLiteral("fieldset")).count(QStringLiteral("<input")), 1);
    // One space takes the place of the CR LF and four spaces that part the label from its input in
    // the source view.
    EXPECT_EQ(BuildFormElementForWYSIWYG(QStringLiteral("text")),
              QStringLiteral("<label for=\"textfield\">Text Field:</label> "
                             "<input type=\"text\" id=\"textfield\" name=\"textfield\" />"));
}

TEST(FormMarkup, SourceFormOfTheWorkedRecord)
{
    // Designated initializers must follow the order in which the fields are declared, which isn't
    // the order of output: novalidate comes after enctype here but is written before it. The null
    // action leaves no attribute at all.
    const FormResult r{.action = QString(),
                       .method = "POST",
                       .autocomplete = "off",
                       .enctype = "multipart/form-data",
                       .novalidate = true,
                       .elements = {"text", "submit", "hidden"}};
    EXPECT_EQ(
        BuildFormHTML(r),
        QStringLiteral("<form method=\"POST\" autocomplete=\"off\" novalidate enctype=\"multipart/form-data\">\r\n"
                       "    <label for=\"textfield\">Text Field:</label>\r\n"
                       "    <input type=\"text\" id=\"textfield\" name=\"textfield\" />\r\n"
                       "    <input type=\"submit\" value=\"Submit\" />\r\n"
                       "    <input type=\"hidden\" name=\"hidden\" value=\"hiddenvalue\" />\r\n"
                       "</form>\r\n"));
    // Groups keep their own indentation inside the block.
    EXPECT_EQ(BuildFormHTML(FormResult{.elements = {"radio"}}),
              QStringLiteral(
                  "<form>\r\n"
                  "    <fieldset>\r\n"
                  "        <legend>Radio Options:</legend>\r\n"
                  "        <label><input type=\"radio\" name=\"radio\" value=\"option1\" /> Option 1</label><br />\r\n"
                  "        <label><input type=\"radio\" name=\"radio\" value=\"option2\" /> Option 2</label><br />\r\n"
                  "        <label><input type=\"radio\" name=\"radio\" value=\"option3\" /> Option 3</label>\r\n"
                  "    </fieldset>\r\n"
                  "</form>\r\n"));
}

TEST(FormMarkup, VisualFormOfTheWorkedRecord)
{
    const FormResult r{.method = "POST", .novalidate = true, .elements = {"submit", "hidden"}};
    // Fields left out of the record write no attribute, and each of these inputs, even the hidden
    // one, gets its own paragraph.
    EXPECT_EQ(BuildFormHTMLForWYSIWYG(r),
              QStringLiteral("<form method=\"POST\" novalidate><p><input type=\"submit\" value=\"Submit\" /></p>"
                             "<p><input type=\"hidden\" name=\"hidden\" value=\"hiddenvalue\" /></p></form>"));
    // Radio groups and fieldsets stand in the form without a paragraph around them.
    EXPECT_EQ(BuildFormHTMLForWYSIWYG(FormResult{.elements = {"Radio", "fieldset", "email"}}),
              QStringLiteral("<form>") + BuildFormElementForWYSIWYG(QStringLiteral("radio"))
                  + BuildFormElementForWYSIWYG(QStringLiteral("fieldset")) + QStringLiteral("<p>")
                  + BuildFormElementForWYSIWYG(QStringLiteral("email")) + QStringLiteral("</p></form>"));
    // All 21 kinds: still one line.
    const QString all = BuildFormHTMLForWYSIWYG(FormResult{.elements = formElementKinds()});
    EXPECT_FALSE(all.contains(u'\n') || all.contains(u'\r'));
    // 21 kinds less the radio group and the fieldset gives 19. The closing bracket in the search
    // text keeps "<progress" out of the count.
    EXPECT_EQ(all.count(QStringLiteral("<p>")), 19);
}

TEST(FormMarkup, StartTagsOfBothViews)
{
    // These values match what HTML assumes when the attributes are missing, yet they are still
    // written: an attribute is dropped for an empty value, not for a default one.
    const FormResult defaults{.action = QString(),
                              .method = "GET",
                              .autocomplete = "on",
                              .enctype = "application/x-www-form-urlencoded",
                              .novalidate = false,
                              .elements = {}};
    // The rows pin when an attribute appears and how action is escaped. Empty text drops it, while
    // two spaces keep it. A lone "&" becomes "&amp;", but an "&amp;" already typed isn't escaped
    // again, and an apostrophe stays because the value stands in double quotes.
    const struct {
        const char *what;
        FormResult record;
        const char16_t *startTag;
    } cases[] = {
        {"nothing set", {}, u"<form>"},
        {"dialog defaults", defaults,
         u"<form method=\"GET\" autocomplete=\"on\" enctype=\"application/x-www-form-urlencoded\">"},
        {"empty action, no validation flag", FormResult{.action = "", .novalidate = false}, u"<form>"},
        {"blank action kept", FormResult{.action = "  "}, u"<form action=\"  \">"},
        {"case kept", FormResult{.action = "Send.PHP", .method = "post"},
         u"<form action=\"Send.PHP\" method=\"post\">"},
        {"order fixed", FormResult{.action = "a", .enctype = "text/plain", .novalidate = true},
         u"<form action=\"a\" novalidate enctype=\"text/plain\">"},
        {"action escaped", FormResult{.action = "it's \"x\" & y.php?a=<b>"},
         u"<form action=\"it's &quot;x&quot; &amp; y.php?a=&lt;b&gt;\">"},
        {"character reference kept", FormResult{.action = "a.php?x=&amp;"}, u"<form action=\"a.php?x=&amp;\">"},
        {"non-ASCII as typed", FormResult{.action = "é€😀.php"}, u"<form action=\"é€😀.php\">"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without a length, fromUtf16 reads up to the terminating zero. The UTF-16 literals carry
        // the accented letter, the euro sign and the emoji, which takes two units, unchanged.
        const QString tag = QString::fromUtf16(c.startTag);
        EXPECT_EQ(formStartTag(c.record), tag);
        // No record in the table has elements, so the whole form is just its tags: joined directly
        // in the visual view, and each ended by CR LF in the source view.
        EXPECT_EQ(BuildFormHTMLForWYSIWYG(c.record), tag + QStringLiteral("</form>"));
        EXPECT_EQ(BuildFormHTML(c.record), tag + QStringLiteral("\r\n</form>\r\n"));
    }
    EXPECT_EQ(BuildFormHTML({}), QStringLiteral("<form>\r\n</form>\r\n"));
    EXPECT_EQ(BuildFormHTMLForWYSIWYG({}), QStringLiteral("<form></form>"));
}

TEST(FormMarkup, ElementsAreWrittenAsListed)
{
    // Repeated, unknown and odd-cased kinds each get their block, in list order, with the same ids.
    const FormResult r{.elements = {"email", "EMAIL", "week"}};
    // The expected block is built from the snippet itself, so this test checks only the four
    // spaces, the closing CR LF and the order, and stays valid if the email wording changes.
    const QString email = QStringLiteral("    ") + BuildFormElement(QStringLiteral("email")) + QStringLiteral("\r\n");
    EXPECT_EQ(BuildFormHTML(r),
              QStringLiteral("<form>\r\n") + email + email
                  + QStringLiteral("    <input type=\"text\" name=\"field\" />\r\n</form>\r\n"));
    // Ids aren't made unique: "email" and "EMAIL" give the same snippet, so the form holds that id
    // twice.
    EXPECT_EQ(BuildFormHTMLForWYSIWYG(r).count(QStringLiteral("id=\"email\"")), 2);

    // No element: the form alone.
    EXPECT_EQ(BuildFormHTML(FormResult{.elements = {}}), QStringLiteral("<form>\r\n</form>\r\n"));
    // An explicitly empty list gives the same form as a record that never names its elements.
    EXPECT_EQ(BuildFormHTMLForWYSIWYG(FormResult{.elements = {}}), QStringLiteral("<form></form>"));

    // "output" refers to the range control whether or not the form holds one.
    EXPECT_TRUE(BuildFormHTML(FormResult{.elements = {"output"}}).contains(QStringLiteral("for=\"range\"")));
}

} // namespace
