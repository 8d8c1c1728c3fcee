// The tag scans of the source commands: elements around a selection paired by nesting against a browser's
// reading of random markup, where a tag of a name begins, and the letter-case-blind searches against Qt's.

#include "markup/tag_scan.h"

#include "support/test_support.h"

#include <QList>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using markup::enclosingElement;
using markup::firstElementWithin;
using markup::indexOfIgnoringCase;
using markup::lastIndexOfIgnoringCase;
using markup::matchingEndTag;
using markup::tagEnd;

namespace {

// Balanced random markup: paragraphs nested in divisions and spans, with look-alike names (pre, param,
// picture), attributes, capitals, non-ASCII text and line breaks; and places where "<p>", "</p>" and ">"
// are no markup: comments, scripts, styles, text areas and quoted attribute values.
void randomMarkup(QRandomGenerator &rng, QString &out, int depth)
{
    // Each piece is complete in itself, so joining pieces in whatever order never leaves a
    // paragraph open. The text area holds one "</p>" too many: a scan that counted tags inside it
    // would close an outer paragraph early. The emoji takes two UTF-16 units, which is why the
    // test below has to skip some positions.
    static const QStringList words = {QStringLiteral("ab"),
                                      QStringLiteral("é€"),
                                      QStringLiteral("😀"),
                                      QStringLiteral("\r\n"),
                                      QStringLiteral(" x "),
                                      QStringLiteral("<br>"),
                                      QStringLiteral("<pre>y</pre>"),
                                      QStringLiteral("<param name=a>"),
                                      QStringLiteral("<picture></picture>"),
                                      QStringLiteral("</>"),
                                      QStringLiteral("a < b"),
                                      QStringLiteral("<!-- <p> -- </p> -->"),
                                      QStringLiteral("<!--</p>-->"),
                                      QStringLiteral("<!DOCTYPE html>"),
                                      QStringLiteral("<script>var s = \"<p>\"; if (a</p) x = '</p>';</script>"),
                                      QStringLiteral("<SCRIPT type=\"x\">document.write('<p>')</Script >"),
                                      QStringLiteral("<style>p::after { content: \"</p>\" }</style>"),
                                      QStringLiteral("<textarea><p></p></p></textarea>"),
                                      QStringLiteral("<span title=\"a>b <p>\">t</span>"),
                                      QStringLiteral("<img alt='</p>' src=x>"),
                                      QStringLiteral("<i data-x = \"</p>\">i</i>")};
    // Five of the seven forms open a paragraph; the division and the span only add depth that
    // pairing must see through. The forms with ">" or "</p><p>" inside a quoted value catch a scan
    // that ends a tag at the first ">".
    static const QStringList opens = {QStringLiteral("<p>"),
                                      QStringLiteral("<P class=\"c\">"),
                                      QStringLiteral("<p\n>"),
                                      QStringLiteral("<p title=\"a>b\">"),
                                      QStringLiteral("<p data-x='</p><p>'>"),
                                      QStringLiteral("<div>"),
                                      QStringLiteral("<span>")};
    const int parts = int(rng.bounded(1, 5));
    for (int n = 0; n < parts; ++n) {
        // Opens happen at depths 0 to 3, so at most four elements nest, and a call at depth 4
        // writes words only. That bounds the recursion.
        if (depth < 4 && rng.bounded(3) == 0) {
            const QString open = opens[int(rng.bounded(opens.size()))];
            out += open;
            randomMarkup(rng, out, depth + 1);
            // The p forms carry attributes or a line break, so their name is set outright. For the
            // others the name is what stands between "<" and ">": "<div>" has its ">" at 4, and
            // mid(1, 3) gives "div".
            const QString name =
                open.mid(1, 1).toLower() == u'p' ? QStringLiteral("p") : open.mid(1, open.indexOf(u'>') - 1);
            // Half of the end tags are written in capitals, so pairing has to ignore letter case
            // as well.
            out += rng.bounded(2) ? QStringLiteral("</") + name + u'>' : QStringLiteral("</") + name.toUpper() + u'>';
        } else {
            out += words[int(rng.bounded(words.size()))];
        }
    }
}

// Offsets in UTF-16 units: the "<" of the start tag, the ">" that ends it, and the "<" of the end
// tag.
struct Pair {
    qsizetype open;
    qsizetype gt;
    qsizetype close;
};

bool startsWithAt(QStringView text, qsizetype i, QStringView s)
{
    // mid() cuts at the end of the text, so a remainder shorter than s compares unequal and
    // callers need no length check of their own.
    return text.mid(i, s.size()).compare(s, Qt::CaseInsensitive) == 0;
}

// Every p element of a balanced text, paired with a stack in one pass over its characters that reads the
// markup as a browser does, for the forms randomMarkup writes.
QList<Pair> paragraphPairs(QStringView text)
{
    // Pairs are added as their end tags are met, so inner ones come before outer ones:
    // "<p><p></p></p>" gives {3, 5, 6} and then {0, 2, 10}. Callers that want the first or the
    // innermost pair must compare offsets.
    QList<Pair> pairs;
    // This stack and the next are pushed and popped together; entry n of both belongs to the same
    // open paragraph.
    QList<qsizetype> stack;
    QList<qsizetype> stackGt;
    enum { Text, Tag, Value, Comment, Raw } state = Text;
    QChar quote;
    QString rawEnd;  // "</script" while in a script's content
    QString tagName; // of the tag being read
    qsizetype tagOpen = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (state) {
        case Text:
            // This test must come before the one for "<!": that branch jumps to the next ">",
            // which in "<!-- <p> -- </p> -->" is the one of the commented "<p>".
            if (startsWithAt(text, i, u"<!--")) {
                state = Comment;
                i += 3;
            } else if (c == u'<' && i + 1 < text.size() && (text[i + 1].isLetter() || text[i + 1] == u'/')) {
                state = Tag;
                tagOpen = i;
                // The name runs to ">" or white space, so "<p\n>" gives "p", "<pre>" gives "pre"
                // and an end tag keeps its slash as "/p". Only n moves ahead; the loop still walks
                // over the name in the Tag state.
                qsizetype n = i + 1;
                while (n < text.size() && text[n] != u'>' && !text[n].isSpace())
                    ++n;
                tagName = text.mid(i + 1, n - i - 1).toString().toLower();
            } else if (startsWithAt(text, i, u"<!")) {
                i = text.indexOf(u'>', i);
            }
            break;
        case Tag:
            // A quoted value gets a state of its own so that a ">" in it does not end the tag.
            // Spaces after "=" are skipped first, as in data-x = "</p>". With an unquoted value
            // the state stays Tag and v is dropped.
            if (c == u'=') {
                qsizetype v = i + 1;
                while (v < text.size() && text[v] == u' ')
                    ++v;
                if (text[v] == u'"' || text[v] == u'\'') {
                    quote = text[v];
                    state = Value;
                    // Leaves i on the opening quote; the loop's step then enters the value, so
                    // this quote is not taken for the closing one.
                    i = v;
                }
            } else if (c == u'>') {
                state = Text;
                if (tagName == u"p") {
                    stack.append(tagOpen);
                    stackGt.append(i);
                } else if (tagName == u"/p" && !stack.isEmpty() && startsWithAt(text, tagOpen, u"</p>")) {
                    pairs.append({stack.takeLast(), stackGt.takeLast(), tagOpen});
                } else if (tagName == u"script" || tagName == u"style" || tagName == u"textarea") {
                    state = Raw;
                    rawEnd = QStringLiteral("</") + tagName;
                }
            }
            break;
        case Value:
            if (c == quote)
                state = Tag;
            break;
        case Comment:
            if (startsWithAt(text, i, u"-->")) {
                state = Text;
                i += 2;
            }
            break;
        case Raw:
            if (startsWithAt(text, i, rawEnd)) {
                state = Text;
                // Steps back so that the loop reads this "<" again in the Text state and takes the
                // end tag as an ordinary tag.
                --i;
            }
            break;
        }
    }
    return pairs;
}

TEST(SourceTagScan, EnclosingElementAgreesWithStackPairingOnRandomMarkup)
{
    // The seed is fixed, so a failing text comes back on the next run.
    QRandomGenerator rng(20240611);
    int enclosed = 0;
    for (int round = 0; round < 400; ++round) {
        QString text;
        while (text.size() < 40)
            randomMarkup(rng, text, 0);
        const QList<Pair> pairs = paragraphPairs(text);
        for (const Pair &p : pairs) {
            ASSERT_EQ(matchingEndTag(text, p.open, u"p", u"</p>"), p.close) << text.toStdString();
            ASSERT_EQ(tagEnd(text, p.open), p.gt) << text.toStdString();
        }
        for (int k = 0; k < 20; ++k) {
            // Both ends may be anywhere from 0 to the text's size, so empty selections and ones at
            // the very end occur as well.
            qsizetype s = rng.bounded(text.size() + 1), e = rng.bounded(text.size() + 1);
            if (s > e)
                std::swap(s, e);
            // A position right after a high surrogate would split a character in two, which no
            // selection does.
            if ((s > 0 && text[s - 1].isHighSurrogate()) || (e > 0 && text[e - 1].isHighSurrogate()))
                continue;
            // The innermost pair whose start tag's name ends by s and whose end tag begins at or after e.
            std::optional<Pair> expected;
            // In "<p>x</p>" the pair encloses from s = 2, just after "<p", up to e = 4, where the
            // end tag begins. Pairs nest, so among those that enclose, the one with the greatest
            // open is the innermost.
            for (const Pair &p : pairs)
                if (p.open + 2 <= s && p.close >= e && (!expected || p.open > expected->open))
                    expected = p;
            const auto found = enclosingElement(text, u"p", u"</p>", s, e);
            ASSERT_EQ(found.has_value(), expected.has_value()) << text.toStdString() << " @ " << s << ".." << e;
            if (found) {
                ++enclosed;
                EXPECT_EQ(found->open, expected->open) << text.toStdString() << " @ " << s << ".." << e;
                EXPECT_EQ(found->close, expected->close) << text.toStdString() << " @ " << s << ".." << e;
                EXPECT_EQ(found->gt, expected->gt) << text.toStdString() << " @ " << s << ".." << e;
            }
            // The first whole paragraph inside the selection.
            std::optional<Pair> first;
            // The 4 is the length of "</p>": the end tag must lie inside too. The least open is
            // searched for because an inner pair stands before its outer one in the list.
            for (const Pair &p : pairs)
                if (p.open >= s && p.close + 4 <= e && (!first || p.open < first->open))
                    first = p;
            const auto within = firstElementWithin(text, s, e, u"p", u"</p>");
            ASSERT_EQ(within.has_value(), first.has_value()) << text.toStdString() << " @ " << s << ".." << e;
            if (within) {
                EXPECT_EQ(within->open, first->open) << text.toStdString() << " @ " << s << ".." << e;
            }
        }
    }
    // Out of at most 8000 selections; without this floor the test could pass on texts where
    // nothing is ever enclosed.
    EXPECT_GT(enclosed, 500) << "the random texts exercise enclosed selections";
}

// Where a tag of a name begins: a whole name for the source commands (startTagAt), and the stricter rule of
// the link commands (openingTagAt), which takes neither a "/" nor other white space than HTML's after it.
TEST(SourceTagScan, TagStartsByTheirTwoRules)
{
    // "<a" at the end of the text is a start tag by the first rule, while the second wants a
    // character after the name. The vertical tab and the no-break space separate them as well.
    // U+0430 is the Cyrillic letter that looks like "a" and must not match.
    const struct {
        const char16_t *text;
        bool startTag, openingTag;
    } cases[] = {
        {u"<a>", true, true},        {u"<A\t", true, true},  {u"<a\r\n", true, true},     {u"<a/>", true, false},
        {u"<a", true, false},        {u"<a\v", true, false}, {u"<a\u00A0b", true, false}, {u"<ab>", false, false},
        {u"<\u0430>", false, false}, {u"a>", false, false},  {u"< a>", false, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(markup::startTagAt(text, 0, u"a"), c.startTag) << text.toStdString();
        EXPECT_EQ(markup::openingTagAt(text, 0, u"a"), c.openingTag) << text.toStdString();
    }
    // "<a/>" at 0 and "<ab>" at 4 are passed over by the stricter rule, so a backward search from
    // 7 finds nothing, and a forward one from 9 goes past the tag at 8.
    const QString text = QStringLiteral("<a/><ab><a x><A>"); // openings at 8 and 13
    EXPECT_EQ(markup::findOpeningTag(text, u"a"), 8);
    EXPECT_EQ(markup::findOpeningTag(text, u"a", 9), 13);
    EXPECT_EQ(markup::findOpeningTag(text, u"a", 14), -1);
    EXPECT_EQ(markup::lastOpeningTag(text, u"a", text.size()), 13);
    EXPECT_EQ(markup::lastOpeningTag(text, u"a", 12), 8);
    EXPECT_EQ(markup::lastOpeningTag(text, u"a", 7), -1);
}

TEST(SourceTagScan, CaseBlindSearchAnswersAsQtDoes)
{
    QRandomGenerator rng(7);
    const QStringList needles = {QStringLiteral("<style>"), QStringLiteral("</p>"), QStringLiteral("<P"),
                                 QStringLiteral("</HEAD>"), QStringLiteral("<é"),   QStringLiteral("<"),
                                 QStringLiteral("style="),  QStringLiteral("K"),    QStringLiteral("Abc")};
    // Cut-off pieces such as "<st" and "</h" make near misses, where a search has to give up a
    // candidate and go on from the right place.
    const QStringList pieces = {QStringLiteral("<Style>"),
                                QStringLiteral("<st"),
                                QStringLiteral("</P>"),
                                QStringLiteral("</head>"),
                                QStringLiteral("<É"),
                                QStringLiteral("abc"),
                                QStringLiteral("😀"),
                                QStringLiteral("<"),
                                QStringLiteral("</h"),
                                QStringLiteral("<\u017Ftyle>"), // a long s folds to s
                                QStringLiteral("\u017Ftyle="),
                                QStringLiteral("STYLE="),
                                QStringLiteral("\u212A"),
                                QStringLiteral("ABC abc")}; // the Kelvin sign folds to k
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int n = int(rng.bounded(1, 30));
        for (int i = 0; i < n; ++i)
            text += pieces[int(rng.bounded(pieces.size()))];
        for (const QString &needle : needles) {
            // May equal the text's size, where a forward search has nothing left. Both directions
            // use the same start.
            const qsizetype from = rng.bounded(text.size() + 1);
            EXPECT_EQ(indexOfIgnoringCase(text, needle, from),
                      QStringView(text).indexOf(needle, from, Qt::CaseInsensitive))
                << text.toStdString() << " / " << needle.toStdString() << " from " << from;
            EXPECT_EQ(lastIndexOfIgnoringCase(text, needle, from),
                      QStringView(text).lastIndexOf(needle, from, Qt::CaseInsensitive))
                << text.toStdString() << " / " << needle.toStdString() << " from " << from;
        }
    }
}

} // namespace
