// The visual view's command scripts: escaping for JavaScript, the page script each command calls with its
// arguments, the heading and font rows and colour texts.

#include "platform/page_scripts.h"
#include "support/test_support.h"
#include "visual/visual_scripts.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Backslashes, both kinds of quote, CR and LF gain a backslash, and a tab turns into a blank.
// Everything else passes as it is, including form feed, vertical tab and U+2028.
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

// The page script a command's script calls and the arguments it hands over, read back from the call's
// text; no name when the text calls none of them with data alone. A query is the function body that
// answers the call.
struct Call {
    // Empty when no page script matched. The expected rows all have a name, so such a result
    // cannot pass for one of them.
    QString name;
    // In call order. A trailing null counts: a call with an explicit null differs from one that
    // leaves the argument out.
    QJsonArray arguments;
    bool operator==(const Call &) const = default;
};

// Works backwards from the finished text: it takes off the return wrapper, finds the page script
// whose full source opens the call, and reads the rest as JSON. For a page script S, "return
// (S\n)("a", null);" gives the name of S and the arguments ["a", null].
Call callOf(QString script)
{
    // Both ends must be there before either is cut. The 7 is the length of "return " with its
    // blank.
    if (script.startsWith(QLatin1String("return ")) && script.endsWith(QLatin1Char(';')))
        script = script.mid(7).chopped(1);
    for (const QString &name : pageScriptNames()) {
        // The whole source of the page script has to match, not just its beginning. The line break
        // before the bracket is part of the call's form; it also keeps the bracket out of a line
        // comment that might end the script.
        const QString head = QLatin1Char('(') + pageScript(name) + QStringLiteral("\n)(");
        if (!script.startsWith(head) || !script.endsWith(QLatin1Char(')')))
            continue;
        // Dropping the call's closing bracket and adding square ones turns the argument list into
        // a JSON array. A call without arguments becomes "[]", which parses to an empty array and
        // not to a failure.
        const QString args = QLatin1Char('[') + script.mid(head.size()).chopped(1) + QLatin1Char(']');
        const QJsonDocument parsed = QJsonDocument::fromJson(args.toUtf8());
        // An argument that is not plain JSON, such as an expression or a single-quoted string,
        // makes the parse fail and gives the nameless Call. This is how the test notices text that
        // reached the script without proper quoting.
        return parsed.isArray() ? Call{name, parsed.array()} : Call{};
    }
    return {};
}

// GoogleTest finds this function through the namespace of Call, so the two must stay in the same
// one. Without it a failure would show the object's raw bytes.
void PrintTo(const Call &call, std::ostream *out)
{
    *out << call.name.toStdString() << QJsonDocument(call.arguments).toJson(QJsonDocument::Compact).toStdString();
}

TEST(VisualScripts, CommandsCallTheirPageScriptsWithTheirArguments)
{
    // A default QJsonValue is JSON null. It stands where a command passes null explicitly:
    // clearing the font size sends two of them to reach the fourth argument, while setting a size
    // sends two arguments and no null.
    const QJsonValue none;
    // The expected arguments are the values after JSON decoding, so quotes and line breaks appear
    // here unescaped. The alignment rows also fix the fallback: "Center" is lowered to "center",
    // "justify" maps to justifyFull, and the unknown "middle" becomes left.
    const struct {
        QString script;
        Call call;
    } cases[] = {
        // The alignments are the page's own command, with the engine's justify command where the page has none.
        {toggleAlignmentScript(QStringLiteral("Center")),
         {QStringLiteral("edit-command"),
          {QStringLiteral("align"), QJsonArray{QStringLiteral("center")}, QStringLiteral("justifyCenter"), none}}},
        {toggleAlignmentScript(QStringLiteral("justify")),
         {QStringLiteral("edit-command"),
          {QStringLiteral("align"), QJsonArray{QStringLiteral("justify")}, QStringLiteral("justifyFull"), none}}},
        {toggleAlignmentScript(QStringLiteral("middle")),
         {QStringLiteral("edit-command"),
          {QStringLiteral("align"), QJsonArray{QStringLiteral("left")}, QStringLiteral("justifyLeft"), none}}},
        {listCommandScript(QStringLiteral("insertOrderedList")),
         {QStringLiteral("edit-command"),
          {QStringLiteral("list"), QJsonArray{QStringLiteral("insertOrderedList")}, QStringLiteral("insertOrderedList"),
           none}}},
        // Text reaches the page with its line breaks and quotes, each tab a blank.
        {toggleElementScript(QStringLiteral("span"), QStringLiteral("it's \"a\"\tb\r\nc\\"),
                             {{QStringLiteral("padding"), QStringLiteral("2px 4px")}}),
         {QStringLiteral("toggle-element"),
          {QStringLiteral("span"), QStringLiteral("it's \"a\" b\r\nc\\"),
           QJsonArray{QJsonArray{QStringLiteral("padding"), QStringLiteral("2px 4px")}}}}},
        {toggleSingleNodeScript(QStringLiteral("hr"), QStringLiteral("insertHorizontalRule"), QStringLiteral("rule")),
         {QStringLiteral("toggle-single-node"),
          {QStringLiteral("hr"), QStringLiteral("insertHorizontalRule"), QStringLiteral("rule")}}},
        {toggleSingleNodeScript(QStringLiteral("br"), QStringLiteral("insertLineBreak")),
         {QStringLiteral("toggle-single-node"), {QStringLiteral("br"), QStringLiteral("insertLineBreak"), none}}},
        {bodyStyleScript({{QStringLiteral("background-color"), QStringLiteral("#FF0000")},
                          {QStringLiteral("background"), QStringLiteral("url('a\tb.png') no-repeat")}}),
         {QStringLiteral("body-style"),
          {QJsonArray{QJsonArray{QStringLiteral("background-color"), QStringLiteral("#FF0000")},
                      QJsonArray{QStringLiteral("background"), QStringLiteral("url('a b.png') no-repeat")}}}}},
        {textColorScript(QStringLiteral("#10ffab")),
         {QStringLiteral("engine-command"), {QStringLiteral("foreColor"), QStringLiteral("#10ffab")}}},
        {fontFamilyScript(QStringLiteral("'Comic Sans MS', cursive")),
         {QStringLiteral("span-style"),
          {QStringLiteral("font-family"), QStringLiteral("'Comic Sans MS', cursive"), QStringLiteral("fontName")}}},
        {fontSizeWrapScript(QStringLiteral("18px")),
         {QStringLiteral("span-style"), {QStringLiteral("font-size"), QStringLiteral("18px")}}},
        {editCallScript(QStringLiteral("bodyStyleChanged"), {}, false),
         {QStringLiteral("edit-call"), {QStringLiteral("bodyStyleChanged"), QJsonArray(), false}}},
        {collapseSelectionScript(), {QStringLiteral("collapse-selection"), {}}},
        {resetDirtyFlagScript(), {QStringLiteral("reset-dirty-flag"), {}}},
        {colorQueryScript(), {QStringLiteral("color-query"), {}}},
        {colorRemovalScript(), {QStringLiteral("color-removal"), {}}},
        {listQueryScript(), {QStringLiteral("list-query"), {}}},
        {fontSizeClearScript(),
         {QStringLiteral("span-style"), {QStringLiteral("font-size"), none, none, QStringLiteral("common")}}},
        {fontFamilyClearScript(), {QStringLiteral("span-style"), {QStringLiteral("font-family"), none}}},
    };
    // The script text begins with the page script's source, so only its last 200 characters are
    // printed, where the arguments stand.
    for (const auto &c : cases)
        EXPECT_EQ(callOf(c.script), c.call) << c.script.right(200).toStdString();
}

// Rows count from 1: row 1 is the plain division and row n from 2 to 7 is heading n - 1, so row 7
// gives h6. Any row outside 1 to 7 tried here gives an empty script.
TEST(VisualScripts, HeadingRows)
{
    // The page's own heading command, with the engine's formatBlock where the page has none.
    const auto heading = [](const char *tag) {
        const QString block = QString::fromLatin1(tag);
        // The tag is passed twice, once in the array for the page's own command and once as the
        // value for formatBlock.
        return Call{QStringLiteral("edit-command"),
                    {QStringLiteral("heading"), QJsonArray{block}, QStringLiteral("formatBlock"), block}};
    };
    EXPECT_EQ(callOf(headingScript(1)), heading("div"));
    EXPECT_EQ(callOf(headingScript(2)), heading("h1"));
    EXPECT_EQ(callOf(headingScript(7)), heading("h6"));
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
    // Only a bracketed part at the end is cut off, so "(Serif) Georgia" stays whole and then
    // misses the Georgia entry. The lookup ignores capitals: "lucida console" still finds its
    // stack. A name without an entry is returned with ", sans-serif" behind it.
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
        // The lookup takes the name already cut from the row, so a mistake in the first step
        // usually shows up in both checks.
        EXPECT_EQ(fontStackFor(name), QString::fromUtf8(c.stack)) << c.row;
    }
}

TEST(VisualScripts, ColorTextIsSevenCharacters)
{
    EXPECT_EQ(colorText(QColor(1, 2, 3)), QStringLiteral("#010203"));
    EXPECT_EQ(colorText(QColor(0, 0, 0)), QStringLiteral("#000000"));
    // The alpha of 40 is dropped; with it the text would be nine characters long. The rest is two
    // lower-case hex digits per channel: 16 is 10, 255 is ff and 171 is ab.
    EXPECT_EQ(colorText(QColor(16, 255, 171, 40)), QStringLiteral("#10ffab"));
    // A colour given as hue, saturation and value must come out as its RGB equivalent, here pure
    // red.
    EXPECT_EQ(colorText(QColor::fromHsv(0, 255, 255)), QStringLiteral("#ff0000"));
}

} // namespace
