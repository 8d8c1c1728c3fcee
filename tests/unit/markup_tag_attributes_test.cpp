// Escaping what the user typed for the markup a dialog generates, and reading a start tag's attributes as
// the browser splits them.

#include "markup/escape.h"
#include "markup/tag_attributes.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using markup::attributeRemoval;
using markup::attributeRemovals;
using markup::escapeAttributeValue;
using markup::escapeTextContent;
using markup::findAttribute;
using markup::NamedTagAttribute;
using markup::startTagAttributes;
using markup::startTagEnd;
using markup::TagAttribute;
using markup::TagTextEdit;

namespace {

TEST(MarkupEscape, AttributeValuesKeepCharacterReferences)
{
    // An ampersand stays only where it begins a complete reference, closed by ";". So "&copy;" is
    // kept but "&copy" becomes "&amp;copy", and "&#12a;" is escaped because a letter breaks the
    // decimal digits. The apostrophe is left alone, so the result fits between double quotes, not
    // single ones.
    const struct {
        const char16_t *typed;
        const char16_t *escaped;
    } cases[] = {
        {u"plain", u"plain"},
        {u"say \"hi\"", u"say &quot;hi&quot;"},
        {u"a<b>c", u"a&lt;b&gt;c"},
        {u"Tom & Jerry", u"Tom &amp; Jerry"},
        {u"?a=1&b=2", u"?a=1&amp;b=2"},
        {u"&copy; 2024", u"&copy; 2024"},
        {u"&#169;&#xA9;&#XA9;", u"&#169;&#xA9;&#XA9;"},
        {u"&copy", u"&amp;copy"},
        {u"&#;&#x;&;&1a;", u"&amp;#;&amp;#x;&amp;;&amp;1a;"},
        {u"&#12a;", u"&amp;#12a;"},
        {u"it's", u"it's"},
        {u"&", u"&amp;"},
        {u"é€😀", u"é€😀"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeAttributeValue(QString::fromUtf16(c.typed)), QString::fromUtf16(c.escaped))
            << QString::fromUtf16(c.typed).toStdString();
}

TEST(MarkupEscape, TextContentEscapesEveryAmpersandAndAngle)
{
    // Unlike in an attribute value, a reference the user typed is escaped too and shows as typed,
    // while double quotes stay as they are.
    EXPECT_EQ(escapeTextContent(u"<b>Tom & &copy; \"Jerry\"</b>"),
              QStringLiteral("&lt;b&gt;Tom &amp; &amp;copy; \"Jerry\"&lt;/b&gt;"));
    // Qt compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(escapeTextContent(u""), QString());
}

TEST(TagAttributes, FindsWholeNamesInEveryQuotingStyle)
{
    const QString tag = QStringLiteral("<A data-href=\"no\" HREF = 'x.html?a=1&b=\"2\"' title=\"a > b\" alt=plain "
                                       "disabled src=\"\">tail");
    // The marker tells an absent attribute from one with an empty value, such as src, which reads
    // back as an empty string.
    const auto value = [&](const char16_t *name) {
        const auto a = findAttribute(tag, QStringView(name));
        return a ? a->value : QStringLiteral("<none>");
    };
    EXPECT_EQ(value(u"href"), QStringLiteral("x.html?a=1&b=\"2\""));
    EXPECT_EQ(value(u"data-href"), QStringLiteral("no"));
    EXPECT_EQ(value(u"TITLE"), QStringLiteral("a > b"));
    EXPECT_EQ(value(u"alt"), QStringLiteral("plain"));
    EXPECT_EQ(value(u"src"), QString());
    // The name "ref" is the tail of both href and data-href, and must match neither.
    EXPECT_EQ(value(u"ref"), QStringLiteral("<none>"));
    EXPECT_EQ(value(u"a"), QStringLiteral("<none>")) << "the element's name is no attribute";
    EXPECT_EQ(value(u"tail"), QStringLiteral("<none>")) << "nothing after the tag's end counts";

    const auto href = findAttribute(tag, u"href");
    ASSERT_TRUE(href);
    // The attribute's range runs from its name through the closing quote, with the white space
    // around "=" inside it. The value's range leaves the quotes out.
    EXPECT_EQ(tag.mid(href->start, href->end - href->start), QStringLiteral("HREF = 'x.html?a=1&b=\"2\"'"));
    EXPECT_EQ(tag.mid(href->valueStart, href->valueEnd - href->valueStart), href->value);
    EXPECT_TRUE(href->hasValue);

    const auto disabled = findAttribute(tag, u"disabled");
    ASSERT_TRUE(disabled);
    EXPECT_FALSE(disabled->hasValue);
    // With no value the range is the bare name, and the space after it stays outside.
    EXPECT_EQ(tag.mid(disabled->start, disabled->end - disabled->start), QStringLiteral("disabled"));

    const auto alt = findAttribute(tag, u"alt");
    ASSERT_TRUE(alt);
    EXPECT_EQ(tag.mid(alt->valueStart, alt->valueEnd - alt->valueStart), QStringLiteral("plain"));
}

TEST(TagAttributes, ReadsTheTagAtItsStartAndTheFirstOfTwins)
{
    const QString text = QStringLiteral("<p id=one>x</p><img src=\"a.png\" SRC=\"b.png\"/>");
    const qsizetype img = text.indexOf(QLatin1String("<img"));
    // The third argument is where the tag begins. The offsets that come back still count from the
    // start of the whole text, not from the tag.
    const auto src = findAttribute(text, u"src", img);
    ASSERT_TRUE(src);
    EXPECT_EQ(src->value, QStringLiteral("a.png"));
    EXPECT_EQ(src->valueStart, text.indexOf(QLatin1String("a.png")));
    // With no position given, the tag at the start of the text is read, and the search does not
    // run on into the img tag.
    EXPECT_FALSE(findAttribute(text, u"src")) << "the first tag has no src";
    EXPECT_EQ(findAttribute(text, u"id")->value, QStringLiteral("one"));
}

TEST(TagAttributes, FindsTheEndOfAStartTagOutsideQuotes)
{
    // The result is the index of the closing ">" itself, or -1 when the tag never closes. In the
    // second case the marks at 12 and 23 are inside quotes, so the end is the one at 25. The
    // unquoted value in "alt=a>b>" protects nothing, and the first ">" ends the tag at 10.
    const struct {
        const char16_t *text;
        qsizetype end;
    } cases[] = {
        {u"<p>", 2},
        {u"<a title=\"x > y\" href='>'>after>", 25},
        {u"<br/>", 4},
        {u"<img alt=a>b>", 10},
        {u"<p title=\"never closed>", -1},
        {u"<p", -1},
        {u"<p a\"b>", 6}, // a quote inside a name is part of the name
    };
    for (const auto &c : cases)
        EXPECT_EQ(startTagEnd(QString::fromUtf16(c.text)), c.end) << QString::fromUtf16(c.text).toStdString();
    // Reading starts at the "<" at index 2, and the end is again counted from the start of the
    // text.
    EXPECT_EQ(startTagEnd(u"x <b>", 2), 4);
}

TEST(TagAttributes, ReadsAttributesWrittenWithNoSpaceBetween)
{
    // A closing quote is enough to end an attribute, and a "/" outside a value separates like
    // white space without becoming a name.
    const struct {
        const char16_t *tag;
        QStringList names, values;
    } cases[] = {
        {u"<a target=\"_blank\"href=\"x.html\">", {"target", "href"}, {"_blank", "x.html"}},
        {u"<a href='a'title=\"b\"class=c>", {"href", "title", "class"}, {"a", "b", "c"}},
        {u"<img src=\"a.png\"alt=\"\"/>", {"src", "alt"}, {"a.png", ""}},
        {u"<a/href=\"x\"/target=\"y\">", {"href", "target"}, {"x", "y"}},
        {u"<a href=x/title=y>", {"href"}, {"x/title=y"}}, // an unquoted value runs to white space
    };
    for (const auto &c : cases) {
        const QString tag = QString::fromUtf16(c.tag);
        QStringList names, values;
        for (const NamedTagAttribute &a : startTagAttributes(tag)) {
            names << a.name;
            values << a.attribute.value;
        }
        EXPECT_EQ(names, c.names) << tag.toStdString();
        EXPECT_EQ(values, c.values) << tag.toStdString();
    }
}

// Removal never joins two attributes nor doubles white space, however they were written.
TEST(TagAttributes, RemovalKeepsTheOthersApart)
{
    // In the second case, dropping c and leaving a space would give "b =8", which reads as b with
    // the value 8. With "b/=8" there are still two attributes, b and "=8". In the third case b
    // already has its value, so a space is enough.
    const struct {
        const char16_t *tag;
        QStringList removed;
        const char16_t *after;
    } cases[] = {
        // A bare name would take "=8" after white space as its value: a "/" keeps them apart.
        {u"<a ;\n!x=y\n=8>", {"!x"}, u"<a ;/\n=8>"},
        {u"<a b c=\"x\"=8>", {"c"}, u"<a b/=8>"},
        {u"<a b=1 c=2 =8>", {"c"}, u"<a b=1 =8>"},
        // Two side by side go as one run, leaving one space.
        {u"<a title=\"t\"target=\"_blank\" href=\"y.html\">", {"title", "target"}, u"<a href=\"y.html\">"},
        {u"<a x=\"1\"title=\"t\"target=\"_blank\"href=\"y.html\">",
         {"title", "target"},
         u"<a x=\"1\" href=\"y.html\">"},
        {u"<a title=\"t\" href=\"y.html\" target=\"_blank\">", {"title", "target"}, u"<a href=\"y.html\">"},
        {u"<img src=x alt=\"\"/>", {"alt"}, u"<img src=x />"},
    };
    for (const auto &c : cases) {
        const QString tag = QString::fromUtf16(c.tag);
        std::vector<TagAttribute> removed;
        // The result is dereferenced unchecked, so every name in the removed list has to be
        // present in its tag.
        for (const QString &name : c.removed)
            removed.push_back(*findAttribute(tag, name));
        QString after = tag;
        const std::vector<TagTextEdit> edits = attributeRemovals(tag, removed);
        // The edits hold offsets into the original tag. Applying them from last to first keeps the
        // earlier offsets valid while the text changes length, which relies on the edits coming in
        // ascending order.
        for (auto e = edits.rbegin(); e != edits.rend(); ++e)
            after.replace(e->from, e->to - e->from, e->replacement);
        EXPECT_EQ(after, QString::fromUtf16(c.after)) << tag.toStdString();
    }
}

// Random start tags, their attributes written in every quoting style, with and without white space or
// "/" between them: every attribute reads back as written, and removing any one leaves the others whole.
TEST(TagAttributes, RandomTagsReadBackAndLoseOnlyTheRemovedAttribute)
{
    // Names as the browser reads them: any character but white space, "/", ">" and "=", and "=" first.
    const QStringList names = {"href", "target", "title", "class", "data-x", "alt", "id", "disabled", ";", "!x", "=8"};
    // No value here holds both kinds of quote, so whichever quote is picked below, some values can
    // be written inside it.
    const QStringList quotedValues = {"x.html", "a > b", "", "é 😀", "it's", "say \"hi\"", "a=b", "/"};
    // The fixed seed gives the same tags on each run, so a failure can be repeated.
    QRandomGenerator rng(35);
    const auto pick = [&rng](const QStringList &from) { return from.at(rng.bounded(int(from.size()))); };
    for (int round = 0; round < 3000; ++round) {
        // What was put into the tag, kept to compare with what is read back. The flag tells a bare
        // "alt" from one written with an empty value.
        struct Written {
            QString name, value;
            bool hasValue;
        };
        QList<Written> written;
        QString tag = QStringLiteral("<a");
        bool spaceNeeded = true;   // after the element's name or an unquoted value, or a name without value
        bool lastUnquoted = false; // a "/" right after an unquoted value is part of it
        // Names are taken out as they are used, since a lookup by name finds only the first of two
        // twins and the removal below could then take the wrong one.
        QStringList unused = names;
        // The upper bound is exclusive, so a tag gets one to four attributes.
        const int count = rng.bounded(1, 5);
        for (int k = 0; k < count; ++k) {
            QString name = unused.takeAt(rng.bounded(int(unused.size())));
            // After a bare name, a name that begins with "=" would be read as its value.
            if (name.startsWith(u'=') && !written.isEmpty() && !written.back().hasValue) {
                if (unused.isEmpty())
                    break;
                // Only one name in the list begins with "=" and it has just been taken out, so a
                // single new draw is enough.
                name = unused.takeAt(rng.bounded(int(unused.size())));
            }
            // After an unquoted value a lone "/" would be read as part of it, so where space is
            // needed the slash comes with spaces around it. After a closing quote nothing at all
            // may stand between the two attributes.
            const QStringList separators =
                spaceNeeded ? QStringList{" ", "\t", "\n  ", " / "} : QStringList{"", " ", "/", "\n"};
            tag += pick(separators) + name;
            const int form = rng.bounded(4); // 0 double-quoted, 1 single-quoted, 2 unquoted, 3 none
            lastUnquoted = form == 2;
            QString value;
            if (form == 3) {
                written.append({name, QString(), false});
                spaceNeeded = true;
                continue;
            }
            tag += rng.bounded(3) == 0 ? QStringLiteral(" = ") : QStringLiteral("=");
            if (form == 2) {
                // These hold no white space, quote or ">", which would end the value or need
                // quoting. The slash in "a/b" has to stay part of the value.
                value = pick({"plain", "x.html", "a/b", "é"});
                tag += value;
                spaceNeeded = true;
            } else {
                const QChar quote = form == 0 ? QLatin1Char('"') : QLatin1Char('\'');
                // Draws again until the value does not hold the quote that will enclose it, which
                // would otherwise end it early.
                do
                    value = pick(quotedValues);
                while (value.contains(quote));
                tag += quote + value + quote;
                spaceNeeded = false;
            }
            written.append({name, value, true});
        }
        // Straight after an unquoted value "/>" would add the slash to the value, so that ending
        // is offered only with a space before it.
        tag += lastUnquoted ? pick({">", " >", " />"}) : pick({">", " >", "/>", " />"});

        const auto readBack = [](const QString &text) {
            QList<Written> read;
            for (const NamedTagAttribute &a : startTagAttributes(text))
                read.append({a.name, a.attribute.value, a.attribute.hasValue});
            return read;
        };
        // Compares position by position, so attributes that come back in another order count as a
        // difference.
        const auto same = [](const QList<Written> &a, const QList<Written> &b) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i)
                if (a[i].name != b[i].name || a[i].value != b[i].value || a[i].hasValue != b[i].hasValue)
                    return false;
            return true;
        };
        ASSERT_TRUE(same(readBack(tag), written)) << tag.toStdString();
        // Quoted values may hold a ">", yet only the last character of the tag may count as its
        // end.
        ASSERT_EQ(startTagEnd(tag), tag.size() - 1) << tag.toStdString();

        // One or two of them removed: the others read as written, and no white space is doubled.
        std::vector<TagAttribute> removed;
        QList<qsizetype> gone = {rng.bounded(int(written.size()))};
        // The second index is the first plus an offset from 1 to size - 1, wrapped round, so the
        // two cannot be equal: with three attributes, a first index of 2 and an offset of 1 give
        // 0. A single attribute leaves no offset to draw, hence the size check.
        if (written.size() > 1 && rng.bounded(2) == 0)
            gone.append((gone.front() + rng.bounded(1, int(written.size()))) % written.size());
        // Going from the highest index down keeps the lower one valid after removeAt. It also
        // means attributeRemovals is handed the later attribute first, so it must not depend on
        // their order.
        std::sort(gone.begin(), gone.end(), std::greater<>());
        for (qsizetype g : gone) {
            const std::optional<TagAttribute> a = findAttribute(tag, written[g].name);
            ASSERT_TRUE(a) << tag.toStdString();
            removed.push_back(*a);
            written.removeAt(g);
        }
        QString after = tag;
        const std::vector<TagTextEdit> edits = attributeRemovals(tag, removed);
        for (auto e = edits.rbegin(); e != edits.rend(); ++e)
            after.replace(e->from, e->to - e->from, e->replacement);
        // When every attribute was removed, both lists have to be empty.
        ASSERT_TRUE(same(readBack(after), written)) << tag.toStdString() << " -> " << after.toStdString();
        // Counts neighbouring pairs of white space, so a line break followed by two spaces counts
        // as two.
        const auto doubledSpaces = [](const QString &text) {
            int n = 0;
            for (qsizetype i = 1; i < text.size(); ++i)
                n += text[i].isSpace() && text[i - 1].isSpace();
            return n;
        };
        // The tag may have doubled white space from the start, from the separators above, so
        // removal is held to adding none, not to leaving none.
        ASSERT_LE(doubledSpaces(after), doubledSpaces(tag)) << tag.toStdString() << " -> " << after.toStdString();
        ASSERT_EQ(startTagEnd(after), after.size() - 1) << after.toStdString();
    }
}

} // namespace
