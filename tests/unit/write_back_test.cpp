// Writing visual edits back into the source: the recorded and current bodies below are written as the
// engine serialises a body (double-quoted attributes, implied tags made explicit, & < > and no-break
// spaces as references); the sources are written as people write pages.

#include "markup/html_tokens.h"
#include "support/test_support.h"
#include "visual/write_back/body_write_back.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char *name;
    const char *source;
    const char *recorded;
    const char *current;
    const char *expected;
};

void check(const Case &c, bool placed = true)
{
    const BodyWriteBack r =
        writeBackBodyEdits(QString::fromUtf8(c.source), QString::fromUtf8(c.recorded), QString::fromUtf8(c.current));
    EXPECT_EQ(r.text, QString::fromUtf8(c.expected)) << c.name;
    EXPECT_EQ(r.placed, placed) << c.name;
}

TEST(BodyWriteBack, AnEditChangesOnlyItsOwnMarkup)
{
    const Case cases[] = {
        {"text inside a word keeps the source's references and spaces",
         "<html><body>\n<p class=x>Caf&eacute; &amp;  cr&egrave;me&nbsp;!</p>\n<p>two</p>\n</body></html>",
         "\n<p class=\"x\">Café &amp;  crème&nbsp;!</p>\n<p>two</p>\n",
         "\n<p class=\"x\">Café &amp;  crèmes&nbsp;!</p>\n<p>two</p>\n",
         "<html><body>\n<p class=x>Caf&eacute; &amp;  cr&egrave;mes&nbsp;!</p>\n<p>two</p>\n</body></html>"},
        {"bold a word", "<body><p>Hello world</p></body>", "<p>Hello world</p>", "<p>Hello <b>world</b></p>",
         "<body><p>Hello <b>world</b></p></body>"},
        {"delete a word next to a tab", "<body><p>one\tbig word</p><br/></body>", "<p>one\tbig word</p><br>",
         "<p>one\tword</p><br>", "<body><p>one\tword</p><br/></body>"},
        {"heading level, the tags rewritten", "<body><H2 CLASS=t>Title<br /></H2></body>",
         "<h2 class=\"t\">Title<br></h2>", "<h3 class=\"t\">Title<br></h3>",
         "<body><h3 class=\"t\">Title<br /></h3></body>"},
        {"two edits apart leave what lies between",
         "<body><p>a</p>\n<img src=x.png alt='A &amp; B' />\n<p>b</p></body>",
         "<p>a</p>\n<img src=\"x.png\" alt=\"A &amp; B\">\n<p>b</p>",
         "<p>A</p>\n<img src=\"x.png\" alt=\"A &amp; B\">\n<p>B</p>",
         "<body><p>A</p>\n<img src=x.png alt='A &amp; B' />\n<p>B</p></body>"},
        {"a list item after an item without end tag", "<ul>\n<li>one\n<li>two\n</ul>",
         "<ul>\n<li>one\n</li><li>two\n</li></ul>", "<ul>\n<li>one\n</li><li>new</li><li>two\n</li></ul>",
         "<ul>\n<li>one\n<li>new</li><li>two\n</ul>"},
        {"a paragraph after one without end tag", "<!DOCTYPE html><title>T</title><p>one<p>two", "<p>one</p><p>two</p>",
         "<p>one</p><p>new</p><p>two</p>", "<!DOCTYPE html><title>T</title><p>one<p>new</p><p>two"},
        {"a row of a table without tbody", "<body><table>\n<tr><td>a</td></tr>\n<tr><td>b</td></tr>\n</table></body>",
         "<table>\n<tbody><tr><td>a</td></tr>\n<tr><td>b</td></tr>\n</tbody></table>",
         "<table>\n<tbody>\n<tr><td>b</td></tr>\n</tbody></table>",
         "<body><table>\n\n<tr><td>b</td></tr>\n</table></body>"},
        {"cells without end tags", "<body><table><tr><td>a<td>b</table></body>",
         "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>",
         "<table><tbody><tr><td>a</td><td>B</td></tr></tbody></table>", "<body><table><tr><td>a<td>B</table></body>"},
        {"an emoji at the edge of the change", "<body><p>a&#x1F600;b</p></body>", "<p>a😀b</p>", "<p>a😁b</p>",
         "<body><p>a😁b</p></body>"},
        {"CR LF line ends", "<html>\r\n<body>\r\n<p>a</p>\r\n</body>\r\n</html>\r\n", "\n<p>a</p>\n",
         "\n<p>a</p>\n<p>b</p>\n<p>c</p>\n",
         "<html>\r\n<body>\r\n<p>a</p>\r\n<p>b</p>\r\n<p>c</p>\r\n</body>\r\n</html>\r\n"},
        {"the body emptied", "<html><body>\n<p>a</p>\n</body>\n</html>\n", "\n<p>a</p>\n", "",
         "<html><body></body>\n</html>\n"},
        {"the first line end of a pre", "<body><pre>\nline one\nline two</pre></body>", "<pre>line one\nline two</pre>",
         "<pre>line one\nline 2</pre>", "<body><pre>\nline one\nline 2</pre></body>"},
        {"a stray end tag stays", "<body><p>a</span>b</p><p>c</p></body>", "<p>ab</p><p>c</p>", "<p>ab</p><p>C</p>",
         "<body><p>a</span>b</p><p>C</p></body>"},
        // The paragraph that was there keeps the source's start tag; the new empty one is the engine's.
        {"an empty paragraph before one with the same start tag", "<body>\n<P ALIGN=center CLASS=note>Text\n</body>",
         "\n<p align=\"center\" class=\"note\">Text\n</p>",
         "\n<p align=\"center\" class=\"note\"><br></p><p align=\"center\" class=\"note\">Text\n</p>",
         "<body>\n<p align=\"center\" class=\"note\"><br></p><P ALIGN=center CLASS=note>Text\n</body>"},
        // "<a name=f/>" read as HTML stays open: the engine's body holds a copy of it at the start of the
        // listing after the heading, which the source does not write.
        {"the start tag of a block whose first text is in an anchor opened again",
         "<body><h3><a name=\"f\"/>f ()</h3><pre class=\"p\">int\tf (<a "
         "href=\"t\">T</a>)<br/>\n</pre>\n<p>P</p></body>",
         "<h3><a name=\"f\">f ()</a></h3><pre class=\"p\"><a name=\"f\">int\tf (</a><a "
         "href=\"t\">T</a>)<br>\n</pre>\n<p>P</p>",
         "<h3><a name=\"f\">f ()</a></h3><pre class=\"p\" style=\"text-align: right;\"><a name=\"f\">int\tf (</a><a "
         "href=\"t\">T</a>)<br>\n</pre>\n<p>P</p>",
         "<body><h3><a name=\"f\"/>f ()</h3><pre class=\"p\" style=\"text-align: right;\">int\tf (<a "
         "href=\"t\">T</a>)<br/>\n</pre>\n<p>P</p></body>"},
        // The parser opens that copy again before the text typed at the listing's start: it is not written.
        {"text typed at the start of a text in an anchor opened again",
         "<body><h3><a name=\"f\"/>f ()</h3><pre class=\"p\">int\tf (<a href=\"t\">T</a>)</pre></body>",
         "<h3><a name=\"f\">f ()</a></h3><pre class=\"p\"><a name=\"f\">int\tf (</a><a href=\"t\">T</a>)</pre>",
         "<h3><a name=\"f\">f ()</a></h3><pre class=\"p\"><a name=\"f\">xy int\tf (</a><a href=\"t\">T</a>)</pre>",
         "<body><h3><a name=\"f\"/>f ()</h3><pre class=\"p\">xy int\tf (<a href=\"t\">T</a>)</pre></body>"},
        {"the first word of a text in an anchor opened again deleted",
         "<body><h3><a name=\"f\"/>f ()</h3><pre class=\"p\">int\tf (<a href=\"t\">T</a>)</pre></body>",
         "<h3><a name=\"f\">f ()</a></h3><pre class=\"p\"><a name=\"f\">int\tf (</a><a href=\"t\">T</a>)</pre>",
         "<h3><a name=\"f\">f ()</a></h3><pre class=\"p\"><a name=\"f\">\tf (</a><a href=\"t\">T</a>)</pre>",
         "<body><h3><a name=\"f\"/>f ()</h3><pre class=\"p\">\tf (<a href=\"t\">T</a>)</pre></body>"},
        {"an empty paragraph deleted before one with the same start tag",
         "<body><p class=note><br></p><P CLASS=note>Text</P></body>",
         "<p class=\"note\"><br></p><p class=\"note\">Text</p>", "<p class=\"note\">Text</p>",
         "<body><P CLASS=note>Text</P></body>"},
        // So too for start tags nested one in the other, all repeated.
        {"an empty item before one with the same start tags", "<body><UL>\n<LI><P>Text\n</UL></body>",
         "<ul>\n<li><p>Text\n</p></li></ul>", "<ul>\n<li><p><br></p></li><li><p>Text\n</p></li></ul>",
         "<body><UL>\n<li><p><br></p></li><LI><P>Text\n</UL></body>"},
        {"an empty division before divisions with the same start tags",
         "<body><DIV CLASS=a><DIV CLASS=a>Text</DIV></DIV></body>",
         "<div class=\"a\"><div class=\"a\">Text</div></div>",
         "<div class=\"a\"><div class=\"a\"><br></div></div><div class=\"a\"><div class=\"a\">Text</div></div>",
         "<body><div class=\"a\"><div class=\"a\"><br></div></div><DIV CLASS=a><DIV CLASS=a>Text</DIV></DIV></body>"},
        {"an empty item deleted before one with the same start tags",
         "<body><UL><li><p><br></p></li><LI><P>Text\n</UL></body>",
         "<ul><li><p><br></p></li><li><p>Text\n</p></li></ul>", "<ul><li><p>Text\n</p></li></ul>",
         "<body><UL><LI><P>Text\n</UL></body>"},
        // A term that takes in the description after it ends where the description did: the end tag the
        // source left out stays out. One the source wrote is replaced.
        {"a term joined with the next description, end tags left out",
         "<body><DL>\n<DT><B>Parameters:</B><DD><CODE>catalog</CODE> - a bundle<DD><CODE>key</CODE> - a "
         "key</DL></body>",
         "<dl>\n<dt><b>Parameters:</b></dt><dd><code>catalog</code> - a bundle</dd><dd><code>key</code> - a "
         "key</dd></dl>",
         "<dl>\n<dt><b>Parax</b><code>alog</code> - a bundle</dt><dd><code>key</code> - a key</dd></dl>",
         "<body><DL>\n<DT><B>Parax</B><CODE>alog</CODE> - a bundle<DD><CODE>key</CODE> - a key</DL></body>"},
        {"a term joined with the last description, end tags left out",
         "<body><DL><DT>Term<DD><CODE>x</CODE> words\n</DL></body>",
         "<dl><dt>Term</dt><dd><code>x</code> words\n</dd></dl>", "<dl><dt>T<code>x</code> words\n</dt></dl>",
         "<body><DL><DT>T<CODE>x</CODE> words\n</DL></body>"},
        {"a term joined with the next description, its end tag written",
         "<body><DL><DT>Term<DD><CODE>x</CODE> words</DD><DD>More</DL></body>",
         "<dl><dt>Term</dt><dd><code>x</code> words</dd><dd>More</dd></dl>",
         "<dl><dt>T<code>x</code> words</dt><dd>More</dd></dl>",
         "<body><DL><DT>T<CODE>x</CODE> words</dt><DD>More</DL></body>"},
        // The view opens every folded section before it records the body.
        {"a folded section the file keeps closed taken by a deletion, one kept open before it",
         "<body><details open><summary>A</summary>one</details>\n<details id=c><summary>B</summary>two</details>\n"
         "<p id=s>Three words</p></body>",
         "<details open=\"\"><summary>A</summary>one</details>\n<details id=\"c\" open=\"\"><summary>B</summary>two"
         "</details>\n<p id=\"s\">Three words</p>",
         "<details open=\"\"><summary>A</summary>o<a id=\"c\"></a></details>\n<p id=\"s\"> words</p>",
         "<body><details open><summary>A</summary>o<a id=\"c\"></a></details>\n<p id=s> words</p></body>"},
        {"a listing whose first line end the parser drops, taken whole",
         "<BODY><UL><LI>One</UL>\n<PRE>\n<A HREF=x>Two</A></PRE>\n<DL><DT>Three</DL></BODY>",
         "<ul><li>One</li></ul>\n<pre><a href=\"x\">Two</a></pre>\n<dl><dt>Three</dt></dl>",
         "<ul><li>On</li></ul>\n<dl><dt>Three</dt></dl>", "<BODY><UL><LI>On</UL>\n<DL><DT>Three</DL></BODY>"},
        {"a heading's anchor left open taken with the listing the parser opened it again in",
         "<body><p>Intro</p><h3><a name=\"t\"/>Head</h3><pre>code</pre>\n<p>Rest words</p></body>",
         "<p>Intro</p><h3><a name=\"t\">Head</a></h3><pre><a name=\"t\">code</a></pre>\n<p>Rest words</p>",
         "<p>In</p>\n<p><a name=\"t\"></a>words</p>", "<body><p>In</p>\n<p><a name=\"t\"></a>words</p></body>"},
    };
    for (const Case &c : cases)
        check(c);
}

// A command that rewrites a block (a list or a quote made of it) writes its texts again: each character
// the source wrote as a reference is written as the source wrote it, only the markup changes.
TEST(BodyWriteBack, ARewrittenBlockKeepsTheSourcesReferences)
{
    const Case cases[] = {
        {"text and a listing made a list",
         "<BODY>\n<PRE>x</PRE>\nFor &#x0b06;&#x0b2a;\n&#x0b15; &amp; Caf&eacute;:\n<PRE>\n  \"&#x0b06; "
         "&lt;a&gt;\"\n</PRE>\n\n"
         "<P>\nSec.&nbsp;2 &#2949;\n<PRE>y</PRE>\n</BODY>",
         "\n<pre>x</pre>\nFor ଆପ\nକ &amp; Café:\n<pre>  \"ଆ &lt;a&gt;\"\n</pre>\n\n<p>\nSec.&nbsp;2 "
         "அ\n</p><pre>y</pre>\n",
         "\n<pre>x</pre>\n<ol><li>For ଆପ\nକ &amp; Café:</li><li><pre>  \"ଆ "
         "&lt;a&gt;\"\n</pre></li>\n\n<li>\nSec.&nbsp;2 அ\n</li></ol>"
         "<pre>y</pre>\n",
         "<BODY>\n<PRE>x</PRE>\n<ol><li>For &#x0b06;&#x0b2a;\n&#x0b15; &amp; Caf&eacute;:</li><li><PRE>\n  \"&#x0b06; "
         "&lt;a&gt;\"\n"
         "</PRE></li>\n\n<li>\nSec.&nbsp;2 &#2949;\n</li></ol><PRE>y</PRE>\n</BODY>"},
        // Written both ways in the block, each occurrence keeps its own spelling.
        {"two paragraphs made a quote", "<body><P>Caf&eacute; café &#38; &AMP; a > b &#160;c\n<P>d&nbsp;e</body>",
         "<p>Café café &amp; &amp; a &gt; b &nbsp;c\n</p><p>d&nbsp;e</p>",
         "<blockquote>Café café &amp; &amp; a &gt; b &nbsp;c<br>d&nbsp;e</blockquote>",
         "<body><blockquote>Caf&eacute; café &#38; &AMP; a > b &#160;c<br>d&nbsp;e</blockquote></body>"},
        // A character the command took out: the others keep the one spelling the source had for it. A raw
        // no-break space stays raw.
        {"a heading of fewer characters", "<body><P>x&eacute;y &eacute;&#x1F600;\u00a0!<P>z</body>",
         "<p>xéy é😀&nbsp;!</p><p>z</p>", "<h2>xy é😀&nbsp;!</h2><p>z</p>",
         "<body><h2>xy &eacute;&#x1F600;\u00a0!</h2><P>z</body>"},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(BodyWriteBack, MarkupOutsideTheBodySpanStaysWhereItIs)
{
    const Case cases[] = {
        {"a script after the body", "<body><p>a</p></body>\n<script>var a = 1;</script>\n</html>\n",
         "<p>a</p><script>var a = 1;</script>", "<p>b</p><script>var a = 1;</script>",
         "<body><p>b</p></body>\n<script>var a = 1;</script>\n</html>\n"},
        {"a paragraph added at the end", "<html><body><p>a</body></html>", "<p>a</p>", "<p>a</p><p>new</p>",
         "<html><body><p>a<p>new</p></body></html>"},
        {"a head ended early by an element",
         "<html><head><title>t</title><div>d</div><style>p{}</style></head><body class=b>\n<p>y</p>\n</body></html>",
         "<div>d</div><style>p{}</style>\n<p>y</p>\n", "<div>d</div><style>p{}</style>\n<p>z</p>\n",
         "<html><head><title>t</title><div>d</div><style>p{}</style></head><body class=b>\n<p>z</p>\n</body></html>"},
        {"a comment ended by --!> before the body",
         "<!DOCTYPE html><!-- note --!><html><head><title>t</title></head><body><p>a</p></body></html>", "<p>a</p>",
         "<p>b</p>", "<!DOCTYPE html><!-- note --!><html><head><title>t</title></head><body><p>b</p></body></html>"},
        {"white space on both sides of a later body tag",
         "<html><head><title>t</title><div>early</div><style>p { color: red; }</style></head>\n<body class=\"b\">\n"
         "<p id=\"p\">one</p>\n</body></html>\n",
         "<div>early</div><style>p { color: red; }</style>\n\n<p id=\"p\">one</p>\n",
         "<div>early</div><style>p { color: red; }</style>\n\n<p id=\"p\">first</p>\n",
         "<html><head><title>t</title><div>early</div><style>p { color: red; }</style></head>\n<body class=\"b\">\n"
         "<p id=\"p\">first</p>\n</body></html>\n"},
        {"text before the body tag", "<head></head>\nintro <body><p>a</p></body>", "intro <p>a</p>", "intro <p>a!</p>",
         "<head></head>\nintro <body><p>a!</p></body>"},
    };
    for (const Case &c : cases)
        check(c);
}

TEST(BodyWriteBack, WhatTheAlignmentCannotPlaceIsCopiedWhole)
{
    // The parser moves text out of a table: the edit cannot be placed, and the body is copied whole.
    check({"text moved out of a table", "<body><table>x<tr><td>c</td></tr></table></body>",
           "x<table><tbody><tr><td>c</td></tr></tbody></table>", "y<table><tbody><tr><td>c</td></tr></tbody></table>",
           "<body>y<table><tbody><tr><td>c</td></tr></tbody></table></body>"},
          false);
    // Bold taken off the text the parser puts in a copy of a bold left open: the source's text would be
    // bold again.
    check({"a formatting element left open taken off", "<body><P><B>one<P>two</body>",
           "<p><b>one</b></p><p><b>two</b></p>", "<p><b>one</b></p><p>two</p>",
           "<body><p><b>one</b></p><p>two</p></body>"},
          false);
    // An edit far from it is still placed.
    check({"an edit elsewhere", "<body><table>x<tr><td>c</td></tr></table><p>p</p></body>",
           "x<table><tbody><tr><td>c</td></tr></tbody></table><p>p</p>",
           "x<table><tbody><tr><td>c</td></tr></tbody></table><p>q</p>",
           "<body><table>x<tr><td>c</td></tr></table><p>q</p></body>"});
}

TEST(BodyWriteBack, EditsAtTheEdgesOfTheBody)
{
    const Case cases[] = {
        {"text typed at the very start", "<html><body><p>a</p>\n</body></html>", "<p>a</p>\n", "X<p>a</p>\n",
         "<html><body>X<p>a</p>\n</body></html>"},
        {"text typed at the very end", "<html><body><p>a</p>\n</body></html>", "<p>a</p>\n", "<p>a</p>\nX",
         "<html><body><p>a</p>\nX</body></html>"},
        {"text typed at the end, before markup after the body",
         "<body><p>a</p>\nend</body>\n<script>var a=1;</script>\n", "<p>a</p>\nend<script>var a=1;</script>",
         "<p>a</p>\nend!<script>var a=1;</script>", "<body><p>a</p>\nend!</body>\n<script>var a=1;</script>\n"},
        {"everything replaced", "<body>\n<p class=a>one</p>\n</body>", "\n<p class=\"a\">one</p>\n", "<h1>new</h1>",
         "<body><h1>new</h1></body>"},
    };
    for (const Case &c : cases)
        check(c);
}

// A long body, as people write it and as the engine gives it back: stretches written alike (as the
// engine writes them) between stretches written differently (unquoted attributes, "<br />", references).
struct LongPage {
    QString source, recorded;
    static QString paragraph(int n, bool engine)
    {
        if (n % 400 < 200)
            return QStringLiteral("<p>Paragraph %1 says the same in both.</p>\n").arg(n);
        return engine ? QStringLiteral("<p class=\"n\">Paragraph %1 &amp; more<br>line</p>\n").arg(n)
                      : QStringLiteral("<p class=n>Paragraph %1 &#x26; more<br />line</p>\n").arg(n);
    }
    LongPage()
    {
        source = QStringLiteral("<!DOCTYPE html>\n<html><head><title>Long</title></head>\n<body>\n");
        recorded = QStringLiteral("\n");
        for (int n = 0; n < 6000; ++n) {
            source += paragraph(n, false);
            recorded += paragraph(n, true);
        }
        source += QStringLiteral("</body>\n</html>\n");
    }
};

TEST(BodyWriteBack, OnALongBodyAnEditIsOneSmallReplacement)
{
    static const LongPage page;
    struct Edit {
        const char *what;
        const char *after; // found once in each text
        const char *typed;
    };
    const Edit edits[] = {
        {"near the start", "Paragraph 3 ", "now "},
        {"deep in a stretch written alike", "Paragraph 4150 ", "now "},
        {"deep in a stretch written differently", "Paragraph 4350 ", "then "},
        {"in the last paragraph", "Paragraph 5999 ", "then "},
    };
    for (const Edit &e : edits) {
        const QString after = QString::fromUtf8(e.after), typed = QString::fromUtf8(e.typed);
        ASSERT_EQ(page.recorded.count(after), 1) << e.what;
        ASSERT_EQ(page.source.count(after), 1) << e.what;
        const QString current = QString(page.recorded).replace(after, after + typed);
        const BodySourceEdit edit =
            writeBackBodyChange(page.source, page.recorded, bodyChangeBetween(page.recorded, current));
        EXPECT_EQ(edit.from, page.source.indexOf(after) + after.size()) << e.what;
        EXPECT_EQ(edit.to, edit.from) << e.what;
        EXPECT_EQ(edit.text, typed) << e.what;
    }

    // Text typed into a paragraph longer than the part of the body first read after the change.
    QString words;
    for (int n = 0; n < 4000; ++n)
        words += QStringLiteral("word%1 ").arg(n);
    const QString source = QStringLiteral("<body><p class=long>Caf&eacute; ") + words + QStringLiteral("</p></body>");
    const QString recorded = QStringLiteral("<p class=\"long\">Café ") + words + QStringLiteral("</p>");
    const QString current = QString(recorded).replace(QLatin1String("word2000 "), QLatin1String("word2000 typed "));
    EXPECT_TRUE(writeBackBodyEdits(source, recorded, current).text
                == QString(source).replace(QLatin1String("word2000 "), QLatin1String("word2000 typed ")));
}

TEST(BodyWriteBack, EditsFarApartAreWrittenAsTheirOwnSmallParts)
{
    // Keys typed at the start, in the middle and at the end of a long body: the change is the regions alone,
    // not the span from the first to the last, and gives the bytes the one span gives.
    static const LongPage page;
    const std::pair<const char *, const char *> typed[] = {
        {"Paragraph 3 ", "now "}, {"Paragraph 4350 ", "then "}, {"Paragraph 5999 ", "last "}};
    QString current = page.recorded, expected = page.source;
    for (const auto &[after, keys] : typed) {
        const QString a = QString::fromUtf8(after), k = QString::fromUtf8(keys);
        ASSERT_EQ(page.recorded.count(a), 1);
        ASSERT_EQ(page.source.count(a), 1);
        current.replace(a, a + k);
        expected.replace(a, a + k);
    }
    const BodySourceEdit edit =
        writeBackBodyChange(page.source, page.recorded, bodyChangeBetween(page.recorded, current));
    ASSERT_EQ(edit.parts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const QString a = QString::fromUtf8(typed[i].first);
        EXPECT_EQ(edit.parts[i].from, page.source.indexOf(a) + a.size()) << i;
        EXPECT_EQ(edit.parts[i].to, edit.parts[i].from) << i;
        EXPECT_EQ(edit.parts[i].text, QString::fromUtf8(typed[i].second)) << i;
    }
    EXPECT_TRUE(edit.appliedTo(page.source) == expected);
    const QString oneSpan = page.source.left(edit.from) + edit.text + page.source.mid(edit.to);
    EXPECT_TRUE(oneSpan == expected);
}

TEST(BodyWriteBack, AnUnchangedBodyLeavesTheSourceAsItIs)
{
    const QString source = QStringLiteral("<body><P>x</body>");
    const BodyWriteBack r = writeBackBodyEdits(source, QStringLiteral("<p>x</p>"), QStringLiteral("<p>x</p>"));
    EXPECT_EQ(r.text, source);
    EXPECT_EQ(r.regions, 0);
}

// A command written back, then the page's Undo of it written back too: the source gets its own bytes
// again, the tags the command had rewritten as the source spelled them, not as the engine does.
TEST(BodyWriteBack, AnUndoneCommandGivesTheSourcesOwnTagsBack)
{
    const struct {
        const char *name;
        const char *source;
        const char *recorded; // the page's body as loaded
        const char *command;  // the page's body after the command
    } cases[] = {
        {"a heading made of a paragraph", "<body>\n<p class='lead' id=a>Hello <b>you</b></p>\n</body>",
         "\n<p class=\"lead\" id=\"a\">Hello <b>you</b></p>\n",
         "\n<h2 class=\"lead\" id=\"a\">Hello <b>you</b></h2>\n"},
        {"a line break taken out", "<body><p>one<br />two</p></body>", "<p>one<br>two</p>", "<p>onetwo</p>"},
        {"a paragraph written in capitals", "<BODY><P\n>one</P\n><P\n>two</P\n></BODY>", "<p>one</p><p>two</p>",
         "<h2>one</h2><p>two</p>"},
        {"a tag over two lines in a CR LF page", "<body>\r\n<p\r\n  class=x>a</p>\r\n<p>b</p>\r\n</body>",
         "\n<p class=\"x\">a</p>\n<p>b</p>\n", "\n<ul><li>a</li></ul>\n<p>b</p>\n"},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(c.source), recorded = QString::fromUtf8(c.recorded),
                      command = QString::fromUtf8(c.command);
        WriteBackHistory history;
        const QString commanded =
            writeBackBodyChange(source, recorded, bodyChangeBetween(recorded, command), {}, &history).appliedTo(source);
        EXPECT_NE(commanded, source) << c.name;
        const QString undone =
            writeBackBodyChange(commanded, command, bodyChangeBetween(command, recorded), {}, &history)
                .appliedTo(commanded);
        EXPECT_EQ(undone, source) << c.name;
    }
    // A "/>" that ends an element inside svg is no spelling for another place: given back elsewhere, the
    // element is written as the engine writes it, with its end tag; given back where it was, as it was.
    const QString source = QStringLiteral("<body><svg><path d=\"M0\"/></svg><p>a</p></body>");
    const QString recorded = QStringLiteral("<svg><path d=\"M0\"></path></svg><p>a</p>");
    const QString command = QStringLiteral("<p>a</p>");
    WriteBackHistory history;
    const QString commanded =
        writeBackBodyChange(source, recorded, bodyChangeBetween(recorded, command), {}, &history).appliedTo(source);
    EXPECT_EQ(commanded, QStringLiteral("<body><p>a</p></body>"));
    const QString elsewhere = QStringLiteral("<p>a</p><svg><path d=\"M0\"></path></svg>");
    EXPECT_EQ(writeBackBodyChange(commanded, command, bodyChangeBetween(command, elsewhere), {}, &history)
                  .appliedTo(commanded),
              QStringLiteral("<body><p>a</p><svg><path d=\"M0\"></path></svg></body>"));
    EXPECT_EQ(writeBackBodyChange(commanded, command, bodyChangeBetween(command, recorded), {}, &history)
                  .appliedTo(commanded),
              source);
}

// A command over many blocks written back, its Undo, its Redo and its Undo again: each time the source
// gets back the very bytes it had, what the engine writes otherwise (a raw no-break space as "&nbsp;", an
// end tag the source left out, "<br />" and "<br>" side by side, a "/>" inside svg).
TEST(BodyWriteBack, UndoAndRedoOfACommandGiveBackTheBytesEachHad)
{
    const QString source = QStringLiteral("<BODY>\n<P>one\u00a0two<br />three\n<P>four<br>five\n"
                                          "<svg><path d=\"M0\"/></svg>\n<UL><LI>six\n<LI>seven\n</UL>\n");
    const QString recorded = QStringLiteral("\n<p>one&nbsp;two<br>three\n</p><p>four<br>five\n"
                                            "<svg><path d=\"M0\"></path></svg>\n</p><ul><li>six\n</li><li>seven\n"
                                            "</li></ul>\n");
    QString command = recorded;
    command.replace(QLatin1String("<p>"), QLatin1String("<h2>")).replace(QLatin1String("</p>"), QLatin1String("</h2>"));
    command.replace(QLatin1String("<li>six"), QLatin1String("<li>6"));
    WriteBackHistory history;
    const auto apply = [&](const QString &text, const QString &from, const QString &to) {
        return writeBackBodyChange(text, from, bodyChangeBetween(from, to), {}, &history).appliedTo(text);
    };
    const QString commanded = apply(source, recorded, command);
    EXPECT_TRUE(commanded.contains(QLatin1String("<h2>four<br>five"))) << commanded.toStdString();
    EXPECT_TRUE(commanded.contains(QLatin1String("<LI>6"))) << commanded.toStdString();
    QString text = commanded;
    for (int round = 0; round < 2; ++round) {
        text = apply(text, command, recorded);
        EXPECT_EQ(text, source) << "Undo " << round;
        text = apply(text, recorded, command);
        EXPECT_EQ(text, commanded) << "Redo " << round;
    }

    // A heading and a paragraph partly moved into a division: the difference of the Undo lines up the
    // tags otherwise than the command's did (it keeps the moved heading's end tag), and the source still
    // gets its own bytes back.
    const QString page =
        QStringLiteral("<BODY\n><H2\nCLASS=\"s\"\n>Initialization</H2\n><P\n>The first</P\n></BODY\n>");
    const QString loaded = QStringLiteral("<h2 class=\"s\">Initialization</h2><p>The first</p>");
    const QString moved =
        QStringLiteral("<h2 class=\"s\">In</h2><div><h2 class=\"s\">itialization</h2><p>Th</p></div><p>e first</p>");
    // Two commands each copied, then two Undos each copied and two Redos: the sources step back and forth.
    history.clear();
    const QString twoParagraphs = QStringLiteral("<BODY>\n<P CLASS=a>one\n<P>two&#160;three\n");
    const QString bodies[] = {QStringLiteral("\n<p class=\"a\">one\n</p><p>two&nbsp;three\n</p>"),
                              QStringLiteral("\n<h2 class=\"a\">one\n</h2><p>two&nbsp;three\n</p>"),
                              QStringLiteral("\n<h2 class=\"a\">one\n</h2><h3>two&nbsp;three\n</h3>")};
    QString sources[3] = {twoParagraphs};
    sources[1] = apply(sources[0], bodies[0], bodies[1]);
    sources[2] = apply(sources[1], bodies[1], bodies[2]);
    EXPECT_EQ(apply(sources[2], bodies[2], bodies[1]), sources[1]);
    EXPECT_EQ(apply(sources[1], bodies[1], bodies[0]), sources[0]);
    EXPECT_EQ(apply(sources[0], bodies[0], bodies[1]), sources[1]);
    EXPECT_EQ(apply(sources[1], bodies[1], bodies[2]), sources[2]);

    history.clear();
    const QString wrapped = apply(page, loaded, moved);
    EXPECT_NE(wrapped, page);
    EXPECT_EQ(apply(wrapped, moved, loaded), page);
    EXPECT_EQ(apply(page, loaded, moved), wrapped);
}

// A long page of many kinds of markup: most stretches are written alike in the source and the recorded
// body, the others as people write them and as the engine writes them out. Half way down, a second page
// was pasted in: its body end and the comment after it, which the body does not hold.
struct VariedPage {
    QString source, recorded;
    static std::pair<QString, QString> block(int n)
    {
        const QString k = QString::number(n);
        const auto both = [](const QString &s) { return std::make_pair(s, s); };
        switch (n % 40 < 24 ? 0 : n % 8) {
        case 1:
            return {QStringLiteral("<p class=n>Block %1 &#x26; more<br />line</p>\n").arg(k),
                    QStringLiteral("<p class=\"n\">Block %1 &amp; more<br>line</p>\n").arg(k)};
        case 2:
            return {QStringLiteral("<pre>\nBlock %1\n  kept</pre>\n").arg(k),
                    QStringLiteral("<pre>Block %1\n  kept</pre>\n").arg(k)};
        case 3:
            return {QStringLiteral("<textarea>\nBlock %1 &lt;b&gt;</textarea>\n").arg(k),
                    QStringLiteral("<textarea>Block %1 &lt;b&gt;</textarea>\n").arg(k)};
        case 4: return both(QStringLiteral("<svg><style>p{}</style><text>Block %1</text></svg>\n").arg(k));
        case 5: return both(QStringLiteral("<script>var s = \"<!-- Block %1\";</script>\n").arg(k));
        case 6:
            return {QStringLiteral("<table><tr><td>Block %1</table>\n").arg(k),
                    QStringLiteral("<table><tbody><tr><td>Block %1</td></tr></tbody></table>\n").arg(k)};
        case 7:
            return {QStringLiteral("<ul><li>Block %1<li>two</ul><!-- note -->\n").arg(k),
                    QStringLiteral("<ul><li>Block %1</li><li>two</li></ul><!-- note -->\n").arg(k)};
        default: return both(QStringLiteral("<p>Block %1 is written alike.</p>\n").arg(k));
        }
    }
    VariedPage()
    {
        source = QStringLiteral("<!DOCTYPE html>\n<html><head><title>Varied</title></head>\n<body>\n");
        recorded = QStringLiteral("\n");
        for (int n = 0; n < 9000; ++n) {
            const auto [s, r] = block(n);
            source += s;
            recorded += r;
            if (n == 4500) {
                source += QStringLiteral("</body></html>\n<!-- the end of the first page -->\n");
                recorded += QStringLiteral("\n\n");
            }
        }
        source += QStringLiteral("</body>\n</html>\n");
    }
};

std::vector<markup::HtmlToken> tokensFrom(const QString &text, qsizetype from)
{
    std::vector<markup::HtmlToken> tokens;
    markup::HtmlTokenizer tokenizer(text, from);
    markup::HtmlToken t;
    while (tokenizer.next(t))
        tokens.push_back(t);
    return tokens;
}

TEST(BodyWriteBack, AnAlignmentStartedLateWritesWhatOneFromTheBodysStartWrites)
{
    static const VariedPage page;
    constexpr qsizetype kEvery = 16 * 1024;
    const std::vector<AlignmentStart> starts = alignmentStarts(page.source, page.recorded, nullptr, kEvery);
    ASSERT_GE(starts.size(), 15u);
    EXPECT_LT(starts.front().afterBody, 0);
    EXPECT_GE(starts.back().afterBody, 0);

    // Each start begins a token of both texts as read from the body's start, and numbers it right.
    const qsizetype contentStart = page.source.indexOf(QLatin1String("<body>")) + 6;
    const std::vector<markup::HtmlToken> sTokens = tokensFrom(page.source, contentStart);
    const std::vector<markup::HtmlToken> aTokens = tokensFrom(page.recorded, 0);
    for (const AlignmentStart &s : starts) {
        ASSERT_LT(std::size_t(s.sourceToken), sTokens.size());
        ASSERT_LT(std::size_t(s.recordedToken), aTokens.size());
        EXPECT_EQ(sTokens[std::size_t(s.sourceToken)].start, s.source);
        EXPECT_EQ(aTokens[std::size_t(s.recordedToken)].start, s.recorded);
    }

    // Stopped at once, the pass answers the starts it found so far: none, or the first ones.
    std::atomic<bool> stop{true};
    const std::vector<AlignmentStart> stopped = alignmentStarts(page.source, page.recorded, &stop, kEvery);
    ASSERT_LT(stopped.size(), starts.size());
    for (std::size_t n = 0; n < stopped.size(); ++n)
        EXPECT_EQ(stopped[n].recorded, starts[n].recorded);

    // Text typed at, or deleted from, the start of texts all over the body (in pre, textarea, svg, table
    // and list text too): from a start or from the body's start, the write-back is the same.
    int late = 0;
    for (std::size_t k = 1; k < aTokens.size(); k += 997) {
        std::size_t t = k;
        while (t < aTokens.size()
               && (aTokens[t].kind != markup::HtmlToken::Kind::Text || aTokens[t].end - aTokens[t].start < 5
                   || page.recorded[aTokens[t].start].isSpace()))
            ++t;
        if (t == aTokens.size())
            break;
        const qsizetype at = aTokens[t].start;
        const bool typed = (k / 997) % 2 == 0;
        const QString current =
            typed ? QString(page.recorded).insert(at, QLatin1String("zq ")) : QString(page.recorded).remove(at, 3);
        const BodyChange change = bodyChangeBetween(page.recorded, current);
        const BodySourceEdit fromStart = writeBackBodyChange(page.source, page.recorded, change, starts);
        const BodySourceEdit whole = writeBackBodyChange(page.source, page.recorded, change);
        const QString where = QStringLiteral("%1 at %2").arg(typed ? "typed" : "deleted").arg(at);
        EXPECT_TRUE(whole.placed) << qPrintable(where);
        EXPECT_EQ(whole.alignedFrom, 0) << qPrintable(where);
        EXPECT_EQ(fromStart.from, whole.from) << qPrintable(where);
        EXPECT_EQ(fromStart.to, whole.to) << qPrintable(where);
        EXPECT_EQ(fromStart.text, whole.text) << qPrintable(where);
        EXPECT_EQ(fromStart.placed, whole.placed) << qPrintable(where);
        EXPECT_EQ(fromStart.regions, whole.regions) << qPrintable(where);
        if (at >= starts.front().recorded + 64 * 1024) {
            EXPECT_GT(fromStart.alignedFrom, at - 64 * 1024 - 2 * kEvery) << qPrintable(where);
            ++late;
        }
    }
    EXPECT_GE(late, 20);
}

// The parser ignores an end tag with nothing to close (an old generator's "</PRE>" after the list that
// closed the listing) and joins the texts around it.
TEST(BodyWriteBack, TextsJoinedAcrossAStrayEndTag)
{
    const Case cases[] = {
        {"a paragraph after a stray end tag at the body's start",
         "<BODY>\n</PRE>\n\n<P>\nThe class.\n<P>\nEach.\n</BODY>", "\n\n\n<p>\nThe class.\n</p><p>\nEach.\n</p>",
         "\n\n\n<h2>\nThe class.\n</h2><p>\nEach.\n</p>",
         "<BODY>\n</PRE>\n\n<h2>\nThe class.\n</h2><P>\nEach.\n</BODY>"},
        {"a word typed after the joined text", "<BODY><B>x</B>\n</PRE>\n\n<P>\nThe class.\n<P>\nEach.\n</BODY>",
         "<b>x</b>\n\n\n<p>\nThe class.\n</p><p>\nEach.\n</p>",
         "<b>x</b>\n\n\n<p>\nThe new class.\n</p><p>\nEach.\n</p>",
         "<BODY><B>x</B>\n</PRE>\n\n<P>\nThe new class.\n<P>\nEach.\n</BODY>"},
        {"a paragraph after a listing closed twice",
         "<BODY>\n<DL>\n<DT><PRE>public class <B>R</B><DT>extends Object</DL>\n</PRE>\n\n<P>\nThe "
         "class.\n<P>\nEach.\n</BODY>",
         "\n<dl>\n<dt><pre>public class <b>R</b><dt>extends Object</dt></pre></dt></dl>\n\n\n<p>\nThe "
         "class.\n</p><p>\nEach.\n</p>",
         "\n<dl>\n<dt><pre>public class <b>R</b><dt>extends Object</dt></pre></dt></dl>\n\n\n<h2>\nThe "
         "class.\n</h2><p>\nEach.\n</p>",
         "<BODY>\n<DL>\n<DT><PRE>public class <B>R</B><DT>extends Object</DL>\n</PRE>\n\n<h2>\nThe "
         "class.\n</h2><P>\nEach.\n</BODY>"},
    };
    for (const Case &c : cases)
        check(c);
}

} // namespace
