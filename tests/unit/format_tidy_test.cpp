// HTML Tidy as the Tidy command runs it: what the page shows stays (empty elements, pre and textarea
// text, attribute values), no generator mark is added, and running it again changes nothing, on small
// pages and on the corpus.
#include "source/format/tidy_wrapper.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlTidy, KeepsWhatThePageShowsAndAddsNoMark)
{
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><title>T</title></head>\n<body>\n"
        "<p>Rate: <i class=\"fa fa-star\"></i><span class=\"badge\"></span> stars</p>\n"
        "<p></p>\n"
        "<form><textarea name=x>\n\n  two  spaces\n\t and   a tab  \n</textarea></form>\n"
        "<pre>  keep   this\n\ttab &lt;b&gt;</pre>\n"
        "<img src=\"a.png\" alt=\"line one\n   line two\">\n"
        "<script>\nvar a = 1;\n</script>\n"
        "</body></html>\n");
    const HtmlTidyResult r = RunHtmlTidy(page);
    ASSERT_FALSE(r.output.isEmpty());
    for (const char *kept : {"<i class=\"fa fa-star\"></i>", "<span class=\"badge\"></span>", "<p></p>",
                             ">\n\n  two  spaces\n\t and   a tab  \n</textarea>", "<pre>  keep   this\n\ttab &lt;b&gt;</pre>",
                             "alt=\"line one\n   line two\"", "<script>\nvar a = 1;\n</script>"})
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(kept))) << kept << "\n" << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("generator"), Qt::CaseInsensitive));
    EXPECT_TRUE(r.output.contains(QStringLiteral("\n    <p>"))) << "indented by four spaces";
    EXPECT_EQ(RunHtmlTidy(r.output).output, r.output);
}

TEST(HtmlTidy, RunningItAgainChangesNothingOnTheCorpus)
{
    for (const char *name : {"rust-book-print.html", "legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        const QString text = QString::fromLatin1(testsupport::readBytes(testsupport::corpusPath(QString::fromLatin1(name))));
        const QString once = RunHtmlTidy(text).output;
        ASSERT_FALSE(once.isEmpty()) << name;
        const QString twice = RunHtmlTidy(once).output;
        qsizetype k = 0;
        while (k < once.size() && k < twice.size() && once[k] == twice[k])
            ++k;
        EXPECT_TRUE(twice == once) << name << " differs at " << k << ":\n"
                                   << once.mid(k - 80, 160).toStdString() << "\n---\n"
                                   << twice.mid(k - 80, 160).toStdString();
    }
}

TEST(HtmlTidy, RestoresRawContentThatPairsUp)
{
    const QString input = QStringLiteral("<pre>a  b\n\tc</pre><textarea> x  &lt; </textarea><script> s(); </script>"
                                         "<style> p{} </style>");
    // What Tidy might make of it: white space changed everywhere, one script changed beyond it.
    const QString tidied = QStringLiteral("<pre>a b\n        c</pre>\n<textarea>x &amp;lt;</textarea>\n"
                                          "<script>\n//<![CDATA[\n s();\n//]]>\n</script>\n<style>\n p{}\n</style>");
    EXPECT_EQ(RestoreRawContent(input, tidied),
              QStringLiteral("<pre>a  b\n\tc</pre>\n<textarea> x  &lt; </textarea>\n"
                             "<script>\n//<![CDATA[\n s();\n//]]>\n</script>\n<style> p{} </style>"));
    // Elements that do not pair up (Tidy dropped or added one) are left as Tidy wrote them.
    const QString dropped = QStringLiteral("<pre>a b</pre>");
    EXPECT_EQ(RestoreRawContent(QStringLiteral("<pre>a  b</pre><pre>c</pre>"), dropped), dropped);
}

} // namespace
