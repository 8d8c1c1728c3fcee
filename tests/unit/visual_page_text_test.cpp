// The page the visual view loads: the head block, the editable body and where it starts and ends, and the
// initial page.

#include "support/test_support.h"
#include "visual/editable_page.h"
#include "visual/visual_page.h"

#include <gtest/gtest.h>

namespace {

// The leading blank lets the text join straight onto "<body" or onto a tag's last attribute. The
// cases compare whole strings, so the order of the two attributes and their double quotes count as
// well.
const QString kAttrs = QStringLiteral(" contenteditable=\"true\" id=\"editor\"");

TEST(EditablePage, HeadBlockIsTheFixedEightyOneLines)
{
    const QString &block = editablePageHeadBlock();
    // QString::size() counts UTF-16 units, and each line ending adds two of them. Any edit to the
    // block, even a single blank, has to change this number too.
    EXPECT_EQ(block.size(), 2845);
    EXPECT_TRUE(block.startsWith(QStringLiteral("    \r\n    <meta name=\"viewport\"")));
    EXPECT_TRUE(block.endsWith(QStringLiteral("    </script>\r\n")));
    EXPECT_EQ(block.count(QStringLiteral("\r\n")), 81);
    EXPECT_FALSE(block.contains(QLatin1Char('\t')));
    const QStringList lines = block.split(QStringLiteral("\r\n"));
    // This one is an ASSERT because the loops below index into the list. With fewer pieces they
    // would read past its end instead of reporting a failure.
    ASSERT_EQ(lines.size(), 82); // the last line ending leaves an empty piece
    // The numbers count lines from 1, hence n - 1. These lines end in exactly one blank: the
    // second half of the condition turns down two or more.
    for (int n : {16, 73, 74, 78, 79})
        EXPECT_TRUE(lines[n - 1].endsWith(QLatin1Char(' ')) && !lines[n - 1].endsWith(QLatin1String("  "))) << n;
    // These lines look empty but hold eight blanks, and the three below hold twelve. An editor
    // that strips trailing white space from the block's source would break both loops.
    for (int n : {25, 38, 43, 51, 71, 76})
        EXPECT_EQ(lines[n - 1], QString(8, QLatin1Char(' '))) << n;
    for (int n : {55, 59, 63})
        EXPECT_EQ(lines[n - 1], QString(12, QLatin1Char(' '))) << n;
}

// Each row gives the input and the complete expected text, so a stray change anywhere in the page
// fails as well. With a closed head the block goes right before "</head>", and the attributes go
// behind the body tag's own, just before its ">".
TEST(EditablePage, RewriteMakesTheBodyEditableAndPutsTheBlockInTheHead)
{
    const QString &B = editablePageHeadBlock();
    struct Case {
        const char *name;
        QString in;
        QString out;
    };
    // A body tag with its own contenteditable stays untouched, whatever the attribute's capitals
    // or value, and does not get the id either. One with only an id still gets both attributes:
    // "<body id=main>" becomes "<body id=main contenteditable="true" id="editor">". An HTML parser
    // keeps the first of two attributes with the same name, so the page's id stays in force.
    const Case cases[] = {
        // A fragment gets the head block and a body start tag where its content begins; the parser makes
        // the rest of the page around them.
        {"empty text", QString(), B + QStringLiteral("<body") + kAttrs + QStringLiteral(">")},
        {"fragment", QStringLiteral("<p>Café</p>"),
         B + QStringLiteral("<body") + kAttrs + QStringLiteral("><p>Café</p>")},
        {"whole page",
         QStringLiteral("<html><head><title>t</title></head>\n<body class=\"x\">\n<p>a</p></body></html>"),
         QStringLiteral("<html><head><title>t</title>") + B + QStringLiteral("</head>\n<body class=\"x\"") + kAttrs
             + QStringLiteral(">\n<p>a</p></body></html>")},
        {"capitals", QStringLiteral("<HTML><HEAD></HEAD><BODY BGCOLOR=red><P>x</BODY></HTML>"),
         QStringLiteral("<HTML><HEAD>") + B + QStringLiteral("</HEAD><BODY BGCOLOR=red") + kAttrs
             + QStringLiteral("><P>x</BODY></HTML>")},
        {"already editable", QStringLiteral("<head></head><body ContentEditable=false><p>x</p></body>"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body ContentEditable=false><p>x</p></body>")},
        {"the word only in a value", QStringLiteral("<head></head><body title=\"contenteditable\">x</body>"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body title=\"contenteditable\"") + kAttrs
             + QStringLiteral(">x</body>")},
        {"contenteditable elsewhere", QStringLiteral("<head></head><body><div contenteditable>x</div></body>"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body") + kAttrs
             + QStringLiteral("><div contenteditable>x</div></body>")},
        {"self-closing slash stays", QStringLiteral("<head></head><body />x"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body /") + kAttrs + QStringLiteral(">x")},
        {"own id kept", QStringLiteral("<head></head><body id=main>x"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body id=main") + kAttrs + QStringLiteral(">x")},
        {"only the first body tag", QStringLiteral("<head></head><body>a<body>b"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body") + kAttrs + QStringLiteral(">a<body>b")},
        // The text ends inside the tag, so the parser drops it: the body starts before it.
        {"unterminated body tag", QStringLiteral("<head></head><body"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body") + kAttrs + QStringLiteral("><body")},
    };
    // EXPECT lets the remaining rows run after a failure, and the name tells which row it was.
    for (const Case &c : cases)
        EXPECT_EQ(makeEditablePageText(c.in), c.out) << c.name;
}

// A plain search for "<body" or "</head>" would fail these rows. The rewrite has to pass over
// comments, script, style and title content and quoted values the way an HTML parser does, and
// compare whole tag names.
TEST(EditablePage, OnlyRealTagsCount)
{
    const QString &B = editablePageHeadBlock();
    struct Case {
        const char *name;
        QString in;
        QString out;
    };
    // In the script row both "<body>" and "</head>" stand inside string literals. The block
    // therefore lands after "</script>", before the second "</head>", and the attributes go to the
    // second "<body". In the last rows "header" and "body-part" merely begin with a tag name that
    // matters, so a comparison of the first letters would take them for it.
    const Case cases[] = {
        // "<body" in a comment, a script, a style, a title or an attribute value is not the body start tag.
        {"comment", QStringLiteral("<html><head><!-- <body> --></head><body><p>x</p></body></html>"),
         QStringLiteral("<html><head><!-- <body> -->") + B + QStringLiteral("</head><body") + kAttrs
             + QStringLiteral("><p>x</p></body></html>")},
        {"script",
         QStringLiteral("<html><head><script>var s = '<body>' + \"</head>\";</script></head><body>x</body></html>"),
         QStringLiteral("<html><head><script>var s = '<body>' + \"</head>\";</script>") + B
             + QStringLiteral("</head><body") + kAttrs + QStringLiteral(">x</body></html>")},
        {"style and title", QStringLiteral("<head><style>/*<body>*/</style><title><body></title></head><body>x"),
         QStringLiteral("<head><style>/*<body>*/</style><title><body></title>") + B + QStringLiteral("</head><body")
             + kAttrs + QStringLiteral(">x")},
        {"attribute value", QStringLiteral("<head><meta content=\"<body> </head>\"></head><body>x"),
         QStringLiteral("<head><meta content=\"<body> </head>\">") + B + QStringLiteral("</head><body") + kAttrs
             + QStringLiteral(">x")},
        // A custom element ends the head and starts the body; the later body tag only adds attributes.
        {"custom element", QStringLiteral("<head></head><body-part>a</body-part><body>x"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body") + kAttrs
             + QStringLiteral("><body-part>a</body-part><body>x")},
        // A ">" inside a quoted value does not end the tag.
        {"quoted >", QStringLiteral("<head></head><body onload=\"if (a > b) go()\" class=c>x"),
         QStringLiteral("<head>") + B + QStringLiteral("</head><body onload=\"if (a > b) go()\" class=c") + kAttrs
             + QStringLiteral(">x")},
        {"header is not head", QStringLiteral("<header>h</header><p>x</p>"),
         B + QStringLiteral("<body") + kAttrs + QStringLiteral("><header>h</header><p>x</p>")},
        // A comment ends at "--!>" as well as at "-->".
        {"comment ended by --!>", QStringLiteral("<html><head><!-- a --!></head><body>x</body></html>"),
         QStringLiteral("<html><head><!-- a --!>") + B + QStringLiteral("</head><body") + kAttrs
             + QStringLiteral(">x</body></html>")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(makeEditablePageText(c.in), c.out) << c.name;
}

// The block's place depends on how the head ends. It goes before "</head>" when nothing ended the
// head earlier, and right after "<head>" when an element or a missing end tag cuts it short.
// Without a head tag it goes just before the body's start, behind the doctype, the html tag or the
// head elements already there.
TEST(EditablePage, TheHeadBlockStaysInTheHeadAndTheBodyStartsWhereTheParserStartsIt)
{
    const QString &B = editablePageHeadBlock();
    // The complete start tag, for pages whose body begins with content and not with a body tag of
    // their own.
    const QString body = QStringLiteral("<body") + kAttrs + QStringLiteral(">");
    struct Case {
        const char *name;
        QString in;
        QString out;
    };
    // In the row with text between head and body, the line break after "</head>" does not start a
    // body but the "t" of "text" does, so the new tag goes between the two. The page's later
    // "<body>" stays as it is. In the last row no tag is added: a later body tag only supplies
    // attributes the body does not have yet, so an added contenteditable="true" would win over the
    // page's own false.
    const Case cases[] = {
        {"head end tag", QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><p>x</p></html>"),
         QStringLiteral("<!DOCTYPE html><html><head><title>T</title>") + B + QStringLiteral("</head>") + body
             + QStringLiteral("<p>x</p></html>")},
        {"head without end tag", QStringLiteral("<html><head><title>T</title><p>x</p></html>"),
         QStringLiteral("<html><head>") + B + QStringLiteral("<title>T</title>") + body
             + QStringLiteral("<p>x</p></html>")},
        {"html only", QStringLiteral("<html lang=en><p>x</p>"),
         QStringLiteral("<html lang=en>") + B + body + QStringLiteral("<p>x</p>")},
        {"body without head", QStringLiteral("<!DOCTYPE html>\n<body>x</body>"),
         QStringLiteral("<!DOCTYPE html>\n") + B + QStringLiteral("<body") + kAttrs + QStringLiteral(">x</body>")},
        {"optional tags left out", QStringLiteral("<!DOCTYPE html><title>T</title><meta charset=utf-8><p>one"),
         QStringLiteral("<!DOCTYPE html><title>T</title><meta charset=utf-8>") + B + body + QStringLiteral("<p>one")},
        // An element that cannot stand in a head ends it early: the block goes right after the head start
        // tag, so nothing of the program's follows the body's start.
        {"head ended by an element",
         QStringLiteral(
             "<html><head><title>t</title><div>d</div><style>s</style></head><body class=b><p>y</p></body></html>"),
         QStringLiteral("<html><head>") + B + QStringLiteral("<title>t</title>") + body
             + QStringLiteral("<div>d</div><style>s</style></head><body class=b><p>y</p></body></html>")},
        {"text between head and body", QStringLiteral("<head></head>\ntext<body>x</body>"),
         QStringLiteral("<head>") + B + QStringLiteral("</head>\n") + body + QStringLiteral("text<body>x</body>")},
        {"an editable body tag after the start", QStringLiteral("<head></head>text<body contenteditable=false>x"),
         QStringLiteral("<head>") + B + QStringLiteral("</head>text<body contenteditable=false>x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(makeEditablePageText(c.in), c.out) << c.name;
}

// Two line breaks go: the one right after "</body>" and the one right before "</html>". An HTML
// parser puts white space found after "</body>" into the body, where it would become part of the
// editable content.
TEST(EditablePage, WhiteSpaceAroundTheBodysEndIsLeftOutButNothingElse)
{
    const QString &B = editablePageHeadBlock();
    // The line break between the script and the comment, the two blanks inside the comment and the
    // text behind "</html>" must all come through unchanged. This catches a rewrite that collapses
    // white space generally.
    EXPECT_EQ(makeEditablePageText(QStringLiteral("<head></head><body>x</body>\n<script>var a = 1;</script>\n"
                                                  "<!-- c  d -->\n</html>\n trailing text\n")),
              QStringLiteral("<head>") + B + QStringLiteral("</head><body") + kAttrs
                  + QStringLiteral(">x</body><script>var a = 1;</script>\n<!-- c  d --></html>\n trailing text\n"));
}

TEST(InitialPage, IsOneCrLfPageWithTheEditableDivision)
{
    const QString page = initialVisualPageText();
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\r\n<html lang='en'>\r\n<head>\r\n")));
    // The page ends with the html end tag itself, with no line ending after it.
    EXPECT_TRUE(page.endsWith(QStringLiteral("</body>\r\n</html>")));
    // Equal counts mean that each LF has a CR before it, so a bare LF anywhere in the page fails
    // here.
    EXPECT_EQ(page.count(QLatin1Char('\n')), page.count(QStringLiteral("\r\n")));
    // Here a division carries the id and the contenteditable attribute, in single quotes, and not
    // the body tag as in the rewritten pages above.
    EXPECT_TRUE(page.contains(QStringLiteral("\r\n    <div class='editable' contenteditable='true' id='editor'>\r\n")));
    // The arrow is written as an escape, so this check does not depend on the encoding of the
    // test's source. It fails if the page's own arrow is decoded wrongly.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Sync\u2192HTML</strong>")));
    EXPECT_FALSE(page.contains(QLatin1Char('\t')));
}

} // namespace
