// HTML Tidy as the Tidy command runs it: what the page shows stays (empty elements, pre and textarea
// text, attribute values, custom elements, the content of a summary), no generator mark is added, the
// charset declared is the one Save writes, and running it again changes nothing, on small pages and on the
// corpus. (tests/web/tidy_pages_test.cpp compares whole pages as a browser parses them.)
#include "source/format/tidy_wrapper.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlTidy, KeepsWhatThePageShowsAndAddsNoMark)
{
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html><head><title>T</title></head>\n<body>\n"
                       "<p>Rate: <i class=\"fa fa-star\"></i><span class=\"badge\"></span> stars</p>\n"
                       "<p></p>\n"
                       "<form><textarea name=x>\n\n  two  spaces\n\t and   a tab  \n</textarea></form>\n"
                       "<pre>  keep   this\n\ttab &lt;b&gt;</pre>\n"
                       "<img src=\"a.png\" alt=\"line one\n   line two\">\n"
                       "<script>\nvar a = 1;\n</script>\n"
                       "</body></html>\n");
    const HtmlTidyResult r = runHtmlTidy(page);
    ASSERT_FALSE(r.output.isEmpty());
    for (const char *kept :
         {"<i class=\"fa fa-star\"></i>", "<span class=\"badge\"></span>", "<p></p>",
          ">\n\n  two  spaces\n\t and   a tab  \n</textarea>", "<pre>  keep   this\n\ttab &lt;b&gt;</pre>",
          "alt=\"line one\n   line two\"", "<script>\nvar a = 1;\n</script>"})
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(kept))) << kept << "\n" << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("generator"), Qt::CaseInsensitive));
    EXPECT_TRUE(r.output.contains(QStringLiteral("\n    <p>"))) << "indented by four spaces";
    EXPECT_EQ(runHtmlTidy(r.output).output, r.output);
}

TEST(HtmlTidy, RunningItAgainChangesNothingOnTheCorpus)
{
    for (const char *name : {"rust-book-print.html", "legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        const QString text =
            QString::fromLatin1(testsupport::readBytes(testsupport::corpusPath(QString::fromLatin1(name))));
        const QString once = runHtmlTidy(text).output;
        ASSERT_FALSE(once.isEmpty()) << name;
        const QString twice = runHtmlTidy(once).output;
        qsizetype k = 0;
        while (k < once.size() && k < twice.size() && once[k] == twice[k])
            ++k;
        EXPECT_TRUE(twice == once) << name << " differs at " << k << ":\n"
                                   << once.mid(k - 80, 160).toStdString() << "\n---\n"
                                   << twice.mid(k - 80, 160).toStdString();
    }
}

TEST(HtmlTidy, FindsTheCustomElementsAndHowTidyMustReadThem)
{
    const struct {
        const char *page;
        QStringList blocklevel, inlineTags;
    } cases[] = {
        {"<rustdoc-topbar><h2>Point</h2></rustdoc-topbar><p>changed <relative-time>today</relative-time></p>",
         {QStringLiteral("rustdoc-topbar")},
         {QStringLiteral("relative-time")}},
        // A block anywhere in one of them makes the name block-level; so does a block-level custom element.
        {"<x-card>text</x-card><x-card><ul><li>a</li></ul></x-card><x-deck><x-slot><x-card></x-card></x-slot></x-deck>",
         {QStringLiteral("x-card"), QStringLiteral("x-deck"), QStringLiteral("x-slot")},
         {}},
        {"<X-Up Class=a>t</X-Up><p><x-icon></x-icon></p>", {}, {QStringLiteral("x-up"), QStringLiteral("x-icon")}},
        // Text that only looks like tags, and names without a hyphen, are no custom elements.
        {"<script>'<x-fake><div>'</script><!-- <y-fake> --><textarea><z-fake></textarea><foo>f</foo><p>a-b</p>",
         {},
         {}},
        // An end tag closes the innermost open element of its name: the div after it is not inside it.
        {"<a-b><c-d>x</c-d></a-b><div>d</div>", {}, {QStringLiteral("a-b"), QStringLiteral("c-d")}},
    };
    for (const auto &c : cases) {
        const CustomElements found = findCustomElements(QString::fromUtf8(c.page));
        EXPECT_EQ(found.blocklevel, c.blocklevel) << c.page;
        EXPECT_EQ(found.inlineTags, c.inlineTags) << c.page;
    }
}

TEST(HtmlTidy, KeepsCustomElementsAndWhatSummariesHold)
{
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><title>T</title></head><body>\n"
        "<mdbook-sidebar-scrollbox class=\"sidebar-scrollbox\"><ol class=\"chapter\"><li>One</li></ol>"
        "</mdbook-sidebar-scrollbox>\n"
        "<p>Seen <relative-time datetime=\"2024-05-01\">a week ago</relative-time>.</p>\n"
        "<details open><summary><section id=\"impl-Point\" class=\"impl\"><h3>impl Point</h3></section></summary>"
        "<p>body</p></details>\n"
        "<details><SUMMARY align=left>Short</SUMMARY>more</details>\n"
        "</body></html>\n");
    const HtmlTidyResult r = runHtmlTidy(page);
    for (const char *kept : {"<mdbook-sidebar-scrollbox class=\"sidebar-scrollbox\">", "<ol class=\"chapter\">",
                             "</mdbook-sidebar-scrollbox>",
                             "<p>Seen <relative-time datetime=\"2024-05-01\">a week ago</relative-time>.</p>",
                             "<summary>\n            <section id=\"impl-Point\" class=\"impl\">\n"
                             "                <h3>impl Point</h3>\n            </section>\n        </summary>",
                             "<summary align=\"left\">Short</summary>"})
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(kept))) << kept << "\n" << r.output.toStdString();
    // Tidy's messages about a summary name it as the page does.
    EXPECT_TRUE(r.report.contains(QStringLiteral("<summary> attribute \"align\" not allowed")))
        << r.report.toStdString();
    EXPECT_FALSE(r.report.contains(QStringLiteral("zv-"))) << r.report.toStdString();
    EXPECT_FALSE(r.report.contains(QStringLiteral("not recognized"))) << r.report.toStdString();
    EXPECT_EQ(runHtmlTidy(r.output).output, r.output);
}

TEST(HtmlTidy, DeclaresTheCharsetSaveWrites)
{
    const struct {
        const char *text, *label, *expected;
    } declared[] = {
        {"<head><meta charset=\"utf-8\"><title>é</title>", "ISO-8859-1",
         "<head><meta charset=\"ISO-8859-1\"><title>é</title>"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", "windows-1252",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"},
        {"<META CONTENT='text/html;charset=UTF-8' HTTP-EQUIV=content-type>", "latin1",
         "<META CONTENT='text/html;charset=latin1' HTTP-EQUIV=content-type>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head><meta charset=utf-8>", "ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><head><meta charset=ISO-8859-1>"},
        // A declaration that already names that encoding stays as written.
        {"<meta charset=\"Latin1\"><meta charset=\"UTF-8\">", "windows-1252",
         "<meta charset=\"Latin1\"><meta charset=\"windows-1252\">"},
        {"<meta charset=\"UTF-8\">", "utf-8", "<meta charset=\"UTF-8\">"},
        // Only the head's declarations: text, attribute values and the body are not declarations.
        {"<title>charset=utf-8</title><meta name=x content=\"charset=utf-8\"><body><meta charset=utf-8>", "latin1",
         "<title>charset=utf-8</title><meta name=x content=\"charset=utf-8\"><body><meta charset=utf-8>"},
    };
    for (const auto &c : declared)
        EXPECT_EQ(declareCharset(QString::fromUtf8(c.text), QString::fromUtf8(c.label)), QString::fromUtf8(c.expected))
            << c.text;

    using E = DocumentFile::Encoding;
    const QString latin1Page =
        QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=ISO-8859-1\">é");
    const struct {
        QString input, output;
        E encoding;
        const char *label;
    } saved[] = {
        {latin1Page, QStringLiteral("<p>é</p>"), E::Utf8, "utf-8"},
        {latin1Page, QStringLiteral("<p>é</p>"), E::Utf8Bom, "utf-8"},
        {latin1Page, QStringLiteral("<p>é — €</p>"), E::Windows1252, "ISO-8859-1"},
        {QStringLiteral("<p>é</p>"), QStringLiteral("<p>é</p>"), E::Windows1252, "windows-1252"},
        {QStringLiteral("<meta charset=shift_jis><p>é</p>"), QStringLiteral("<p>é</p>"), E::Windows1252,
         "windows-1252"},
        // The output no longer fits Windows-1252: Save writes UTF-8.
        {latin1Page, QStringLiteral("<p>é ✓</p>"), E::Windows1252, "utf-8"},
    };
    for (const auto &c : saved)
        EXPECT_EQ(savedCharsetLabel(c.input, c.output, c.encoding), QLatin1String(c.label)) << c.output.toStdString();
}

TEST(HtmlTidy, RestoresRawContentThatPairsUp)
{
    const QString input = QStringLiteral("<pre>a  b\n\tc</pre><textarea> x  &lt; </textarea><script> s(); </script>"
                                         "<style> p{} </style>");
    // What Tidy might make of it: white space changed everywhere, one script changed beyond it.
    const QString tidied = QStringLiteral("<pre>a b\n        c</pre>\n<textarea>x &amp;lt;</textarea>\n"
                                          "<script>\n//<![CDATA[\n s();\n//]]>\n</script>\n<style>\n p{}\n</style>");
    EXPECT_EQ(restoreRawContent(input, tidied),
              QStringLiteral("<pre>a  b\n\tc</pre>\n<textarea> x  &lt; </textarea>\n"
                             "<script>\n//<![CDATA[\n s();\n//]]>\n</script>\n<style> p{} </style>"));
    // Elements that do not pair up (Tidy dropped or added one) are left as Tidy wrote them.
    const QString dropped = QStringLiteral("<pre>a b</pre>");
    EXPECT_EQ(restoreRawContent(QStringLiteral("<pre>a  b</pre><pre>c</pre>"), dropped), dropped);
}

} // namespace
