// The visual view's command scripts as text: escaping for JavaScript, the fixed scripts, the heading and
// font rows and colour texts.

#include "support/test_support.h"
#include "visual/visual_scripts.h"

#include <gtest/gtest.h>

namespace {

TEST(VisualScripts, EscapeForJavaScriptKeepsEveryCharacterReadable)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("plain <b>&amp;</b>"), QStringLiteral("plain <b>&amp;</b>")},
        // Line breaks stay, as escapes: the lines around them are not joined.
        {QStringLiteral("one\r\ntwo\nthree\rfour"), QStringLiteral("one\\r\\ntwo\\nthree\\rfour")},
        {QStringLiteral("a\tb"), QStringLiteral("a b")},
        {QStringLiteral("\\'"), QStringLiteral("\\\\\\'")},
        {QStringLiteral("\\\""), QStringLiteral("\\\\\\\"")},
        {QStringLiteral("\\n"), QStringLiteral("\\\\n")},
        {QStringLiteral("'Comic Sans MS', cursive"), QStringLiteral("\\'Comic Sans MS\\', cursive")},
        {QStringLiteral("\f\v\u2028é😀"), QStringLiteral("\f\v\u2028é😀")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeForJavaScript(c.in), c.out) << c.in.toStdString();
}

TEST(VisualScripts, FixedScriptsKeepTheirExactText)
{
    EXPECT_EQ(collapseSelectionScript().size(), 158);
    EXPECT_EQ(colorQueryScript().size(), 581);
    EXPECT_EQ(colorRemovalScript().size(), 1209);
    EXPECT_EQ(listQueryScript().size(), 674);
    EXPECT_EQ(backgroundClearScript().size(), 92);
    // The alignments are the page's own command, with the engine's justify command where the page has none.
    EXPECT_EQ(toggleAlignmentScript(QStringLiteral("Center")),
              QStringLiteral("if (window.__zovezurEdit) window.__zovezurEdit.align('center'); "
                             "else document.execCommand('justifyCenter', false, null);"));
    EXPECT_TRUE(toggleAlignmentScript(QStringLiteral("justify")).contains(QLatin1String("align('justify')")));
    EXPECT_TRUE(toggleAlignmentScript(QStringLiteral("justify")).contains(QLatin1String("execCommand('justifyFull'")));
    EXPECT_TRUE(toggleAlignmentScript(QStringLiteral("middle")).contains(QLatin1String("align('left')")));
    EXPECT_EQ(
        bodyStyleScript({{QStringLiteral("background-color"), QStringLiteral("#FF0000")},
                         {QStringLiteral("background"), QStringLiteral("url('a b.png') no-repeat")}}),
        QStringLiteral("document.body.style.setProperty('background-color', '#FF0000', 'important');"
                       "document.body.style.setProperty('background', 'url(\\'a b.png\\') no-repeat', 'important');"));
    for (const QString &s : {collapseSelectionScript(), colorQueryScript(), colorRemovalScript(), listQueryScript(),
                             toggleElementScript(QStringLiteral("span"), QStringLiteral("a\nb"), QString()),
                             toggleSingleNodeScript(QStringLiteral("hr"), QStringLiteral("insertHorizontalRule")),
                             toggleAlignmentScript(QStringLiteral("left"))})
        EXPECT_FALSE(s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) << s.toStdString();
}

TEST(VisualScripts, HeadingRows)
{
    // The page's own heading command, with the engine's formatBlock where the page has none.
    EXPECT_EQ(headingScript(1),
              QStringLiteral("if (window.__zovezurEdit) window.__zovezurEdit.heading('div');"
                             "else document.execCommand('formatBlock', false, 'div');"));
    EXPECT_TRUE(headingScript(2).contains(QLatin1String("heading('h1');")));
    EXPECT_TRUE(headingScript(2).contains(QLatin1String("execCommand('formatBlock', false, 'h1');")));
    EXPECT_TRUE(headingScript(7).contains(QLatin1String("heading('h6');")));
    EXPECT_TRUE(headingScript(0).isEmpty());
    EXPECT_TRUE(headingScript(8).isEmpty());
    EXPECT_TRUE(headingScript(-1).isEmpty());
}

TEST(VisualScripts, FontFamilyRowsGiveTheirStacks)
{
    struct Case {
        const char *row;
        const char *name;
        const char *stack;
    };
    const Case cases[] = {
        {"Arial (Sans-serif)", "Arial", "Arial, Helvetica, sans-serif"},
        {"Times New Roman (Serif)", "Times New Roman", "'Times New Roman', Times, serif"},
        {"Comic Sans MS (Casual)", "Comic Sans MS", "'Comic Sans MS', cursive"},
        {"Impact (Display)", "Impact", "Impact, Arial Black, sans-serif"},
        {"Palatino (Serif)", "Palatino", "Palatino, 'Palatino Linotype', serif"},
        {"  lucida console  ", "lucida console", "'Lucida Console', Monaco, monospace"},
        {"Garamond", "Garamond", "Garamond, sans-serif"},
        {"(Serif) Georgia", "(Serif) Georgia", "(Serif) Georgia, sans-serif"},
    };
    for (const Case &c : cases) {
        const QString name = fontFamilyName(QString::fromUtf8(c.row));
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.row;
        EXPECT_EQ(fontStackFor(name), QString::fromUtf8(c.stack)) << c.row;
    }
}

TEST(VisualScripts, ColorTextIsSevenCharacters)
{
    EXPECT_EQ(colorText(QColor(1, 2, 3)), QStringLiteral("#010203"));
    EXPECT_EQ(colorText(QColor(0, 0, 0)), QStringLiteral("#000000"));
    EXPECT_EQ(colorText(QColor(16, 255, 171, 40)), QStringLiteral("#10ffab"));
    EXPECT_EQ(colorText(QColor::fromHsv(0, 255, 255)), QStringLiteral("#ff0000"));
}

} // namespace
