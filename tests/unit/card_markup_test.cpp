// The card builder's markup: the smallest card and every optional line, the defaults of blank inputs, the
// type colours and button styles, escaping, and CR LF line ends.

#include "dialogs/card/card_markup.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Pins the exact HTML that BuildCardHTML returns for a given set of inputs, along with the two
// style lookups it draws on, GetCardTypeTextColor and GetButtonStyle. Two tests compare a whole
// card with an expected list of lines joined by this helper. The others search the markup for
// fragments, so they keep passing when unrelated parts of the card change. Nothing is shared
// between the tests: each builds its own cards from literals and needs no window or file.
QString crlfLines(const QStringList &lines)
{
    QString text;
    // The last line gets its CR LF too, and an empty entry becomes a bare CR LF. That is how the
    // leading QString() in the expected lists stands for the line break a card starts with.
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

// Inputs left out of the initialiser keep their defaults: the card takes the 400px width and the
// basic colours, and has no image, subtitle or button line. With neither a subtitle nor a button,
// the heading keeps its 15px bottom margin and the paragraph has none.
TEST(CardMarkup, BuildsTheSmallestCard)
{
    // Designated initialisers must follow the order in which the fields are declared, here and in
    // the fuller calls below, or the call does not compile.
    const QString html = BuildCardHTML({.title = QStringLiteral("abc"), .content = QStringLiteral("def")});
    // The length counts the CR LF pairs, and the check does not stop the test, so a mismatch still
    // goes on to show the full text difference below.
    EXPECT_EQ(html.size(), 449);
    EXPECT_EQ(html,
              crlfLines({
                  QString(),
                  QStringLiteral("<!-- CARD START -->"),
                  QStringLiteral("<div style=\"border: 1px solid #ddd; border-radius: 8px; box-shadow: 0 2px 4px "
                                 "rgba(0,0,0,0.1); background: white; margin: 20px 0; max-width: 400px; padding: 0; "
                                 "overflow: hidden;\">"),
                  QStringLiteral("    <div style=\"padding: 20px;\">"),
                  QStringLiteral("        <h3 style=\"margin: 0 0 15px 0; font-size: 1.25rem; font-weight: bold; "
                                 "color: #333;\">abc</h3>"),
                  QStringLiteral("        <p style=\"margin: 0; line-height: 1.5; color: #333;\">def</p>"),
                  QStringLiteral("    </div>"),
                  QStringLiteral("</div>"),
                  QStringLiteral("<!-- CARD END -->"),
              }));
}

// Optional parts also change their neighbours: a subtitle cuts the heading's bottom margin from
// 15px to 5px, and a button gives the paragraph a 15px one. The card type colours the border,
// background and all three texts, while the button keeps the blue of its own style 0 inside the
// red card. The spaces around "Plans" are trimmed.
TEST(CardMarkup, BuildsTheCardWithEveryOptionalLine)
{
    const QString html = BuildCardHTML({.title = QStringLiteral("  Plans "),
                                        .subtitle = QStringLiteral("Monthly"),
                                        .content = QStringLiteral("Pick one"),
                                        .imageUrl = QStringLiteral("card.png"),
                                        .width = QStringLiteral("50%"),
                                        .buttonText = QStringLiteral("Buy"),
                                        .buttonUrl = QStringLiteral("/buy"),
                                        .cardType = 2,
                                        .buttonStyle = 0});
    EXPECT_EQ(html.size(), 963);
    EXPECT_EQ(html,
              crlfLines({
                  QString(),
                  QStringLiteral("<!-- CARD START -->"),
                  QStringLiteral("<div style=\"border: 1px solid #e53e3e; border-radius: 8px; box-shadow: 0 2px 4px "
                                 "rgba(0,0,0,0.1); background: #fed7d7; margin: 20px 0; max-width: 50%; padding: 0; "
                                 "overflow: hidden;\">"),
                  QStringLiteral("    <img src=\"card.png\" style=\"width: 100%; height: auto; display: block;\" "
                                 "alt=\"Card image\" />"),
                  QStringLiteral("    <div style=\"padding: 20px;\">"),
                  QStringLiteral("        <h3 style=\"margin: 0 0 5px 0; font-size: 1.25rem; font-weight: bold; "
                                 "color: #c53030;\">Plans</h3>"),
                  QStringLiteral("        <h6 style=\"margin: 0 0 15px 0; font-size: 1rem; opacity: 0.8; "
                                 "color: #c53030;\">Monthly</h6>"),
                  QStringLiteral("        <p style=\"margin: 0 0 15px 0; line-height: 1.5; color: #c53030;\">Pick "
                                 "one</p>"),
                  QStringLiteral("        <div style=\"margin-top: 15px;\">"),
                  QStringLiteral("            <a href=\"/buy\" style=\"display: inline-block; padding: 8px 16px; "
                                 "border-radius: 4px; text-decoration: none; font-weight: 500; transition: all 0.2s "
                                 "ease; background: #3182ce; color: white; border: 1px solid #3182ce;\">Buy</a>"),
                  QStringLiteral("        </div>"),
                  QStringLiteral("    </div>"),
                  QStringLiteral("</div>"),
                  QStringLiteral("<!-- CARD END -->"),
              }));
}

// An input of nothing but white space counts as not given: title, content and width fall back to
// their defaults, and subtitle, image and button add no line.
TEST(CardMarkup, BlankInputsGiveTheDefaultCard)
{
    const QString defaults = BuildCardHTML({.width = QStringLiteral("400px")});
    // The size follows from the smallest card's 449: "Card Title" is 7 characters longer than
    // "abc" and "Card content goes here." is 20 longer than "def", so 449 + 27 = 476.
    EXPECT_EQ(defaults.size(), 476) << "the card the dialog shows as it opens";
    EXPECT_TRUE(defaults.contains(QStringLiteral(">Card Title</h3>")));
    EXPECT_TRUE(defaults.contains(QStringLiteral(">Card content goes here.</p>")));
    // Tabs and line breaks are mixed in so that trimming spaces alone would not pass. Equality
    // with the card given 400px also proves that a blank width becomes 400px.
    const QString blank = BuildCardHTML({.title = QStringLiteral(" \t"),
                                         .subtitle = QStringLiteral("   "),
                                         .content = QStringLiteral("\n \n"),
                                         .imageUrl = QStringLiteral(" "),
                                         .width = QStringLiteral("  "),
                                         .buttonText = QStringLiteral(" "),
                                         .buttonUrl = QStringLiteral(" ")});
    EXPECT_EQ(blank, defaults);
}

// The link needs both a text and an address, but the paragraph's margin follows the text alone:
// "Go" without an address gives no link and still the 15px margin, while an address without a text
// leaves the margin at 0.
TEST(CardMarkup, ButtonLineAndParagraphMargin)
{
    const struct {
        const char *buttonText, *buttonUrl;
        bool button;
        const char *paragraphStyle;
    } cases[] = {
        {"Go", "https://zovezur.example/", true, "<p style=\"margin: 0 0 15px 0; line-height: 1.5; "},
        {"Go", "", false, "<p style=\"margin: 0 0 15px 0; line-height: 1.5; "},
        {"", "https://zovezur.example/", false, "<p style=\"margin: 0; line-height: 1.5; "},
        {"  ", "  ", false, "<p style=\"margin: 0; line-height: 1.5; "},
    };
    for (const auto &c : cases) {
        const QString html =
            BuildCardHTML({.buttonText = QString::fromUtf8(c.buttonText), .buttonUrl = QString::fromUtf8(c.buttonUrl)});
        EXPECT_EQ(html.contains(QStringLiteral("<a href=")), c.button) << c.buttonText << "|" << c.buttonUrl;
        // The wrapping div comes and goes with the link, so a card without a button holds no empty
        // wrapper.
        EXPECT_EQ(html.contains(QStringLiteral("margin-top: 15px;")), c.button);
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.paragraphStyle))) << c.buttonText << "|" << c.buttonUrl;
    }
}

// Types 0 to 3 have colours of their own. The values just outside that range, -1 and 4, and one
// further off, 9, must give the same colours as type 0.
TEST(CardMarkup, CardTypeColoursFallBackToBasic)
{
    const struct {
        qint64 type;
        const char *text, *border, *background;
    } cases[] = {
        {0, "color: #333;", "#ddd", "white"},         {1, "color: #2c5aa0;", "#3182ce", "#ebf8ff"},
        {2, "color: #c53030;", "#e53e3e", "#fed7d7"}, {3, "color: #2f855a;", "#38a169", "#f0fff4"},
        {-1, "color: #333;", "#ddd", "white"},        {4, "color: #333;", "#ddd", "white"},
        {9, "color: #333;", "#ddd", "white"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetCardTypeTextColor(c.type), QString::fromUtf8(c.text)) << c.type;
        // The subtitle is there to bring in the h6 line, which the count of three below relies on.
        const QString html = BuildCardHTML({.subtitle = QStringLiteral("s"), .cardType = c.type});
        // One match each for the h3, h6 and p, whose style attributes end with the text colour.
        // Including the closing quote and bracket in the search keeps a colour elsewhere in a
        // style from being counted.
        EXPECT_EQ(html.count(QString::fromUtf8(c.text) + QStringLiteral("\">")), 3) << c.type;
        EXPECT_TRUE(
            html.contains(QStringLiteral("border: 1px solid ") + QString::fromUtf8(c.border) + QStringLiteral("; ")))
            << c.type;
        EXPECT_TRUE(
            html.contains(QStringLiteral("background: ") + QString::fromUtf8(c.background) + QStringLiteral(";")))
            << c.type;
    }
}

TEST(CardMarkup, ButtonStylesShareTheBaseAndFallBackToPrimary)
{
    const QString base = QStringLiteral("display: inline-block; padding: 8px 16px; border-radius: 4px; "
                                        "text-decoration: none; font-weight: 500; transition: all 0.2s ease;");
    // Stops the test if the base text was mistyped, since every expected style below is built on
    // it.
    ASSERT_EQ(base.size(), 129);
    const struct {
        qint64 style;
        const char *tail;
    } cases[] = {
        {0, " background: #3182ce; color: white; border: 1px solid #3182ce;"},
        {1, " background: #718096; color: white; border: 1px solid #718096;"},
        {2, " background: #38a169; color: white; border: 1px solid #38a169;"},
        {3, " background: #e53e3e; color: white; border: 1px solid #e53e3e;"},
        {4, " background: transparent; color: #3182ce; border: 1px solid #3182ce;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetButtonStyle(c.style), base + QString::fromUtf8(c.tail)) << c.style;
    // The outline style's tail has 68 characters, so 129 + 68 = 197. The primary tail has 62,
    // which gives the 191 checked in the loop below.
    EXPECT_EQ(GetButtonStyle(4).size(), 197);
    for (qint64 other : {qint64(-1), qint64(5), qint64(9)}) {
        EXPECT_EQ(GetButtonStyle(other), GetButtonStyle(0)) << other;
        EXPECT_EQ(GetButtonStyle(other).size(), 191);
    }
    // The looked-up style must reach the link's style attribute unchanged, which ties the lookup
    // tested above to the card itself.
    const QString html =
        BuildCardHTML({.buttonText = QStringLiteral("Go"), .buttonUrl = QStringLiteral("/go"), .buttonStyle = 3});
    EXPECT_TRUE(
        html.contains(QStringLiteral("<a href=\"/go\" style=\"") + GetButtonStyle(3) + QStringLiteral("\">Go</a>")));
}

// Title, content and button text go in as markup, so tags and entities typed there stay as they
// are. The image address, link address and width land inside double-quoted attributes, where a
// quote becomes &quot; and, as the link shows, an ampersand becomes &amp;.
TEST(CardMarkup, EscapesAttributeValuesAndKeepsTextsAsTyped)
{
    const QString html = BuildCardHTML({.title = QStringLiteral("<b>Tom & Jerry</b>"),
                                        .content = QStringLiteral("&copy; 2025 <i>us</i>"),
                                        .imageUrl = QStringLiteral("a\"b.png"),
                                        .width = QStringLiteral("300\" onclick=\"x"),
                                        .buttonText = QStringLiteral("<span>Go</span>"),
                                        .buttonUrl = QStringLiteral("/go?a=1&b=\"2\"")});
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"a&quot;b.png\" ")));
    // With its quotes escaped, the typed onclick stays part of the style value instead of becoming
    // an attribute of the div.
    EXPECT_TRUE(html.contains(QStringLiteral("max-width: 300&quot; onclick=&quot;x; padding")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"/go?a=1&amp;b=&quot;2&quot;\" style=")));
    EXPECT_TRUE(html.contains(QStringLiteral("\"><b>Tom & Jerry</b></h3>")));
    EXPECT_TRUE(html.contains(QStringLiteral("\">&copy; 2025 <i>us</i></p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("\"><span>Go</span></a>")));
    // Widths are free text: with or without a unit, they reach the style as typed.
    for (const char *width : {"300", "50%", "; color: red"})
        EXPECT_TRUE(
            BuildCardHTML({.width = QString::fromUtf8(width)})
                .contains(QStringLiteral("max-width: ") + QString::fromUtf8(width) + QStringLiteral("; padding")))
            << width;
}

TEST(CardMarkup, ContentLinesEndInCrLfAndOtherTextSurvives)
{
    const QString html = BuildCardHTML({.content = QStringLiteral("  one\ntwo\r\nthree\rfour  ")});
    // LF, CR LF and a lone CR each become one CR LF, so the existing pair is not doubled. The
    // spaces at both ends of the content are trimmed.
    EXPECT_TRUE(html.contains(QStringLiteral("\">one\r\ntwo\r\nthree\r\nfour</p>\r\n")));
    // Finds a line feed that follows anything but a carriage return. A line feed as the very first
    // character would slip past the pattern; the startsWith check below covers that case.
    EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(html.startsWith(QStringLiteral("\r\n<!-- CARD START -->\r\n")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</div>\r\n<!-- CARD END -->\r\n")));

    // The emoji takes two UTF-16 units in a QString, so this also shows that surrogate pairs are
    // not split or replaced.
    const QString unicode = QStringLiteral("é€😀");
    EXPECT_TRUE(BuildCardHTML({.title = unicode, .content = unicode}).contains(QStringLiteral("\">é€😀</h3>")));
    const QString big(100000, QLatin1Char('x'));
    const QString large = BuildCardHTML({.content = big});
    // Only the content differs between the two cards, so the sizes must differ by exactly 100000 -
    // 1 = 99999. Any cut or inserted break in the long text would change that.
    EXPECT_EQ(large.size(), BuildCardHTML({.content = QStringLiteral("x")}).size() + big.size() - 1);
}

} // namespace
