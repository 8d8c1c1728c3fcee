// Character data read as the parser reads it: character references and line ends.

#include "markup/html_tokens.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using markup::decodeHtmlText;

namespace {

TEST(HtmlText, CharacterReferencesAreReadAsTheParserReadsThem)
{
    const std::tuple<const char *, bool, const char *> cases[] = {
        {"a &amp; b &lt;&gt; &quot;", false, "a & b <> \""},
        {"&copy &copy; &notit; &noti", false, "© © ¬it; ¬i"},
        {"&#65;&#x42;&#X43 &#128; &#0; &#xD800; &#x110000;", false, "ABC € \uFFFD \uFFFD \uFFFD"},
        {"&unknown; & &#; &#x;", false, "&unknown; & &#; &#x;"},
        {"&NotEqualTilde; &fjlig;", false, "\u2242\u0338 fj"},
        {"a\r\nb\rc", false, "a\nb\nc"},
        // In an attribute value a reference without ";" stays as written before "=" or a letter.
        {"?a=1&copy=2&copy;&copy", true, "?a=1&copy=2©©"},
    };
    for (const auto &[raw, attribute, decoded] : cases)
        EXPECT_EQ(decodeHtmlText(QString::fromUtf8(raw), attribute), QString::fromUtf8(decoded)) << raw;

    // Each character knows where it begins in the raw text.
    std::vector<qsizetype> starts;
    EXPECT_EQ(decodeHtmlText(QStringLiteral("a&amp;\r\nb"), false, &starts), QStringLiteral("a&\nb"));
    EXPECT_EQ(starts, (std::vector<qsizetype>{0, 1, 6, 8, 9}));
}

} // namespace
