// Markup read as the parser reads it: character references and line ends, where comments end, and what
// the raw-text elements do to what follows them.

#include "markup/html_entities.h"
#include "markup/html_tokens.h"
#include "markup/tag_scan.h"
#include "source/format/html_scan.h"

#include <QStringList>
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

// What follows a start tag: the raw-text and text-only elements in any case of their letters, and no other
// name, however close; inside svg and math the same names are ordinary elements. Each token is written as
// its kind and, for text, its kind of text and its characters.
TEST(HtmlTokens, OnlyTheRawTextElementsChangeWhatFollowsTheirStartTag)
{
    using markup::HtmlToken;
    const auto describe = [](const QString &text) {
        QStringList out;
        for (const HtmlToken &t : markup::tokenizeHtml(text)) {
            switch (t.kind) {
            case HtmlToken::Kind::StartTag: out << QStringLiteral("<") + markup::tagName(text, t); break;
            case HtmlToken::Kind::EndTag: out << QStringLiteral("/") + markup::tagName(text, t); break;
            case HtmlToken::Kind::Text: {
                const char *kind[] = {"data", "rcdata", "raw", "cdata"};
                out << QLatin1String(kind[int(t.textKind)]) + QLatin1Char(':') + text.sliced(t.start, t.end - t.start);
                break;
            }
            default: out << QStringLiteral("other");
            }
        }
        return out.join(QLatin1Char(' '));
    };
    const QList<std::pair<QString, QString>> cases{
        {"<SCRIPT>a<b>c</script>d", "<script raw:a<b>c /script data:d"},
        {"<Style>a<b>c</STYLE>d", "<style raw:a<b>c /style data:d"},
        {"<xMp>a<b>c</xmp>d", "<xmp raw:a<b>c /xmp data:d"},
        {"<IFrame>a<b>c</iframe>d", "<iframe raw:a<b>c /iframe data:d"},
        {"<noEmbed>a<b>c</noembed>d", "<noembed raw:a<b>c /noembed data:d"},
        {"<NOFRAMES>a<b>c</noframes>d", "<noframes raw:a<b>c /noframes data:d"},
        {"<TiTlE>a<b>c</title>d", "<title rcdata:a<b>c /title data:d"},
        {"<textAREA>a<b>c</textarea>d", "<textarea rcdata:a<b>c /textarea data:d"},
        {"<PlainText>a<b>c</plaintext>d", "<plaintext raw:a<b>c</plaintext>d"},
        // Names of the same length or first letter, and names that begin or end like them.
        {"<scripts>a<b>c", "<scripts data:a <b data:c"},
        {"<scrip>a<b>c", "<scrip data:a <b data:c"},
        {"<stylé>a<b>c", "<stylé data:a <b data:c"},
        {"<xm>a<b>c", "<xm data:a <b data:c"},
        {"<iframes>a<b>c", "<iframes data:a <b data:c"},
        {"<titles>a<b>c", "<titles data:a <b data:c"},
        {"<plaintexts>a<b>c", "<plaintexts data:a <b data:c"},
        {"<tt>a<b>c", "<tt data:a <b data:c"},
        {"<p>a<b>c", "<p data:a <b data:c"},
        // Foreign content: its own style and title are elements like any other, until it ends.
        {"<SVG><style>a<b>c</style></svg><style>a<b>c</style>",
         "<svg <style data:a <b data:c /style /svg <style raw:a<b>c /style"},
        {"<Math><title>a<b>c</title></math>", "<math <title data:a <b data:c /title /math"},
        {"<svg><foreignObject><TITLE>a<b>c</title>", "<svg <foreignobject <title rcdata:a<b>c /title"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(describe(text), expected) << text.toStdString();
}

// Where a comment ends, by the one rule the tokenizer, the tag reader and the formatters' scanner share:
// "-->" or "--!>", "<!-->" and "<!--->" at once, the end of the text when it never closes. Each text has a
// "<b>" after the comment unless the comment takes it in or closes at the text's end; every reader goes on
// after the same place, and the scanner tells a comment that closes from one that runs out.
TEST(HtmlTokens, CommentsEndWhereTheParserEndsThem)
{
    const struct {
        const char *text;
        qsizetype dataEnd, end;
        bool closed;
    } cases[] = {
        {"<!-- a --><b>", 7, 10, true},
        {"<!-- a --!><b>", 7, 11, true},
        {"<!--><b>", 4, 5, true},
        {"<!---><b>", 4, 6, true},
        {"<!----><b>", 4, 7, true},
        {"<!-- a -- b --><b>", 12, 15, true},
        {"<!-- a --!b --><b>", 12, 15, true},
        {"<!-- a -><b> --><b>", 13, 16, true},
        {"<!-- a -->", 7, 10, true},
        {"<!-->", 4, 5, true},
        {"<!-- a <b>", 10, 10, false},
        {"<!-- a --", 9, 9, false},
        {"<!-- a --!", 10, 10, false},
        {"<!-- a -", 8, 8, false},
        {"<!--", 4, 4, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const markup::CommentEnd found = markup::commentEnd(text, 0);
        EXPECT_EQ(found.dataEnd, c.dataEnd) << c.text;
        EXPECT_EQ(found.end, c.end) << c.text;

        const std::vector<markup::HtmlToken> tokens = markup::tokenizeHtml(text);
        ASSERT_FALSE(tokens.empty()) << c.text;
        EXPECT_EQ(tokens[0].kind, markup::HtmlToken::Kind::Comment) << c.text;
        EXPECT_EQ(tokens[0].nameEnd, c.dataEnd) << c.text;
        EXPECT_EQ(tokens[0].end, c.end) << c.text;

        markup::TagReader reader(text);
        const std::optional<markup::MarkupTag> next = reader.next();
        EXPECT_EQ(next ? next->open : text.size(), c.end) << c.text;

        HtmlScanner scanner(text);
        HtmlScanToken token;
        ASSERT_TRUE(scanner.next(token)) << c.text;
        EXPECT_EQ(token.type, HtmlScanTokenType::Comment) << c.text;
        EXPECT_EQ(token.end, c.end) << c.text;
        EXPECT_EQ(token.complete, c.closed) << c.text;
    }
}

} // namespace
