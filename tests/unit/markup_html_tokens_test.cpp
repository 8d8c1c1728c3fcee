// Character data read as the parser reads it: character references and line ends.

#include "markup/html_entities.h"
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

// Names are looked up by exactly the characters given: the first and last of the table, a name and the
// longer names it begins, and names one character short or long of a real one.
TEST(HtmlText, ReferenceNamesAreFoundByExactlyTheirCharacters)
{
    const std::tuple<const char *, std::size_t, char32_t> cases[] = {
        {"AElig", 5, 0xC6},    {"AElig;", 6, 0xC6},     {"zwnj;", 5, 0x200C}, {"not", 3, 0xAC}, {"not;", 4, 0xAC},
        {"notin;", 6, 0x2209}, {"notinva;", 8, 0x2209}, {"amp;xyz", 4, 0x26}, {"AEli", 4, 0},   {"zwnj", 4, 0},
        {"zwnj;;", 6, 0},      {"notx;", 5, 0},         {"zzzz;", 5, 0},      {"AAAA", 4, 0},   {"amp;", 0, 0},
    };
    for (const auto &[name, length, first] : cases) {
        const markup::HtmlEntity *e = markup::findHtmlEntity(name, length);
        EXPECT_EQ(e ? e->first : char32_t(0), first) << name << " " << length;
    }
}

} // namespace
