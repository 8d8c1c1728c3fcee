// The text side of the document's lifecycle: the starter page, the change test of a never-saved document,
// the window title, the temporary page names and the page made from Markdown.

#include "app/change_tests.h"
#include "document/markdown.h"
#include "document/new_document.h"
#include "lifecycle/loading.h"
#include "support/test_support.h"
#include "visual/temp_pages.h"
#include "visual/window_title.h"

#include <gtest/gtest.h>

namespace {

// Equal counts of CR, LF and CRLF prove that each line end is a full pair. There are 22 of them
// for 23 lines, so the text stops at "</html>" with no line end behind it.
TEST(NewDocumentTemplate, IsTheExact23LinePage)
{
    const QString &t = NewDocumentTemplate();
    EXPECT_EQ(t.size(), 536);
    EXPECT_EQ(t.count(QStringLiteral("\r\n")), 22);
    EXPECT_EQ(t.count(QLatin1Char('\r')), 22) << "no lone CR";
    EXPECT_EQ(t.count(QLatin1Char('\n')), 22) << "no lone LF";
    EXPECT_FALSE(t.contains(QLatin1Char('\t')));
    EXPECT_TRUE(t.startsWith(QStringLiteral("<!DOCTYPE html>\r\n")));
    EXPECT_TRUE(t.endsWith(QStringLiteral("</body>\r\n</html>")));
    const QStringList lines = t.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 23);
    // The space after the brace belongs to the page. An editor that strips trailing spaces would
    // change the text and its size.
    EXPECT_EQ(lines[7], QStringLiteral("        body { "));
    EXPECT_EQ(lines[4].size(), 74);
    EXPECT_EQ(lines[19], QStringLiteral("        Start typing your HTML here..."));
    EXPECT_EQ(t.count(QStringLiteral("New Document")), 1);
    EXPECT_EQ(t.count(QStringLiteral("Start typing your HTML here...")), 1);
    // Both calls must return the same object, so holding a reference to it, as this test does, is
    // no reference to a temporary.
    EXPECT_EQ(&NewDocumentTemplate(), &NewDocumentTemplate());
}

// The comparison with the starter page is exact, while the blank test ignores white space. So a
// text of spaces and line ends is unchanged, but one more line end after the starter page is a
// change.
TEST(ChangeTests, NeverSavedDocumentHasChangesWhenNotBlankAndNotTheStarterPage)
{
    const QString &t = NewDocumentTemplate();
    QString upper = t;
    // These edits depend on the template containing "<main>" with four spaces before it. Were that
    // to change, the replacement would do nothing, the copy would equal the starter page and its
    // row would fail.
    upper.replace(QStringLiteral("<main>"), QStringLiteral("<MAIN>"));
    QString reindented = t;
    reindented.replace(QStringLiteral("    <main>"), QStringLiteral("  <main>"));
    struct Case {
        QString text;
        bool changed;
        const char *why;
    };
    const Case cases[] = {
        {QString(), false, "empty"},
        {QStringLiteral("  \r\n\t \n"), false, "blank"},
        {t, false, "the starter page"},
        {QStringLiteral("<p>short</p>"), true, "a short text is kept too"},
        {QStringLiteral("x"), true, "one character"},
        {upper, true, "letter case is a change"},
        {reindented, true, "white space is a change"},
        {t + QStringLiteral("\r\n"), true, "an added line end"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(neverSavedTextChanged(c.text), c.changed) << c.why;
}

// Without a path the star is shown even when nothing changed; with a path it appears only for a
// change. Tabs 0 to 2 have names, and other numbers, such as 7 or -1, give empty brackets instead
// of an error.
TEST(WindowTitle, FormsForEachStateAndTab)
{
    struct Case {
        const char *file;
        const char *name;
        int tab;
        bool changed;
        const char *title;
    };
    const Case cases[] = {
        {"", "", 0, false, "Zovezur HTML Editor   [Edit]  *"},
        {"", "", 1, false, "Zovezur HTML Editor   [WYSIWYG]  *"},
        {"", "", 2, true, "Zovezur HTML Editor   [Preview]  *"},
        {"/d/page.html", "page.html", 0, false, "Zovezur HTML Editor - page.html   [Edit]"},
        {"/d/page.html", "page.html", 1, true, "Zovezur HTML Editor - page.html   [WYSIWYG]  *"},
        {"/d/page.html", "page.html", 2, false, "Zovezur HTML Editor - page.html   [Preview]"},
        {"/d/page.html", "page.html", 7, false, "Zovezur HTML Editor - page.html   []"},
        {"/d/page.html", "page.html", -1, true, "Zovezur HTML Editor - page.html   []  *"},
        // The file form tests the path but shows the name.
        {"/d/a.html", "b.md", 0, false, "Zovezur HTML Editor - b.md   [Edit]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeWindowTitle(QString::fromUtf8(c.file), QString::fromUtf8(c.name), c.tab, c.changed),
                  QString::fromUtf8(c.title));
}

TEST(WindowTitle, ShortFormBeforeTheFullOne)
{
    // What a load or a save to a new file shows until the full title replaces it: nothing after the name.
    EXPECT_EQ(composeWindowTitle(QStringLiteral("page é.html")), QStringLiteral("Zovezur HTML Editor - page é.html"));
    // An empty name leaves out the dash as well, so no separator is left hanging at the end.
    EXPECT_EQ(composeWindowTitle(QString()), QStringLiteral("Zovezur HTML Editor"));
}

// At least one digit is needed between prefix and ending, and letter case counts throughout.
TEST(TempCleanup, NamesThatArePages)
{
    // Exactly the form the pages are written under: the prefix, the clock's digits, ".html".
    for (const char *name : {"temp_preview_1.html", "temp_wysiwyg_2.html", "temp_preview_1734567890123456.html"})
        EXPECT_TRUE(isTempPageName(QString::fromUtf8(name))) << name;
    // Near misses that must not pass, such as "temp_preview_notes.html", which someone could have
    // named by hand. The signs, point and exponent rule out a general number parser, and the last
    // name holds a full-width digit one, so only ASCII digits count.
    for (const char *name :
         {"index.html", "temp_preview_1.htm", "temp_preview_1.html.bak", "xtemp_preview_1.html", "temp_preview.html",
          "temp_previewhtml", "temp_wysiwyg_", ".html", "temp_preview_1html", "Temp_Preview_3.HTML",
          "temp_preview_3.HTML", "temp_preview_.html", "TEMP_WYSIWYG_x y.Html", "temp_preview_notes.html",
          "temp_wysiwyg_draft.html", "temp_preview_-1.html", "temp_preview_1.5.html", "temp_preview_1e+06.html",
          "temp_preview_\xEF\xBC\x91.html"})
        EXPECT_FALSE(isTempPageName(QString::fromUtf8(name))) << name;
}

// Compiles before reading the style and body, then joins them into the page. EXPECT is used
// because ASSERT cannot return from a function with a result, so a failed compile is reported and
// the test goes on.
QString convert(const QString &markdown)
{
    MarkdownDocument doc(markdown);
    EXPECT_TRUE(doc.Compile());
    return markdownPageText(doc.CSS(), doc.Document());
}

// The fixed pieces stay in place around an empty style and body, which is why a blank line appears
// in both head and body.
TEST(Markdown, EmptyTextGivesTheSevenPiecesWithEmptyStyleAndBody)
{
    EXPECT_EQ(convert(QString()), QStringLiteral("<html>\r\n<head>\r\n\r\n</head>\r\n<body>\r\n\r\n</body>"));
}

// The style block leaves the body and is placed in the head, with its own LF line ends unchanged.
TEST(Markdown, ConvertsWithTheProgramsFlags)
{
    const QString page = convert(
        QStringLiteral("# Café\n\n<style>\nh1 { color: red; }\n</style>\n\nSee http://example.com/x now.[^1]\n\n"
                       "```\nfenced <code>\n```\n\n\tindented\ttab\n\n[^1]: The note.\n"));
    EXPECT_TRUE(
        page.startsWith(QStringLiteral("<html>\r\n<head>\r\n<style>\nh1 { color: red; }\n</style>\n\r\n</head>")))
        << page.toStdString();
    EXPECT_TRUE(page.endsWith(QStringLiteral("\r\n</body>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Café</h1>")));
    // Autolink, fenced code, Markdown Extra footnotes; tabs expanded to stops of four.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"http://example.com/x\">http://example.com/x</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<pre><code>fenced &lt;code&gt;\n</code></pre>")));
    EXPECT_TRUE(page.contains(QStringLiteral("class=\"footnotes\"")));
    // Tab stops count columns of the source line: the first tab leads to column 4, "indented" ends
    // at 12, and the next stop is 16, hence four spaces.
    EXPECT_TRUE(page.contains(QStringLiteral("indented    tab"))) << page.toStdString();
    // All six CRLF pairs come from the frame around the style and body; the converted text itself
    // contributes only bare LF.
    EXPECT_EQ(page.count(QStringLiteral("\r\n")), 6);
}

} // namespace
