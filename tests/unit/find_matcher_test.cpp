// The find window's matchers over the editor's UTF-8 text: the case-folded plain search and its word
// options, the regular expressions on RE2 and on the bounded backtracking matcher (which must agree), and
// the replacement text and replaced span.

#include "dialogs/find/find_matcher.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace FindText {
void PrintTo(const ByteRange &r, std::ostream *os)
{
    *os << '[' << r.start << ", " << r.end << ')';
}
} // namespace FindText

namespace {

using FindText::ByteRange;
using FindText::PlainPattern;

// Matches as QString index ranges, found by walking PlainPattern::next over the UTF-8 text.
QList<QPair<qsizetype, qsizetype>> foldedMatches(const QString &text, const QString &needle)
{
    const QByteArray bytes = text.toUtf8();
    const PlainPattern pattern(needle);
    qsizetype lastPosition = 0, lastIndex = 0; // matches come in order: count on from the one before
    const auto index = [&](qsizetype position) {
        lastIndex += QString::fromUtf8(bytes.mid(lastPosition, position - lastPosition)).size();
        lastPosition = position;
        return lastIndex;
    };
    QList<QPair<qsizetype, qsizetype>> found;
    qsizetype from = 0;
    while (const std::optional<ByteRange> r = pattern.next(bytes, 0, from, {})) {
        const qsizetype start = index(r->start);
        found.append({start, index(r->end)});
        from = r->end;
    }
    return found;
}

// The same walk with Qt's own case-insensitive search.
QList<QPair<qsizetype, qsizetype>> qtMatches(const QString &text, const QString &needle)
{
    QList<QPair<qsizetype, qsizetype>> found;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        found.append({at, at + needle.size()});
    return found;
}

TEST(FindTextFolded, FindsWhatQtsCaseInsensitiveSearchFinds)
{
    const struct {
        const char *text;
        const char *needle;
    } cases[] = {
        {"héllo wörld HÉLLO héllo", "héllo"},
        {"héllo wörld HÉLLO héllo", "HÉLLO"},
        {"ΣΊΣΥΦΟΣ σίσυφος σίσυφοσ", "σίσυφος"}, // capital, small and final sigma fold alike
        {"20 K and 20 k and 20 K", "20 k"},     // the Kelvin sign folds to k
        {"Kelvin kelvin KELVIN", "kelvin"},     // ... where a match starts, too
        {"ſtop STOP ſ stop", "stop"},           // and the long s to s
        {"STRASSE Straße straẞe", "straße"},    // capital sharp s folds to ß; ß stays one letter
        {"😀x 😀X 😁x", "😀X"},
        {"aaaab aab aaab", "aab"}, // a partial match that must be resumed inside itself
        {"abababc", "ababc"},
        {"no match here", "xyz"},
        {"İstanbul istanbul ISTANBUL", "istanbul"},
        {"a\r\nb\r\nA\r\nB", "a\r\nb"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString needle = QString::fromUtf8(c.needle);
        EXPECT_EQ(foldedMatches(text, needle), qtMatches(text, needle)) << c.text << " / " << c.needle;
    }
    EXPECT_EQ(foldedMatches(QStringLiteral("héllo wörld HÉLLO"), QStringLiteral("HÉLLO")).size(), 2);
}

TEST(FindTextFolded, AgreesWithQtOnACorpusPage)
{
    const QString page =
        QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QStringLiteral("rust-book-print.html"))));
    ASSERT_FALSE(page.isEmpty());
    for (const char *needle : {"the", "<P>", "RUST’S", "здравствуйте", "├──", "\n\n<"}) {
        const QString n = QString::fromUtf8(needle);
        const auto qt = qtMatches(page, n);
        EXPECT_EQ(foldedMatches(page, n), qt) << needle;
    }
}

TEST(FindTextFolded, WordOptionsAndNonOverlappingMatches)
{
    const QByteArray text = "aaaa abab";
    const PlainPattern aa(QStringLiteral("AA"));
    // Every match found once, the next after the end of the one before.
    EXPECT_EQ(aa.all(text, 0, {}), (std::vector<ByteRange>{{0, 2}, {2, 4}}));
    // A refused candidate lets the overlapping one after it count.
    const auto notAtZero = [](ByteRange r) { return r.start != 0; };
    EXPECT_EQ(aa.next(text, 0, 0, notAtZero), (ByteRange{1, 3}));
    EXPECT_EQ(aa.all(text, 0, notAtZero), (std::vector<ByteRange>{{1, 3}}));
    // Positions are the document's: the text may start later in it.
    EXPECT_EQ(PlainPattern(QStringLiteral("AB")).all(text.mid(5), 5, {}), (std::vector<ByteRange>{{5, 7}, {7, 9}}));
    EXPECT_FALSE(PlainPattern(QStringLiteral("aaaaa")).next(text, 0, 0, {}));
    EXPECT_TRUE(PlainPattern(QString()).isEmpty());
    EXPECT_FALSE(PlainPattern(QString()).next(text, 0, 0, {}));
}

TEST(FindTextFolded, BrokenBytesNeverMatchAndLongSearchesStayLinear)
{
    // Stray continuation and cut-off bytes stand for no character.
    const QByteArray broken = "a\x80"
                              "b\xC3"
                              "c\xE2\x82"
                              "d\xC3\xA9";
    EXPECT_EQ(PlainPattern(QStringLiteral("é")).all(broken, 0, {}), (std::vector<ByteRange>{{8, 10}}));
    EXPECT_TRUE(PlainPattern(QStringLiteral("ab")).all(broken, 0, {}).empty());
    EXPECT_TRUE(PlainPattern(QString(QChar(0xFFFD))).all(broken, 0, {}).empty());

    // A 10 000-character search text that almost matches everywhere.
    const QString needle = QString(9999, QLatin1Char('a')) + QLatin1Char('b');
    const QByteArray text = QByteArray(400000, 'A') + 'B';
    const std::vector<ByteRange> found = PlainPattern(needle).all(text, 0, {});
    EXPECT_EQ(found, (std::vector<ByteRange>{{400000 - 9999, 400001}}));
}

// The texts of every match of a regular expression, walked from the start of text.
QStringList regexMatches(const QString &pattern, const QString &text, bool matchCase = true)
{
    const QByteArray bytes = text.toUtf8();
    QStringList found;
    for (const FindText::RegularExpression::Match &m : FindText::RegularExpression(pattern, matchCase).all(bytes))
        found << QString::fromUtf8(bytes.mid(m.range.start, m.range.end - m.range.start));
    return found;
}

TEST(FindTextRegex, MatchesWholeCharactersWithinALine)
{
    const struct {
        const char *pattern, *text;
        bool matchCase;
        QStringList expected;
    } cases[] = {
        {".b", "aéb 😀b xb", true, {"éb", "😀b", "xb"}},
        {"[^a]", "a😀é", true, {"😀", "é"}},
        {"😀?x", "x 😀x", true, {"x", "😀x"}},
        {"\\(é+\\)\\1", "ééé éé", true, {"éé", "éé"}},
        {"É", "é É", false, {"é", "É"}},
        {"É", "é É", true, {"É"}},
        {"[à-ÿ]+", "ÀÉx", false, {"ÀÉ"}},
        {"\\w+", "naïve café-au_lait", true, {"naïve", "café", "au_lait"}},
        {"\\<é", "éa aé é", true, {"é", "é"}},
        {"é\\>", "éa aé é", true, {"é", "é"}},
        {"\\d\\s\\S", "1 x 2\té", true, {"1 x", "2\té"}},
        {"^ab$", "ab\r\nab\nxab\rab", true, {"ab", "ab", "ab"}},
        {"a.c", "a\nc a\r\nc", true, {}}, // no match holds a line break
        {"\\x41\\t", "A\tB", true, {"A\t"}},
        {"a+?", "aaa", true, {"a", "a", "a"}},
        {"a*?b", "aab", true, {"aab"}},
        {"(a|b)", "x(a|b)y", true, {"(a|b)"}}, // only the escaped forms are special
        {"[]-]", "a]-", true, {"]", "-"}},
        {"x^$y", "x^$y", true, {"x^$y"}}, // "^" and "$" anchor only first and last
        {"*a", "*a", true, {"*a"}},       // a closure with nothing before it is itself
    };
    for (const auto &c : cases)
        EXPECT_EQ(regexMatches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text), c.matchCase), c.expected)
            << c.pattern << " in " << c.text;
}

TEST(FindTextRegex, EmptyMatchesAtEveryPlaceTheEndIncludedAndInvalidExpressionsNone)
{
    const auto walk = [](const char *pattern, const QByteArray &text) {
        const FindText::RegularExpression re(QString::fromUtf8(pattern), true);
        std::vector<ByteRange> found;
        for (const auto &m : re.all(text))
            found.push_back(m.range);
        // next() walks the same way: on from a match's end, one character on from an empty one.
        std::vector<ByteRange> walked;
        for (qsizetype from = 0; const auto m = re.next(text, from);) {
            walked.push_back(m->range);
            if (m->range.end > m->range.start)
                from = m->range.end;
            else if (m->range.start >= text.size())
                break;
            else if (text.mid(m->range.start, 2) == "\r\n")
                from = m->range.start + 2;
            else {
                const auto lead = static_cast<unsigned char>(text[m->range.start]);
                from = m->range.start + (lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
            }
        }
        EXPECT_EQ(found, walked) << pattern;
        return found;
    };
    EXPECT_EQ(walk("x*", "abc"), (std::vector<ByteRange>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(walk("x*", "é"), (std::vector<ByteRange>{{0, 0}, {2, 2}}));
    EXPECT_EQ(walk("x*", ""), (std::vector<ByteRange>{{0, 0}}));
    EXPECT_EQ(walk("$", "a\r\nb\n"), (std::vector<ByteRange>{{1, 1}, {4, 4}, {5, 5}}));
    EXPECT_EQ(walk("^", "a\n\nb"), (std::vector<ByteRange>{{0, 0}, {2, 2}, {3, 3}}));
    // A search from inside a line finds a line start only at the next line.
    const FindText::RegularExpression start(QStringLiteral("^a"), true);
    EXPECT_EQ(start.next("aa\na", 1)->range, (ByteRange{3, 4}));
    // Groups: their own text, or empty where they took no part.
    const auto m = FindText::RegularExpression(QStringLiteral("\\(é\\)x\\(y*\\)"), true).next("aéx", 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->groups[1], (ByteRange{1, 3}));
    EXPECT_EQ(m->groups[2], (ByteRange{4, 4}));

    for (const char *bad : {"\\(a", "a\\)", "a*+", "[ab", "\\1\\(a\\)", "\\(a\\)*", "^*", "[z-a]"}) {
        const FindText::RegularExpression re(QString::fromUtf8(bad), true);
        EXPECT_FALSE(re.isValid()) << bad;
        EXPECT_TRUE(re.all("a(a)*+[ab z").empty()) << bad;
    }
}

// RE2 runs every expression without \1 to \9, \< and \>; the backtracking matcher can run them all. On
// random expressions over lines of several scripts, with and without Match Case, both find the same
// matches with the same groups, in a walk from the start and from places inside the text. FIND_FUZZ_ROUNDS
// sets the number of expressions (3000).
TEST(FindTextRegex, Re2FindsWhatTheBacktrackingMatcherFinds)
{
    using FindText::RegularExpression;
    const QStringList singles = {"a", "b", "é", "É", "Σ", "σ",   "ς",     "k", "K", "K",   "ß",
                                 "ẞ", "i", "İ", "😀", ".", "\\.", "\\x41", " ", "-", "\\t", "ǅ"};
    const QStringList sets = {"[ab]",  "[^a]", "[a-zé]", "[À-ÿ]", "[]a]",          "[^\\s]",        "\\w",
                              "\\W",   "\\d",  "\\D",    "\\s",   "\\S",           "[\\w-]",        "[^\\W\\d]",
                              "[σ-ω]", "[k]",  "[^kσ]",  "[😀-🙏]", "[\\x41-\\x5a]", "[^\\x00-\\x7f]"};
    const QStringList closures = {"", "", "", "*", "+", "?", "*?", "+?", "??"};
    const QStringList texts = {"ab a_b  aab\nb1 (a|b)\r\nabc.a",
                               "ΣΊΣΥΦΟΣ σίσυφος ς\tΣ-σ",
                               "K k K Kelvin\r\nstraße STRASSE ẞ",
                               "İstanbul istanbul ISTANBUL ı",
                               "😀x 😁 😀😀 é1 É2 ǅ ǆ Ǆ",
                               "a\u00A0b\u3000c\u2028d 12 x_y",
                               "\n\n\r\r\n",
                               "AbCdÉé--__  \t0123456789"};
    QRandomGenerator rng(49);
    const auto pick = [&rng](const QStringList &from) { return from.at(rng.bounded(int(from.size()))); };
    const auto describe = [](const std::vector<RegularExpression::Match> &matches) {
        QStringList out;
        for (const auto &m : matches) {
            QString one = QStringLiteral("[%1,%2)").arg(m.range.start).arg(m.range.end);
            for (int g = 1; g < 10; ++g)
                one += QStringLiteral(" %1-%2").arg(m.groups[g].start).arg(m.groups[g].end);
            out << one;
        }
        return out;
    };
    int compared = 0;
    const int rounds =
        qEnvironmentVariableIntValue("FIND_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("FIND_FUZZ_ROUNDS") : 3000;
    for (int round = 0; round < rounds; ++round) {
        QString pattern = rng.bounded(6) == 0 ? QStringLiteral("^") : QString();
        const int atomCount = rng.bounded(1, 6);
        const int open = rng.bounded(-1, atomCount), close = rng.bounded(std::max(open, 0), atomCount);
        for (int k = 0; k < atomCount; ++k) {
            if (k == open)
                pattern += QStringLiteral("\\(");
            pattern += (rng.bounded(2) == 0 ? pick(singles) : pick(sets)) + pick(closures);
            if (open >= 0 && k == close)
                pattern += QStringLiteral("\\)");
        }
        if (rng.bounded(6) == 0)
            pattern += QLatin1Char('$');
        const bool matchCase = rng.bounded(2) == 0;
        const QByteArray text = pick(texts).toUtf8();
        const RegularExpression linear(pattern, matchCase);
        const RegularExpression backtracking(pattern, matchCase, RegularExpression::Engine::Backtracking);
        ASSERT_TRUE(linear.isValid()) << pattern.toStdString();
        const std::vector<RegularExpression::Match> expected = backtracking.all(text);
        EXPECT_EQ(describe(linear.all(text)), describe(expected))
            << pattern.toStdString() << (matchCase ? " (match case) in " : " in ") << text.toStdString();
        for (qsizetype from = 0; from <= text.size(); from += 1 + rng.bounded(7)) {
            while (from < text.size() && (text[from] & 0xC0) == 0x80)
                ++from;
            const auto a = linear.next(text, from), b = backtracking.next(text, from);
            EXPECT_EQ(describe(a ? std::vector{*a} : std::vector<RegularExpression::Match>{}),
                      describe(b ? std::vector{*b} : std::vector<RegularExpression::Match>{}))
                << pattern.toStdString() << " from " << from << " in " << text.toStdString();
        }
        EXPECT_FALSE(linear.stopped() || backtracking.stopped());
        compared += int(expected.size());
    }
    EXPECT_GT(compared, 5000) << "the random expressions find enough to compare";
}

// Expressions that make a backtracking matcher take time without bound, on one line of 160 KB: RE2 runs
// them in one pass; too long an expression, and the backtracking matcher past its step bound, stop and
// say so; the backtracking matcher keeps its choices on a stack of its own, however long the expression.
TEST(FindTextRegex, HostileExpressionsEndOrStopAtTheirBound)
{
    using FindText::RegularExpression;
    const QByteArray line = QByteArray(160 * 1024, 'a') + "bb";
    for (const QString &pattern :
         {QStringLiteral(".*z"), QStringLiteral("a*").repeated(10) + u'c', QStringLiteral("\\(a*\\)*")}) {
        const RegularExpression re(pattern, true);
        EXPECT_FALSE(re.next(line, 0)) << pattern.toStdString();
        EXPECT_TRUE(re.all(line).empty() || !re.isValid()) << pattern.toStdString();
        EXPECT_FALSE(re.stopped() || re.tooLong()) << pattern.toStdString();
    }
    const RegularExpression many(QStringLiteral("a*").repeated(10) + u'b', true);
    EXPECT_EQ(many.next(line, 0)->range, (ByteRange{0, line.size() - 1}));

    const RegularExpression tooLong(QStringLiteral("a?").repeated(200000), true);
    EXPECT_TRUE(tooLong.isValid());
    EXPECT_TRUE(tooLong.tooLong());
    EXPECT_FALSE(tooLong.next(line, 0));
    EXPECT_TRUE(tooLong.all(line).empty());
    const QString longest = QStringLiteral("a?").repeated(RegularExpression::kMaxParts / 2)
        + QStringLiteral("a").repeated(RegularExpression::kMaxParts / 2);
    const RegularExpression atTheBound(longest, true);
    EXPECT_FALSE(atTheBound.tooLong());
    EXPECT_EQ(atTheBound.next(line, 0)->range, (ByteRange{0, RegularExpression::kMaxParts}));
    EXPECT_TRUE(RegularExpression(longest + u'a', true).tooLong());
    // Large sets count by their ranges of characters: a hundred word classes are too many for RE2.
    EXPECT_TRUE(RegularExpression(QStringLiteral("\\w").repeated(100), true).tooLong());
    const RegularExpression words(QStringLiteral("\\w").repeated(30), false);
    EXPECT_FALSE(words.tooLong());
    EXPECT_EQ(words.next(line, 0)->range, (ByteRange{0, 30}));

    // A word start makes it the backtracking matcher's: it gives up at its bound, Find and Replace All alike.
    const RegularExpression wordStart(QStringLiteral("\\<") + QStringLiteral("a*").repeated(10) + u'c', true);
    EXPECT_FALSE(wordStart.next(line, 0));
    EXPECT_TRUE(wordStart.stopped());
    EXPECT_TRUE(wordStart.all(line).empty());
    EXPECT_TRUE(wordStart.stopped());
    const RegularExpression reference(QStringLiteral("\\(a*\\)a*c\\1"), true);
    EXPECT_FALSE(reference.next(line, 0));
    EXPECT_TRUE(reference.stopped());
    // Within the bound it finds what there is, at the end of the long line too, and says nothing.
    const RegularExpression pair(QStringLiteral("\\(b\\)\\1"), true);
    EXPECT_EQ(pair.next(line, 0)->range, (ByteRange{line.size() - 2, line.size()}));
    EXPECT_FALSE(pair.stopped());
    const RegularExpression wordAll(QStringLiteral("\\<a*b*\\>"), true);
    EXPECT_EQ(wordAll.all(line).size(), 1u);
    EXPECT_FALSE(wordAll.stopped());
    // Every character a back reference compares is paid for: on 20 000 "a" the group gives back its
    // characters one at a time and each try compares what is left, some 5e7 comparisons in a few thousand
    // steps. Stopped there; within its bound, on a tenth of the text, it finds the match.
    const RegularExpression twice(QStringLiteral("\\(a*\\)\\1b"), true);
    const QByteArray as = QByteArray(20000, 'a') + 'b';
    EXPECT_FALSE(twice.next(as, 0));
    EXPECT_TRUE(twice.stopped());
    const QByteArray fewer = QByteArray(2000, 'a') + 'b';
    EXPECT_EQ(twice.next(fewer, 0)->range, (ByteRange{0, fewer.size()}));
    EXPECT_FALSE(twice.stopped());
    // A line where the steps run out is left, and the search goes on with the next line: a data address of
    // 160 KB of "A" on the second line, a doubled word on the lines after it. The lines left are counted.
    const QByteArray dataLine = "<img src=\"data:image/png;base64," + QByteArray(160 * 1024, 'A') + "\">";
    const QByteArray page = "<p>x</p>\r\n" + dataLine + "\r\n<p>a bb c</p>\n" + dataLine + "\n<p>dd</p>";
    const RegularExpression doubled(QStringLiteral("\\(\\w+\\)\\1"), true);
    const qsizetype bb = page.indexOf("bb"), dd = page.indexOf("dd");
    ASSERT_TRUE(doubled.next(page, 0));
    EXPECT_EQ(doubled.next(page, 0)->range, (ByteRange{bb, bb + 2}));
    EXPECT_EQ(doubled.unsearchedLines(), 1);
    EXPECT_EQ(doubled.next(page, bb + 2)->range, (ByteRange{dd, dd + 2}));
    EXPECT_EQ(doubled.unsearchedLines(), 1);
    EXPECT_FALSE(doubled.next(page, dd + 2));
    EXPECT_FALSE(doubled.stopped());
    std::vector<ByteRange> doubles;
    for (const RegularExpression::Match &m : doubled.all(page))
        doubles.push_back(m.range);
    EXPECT_EQ(doubles, (std::vector<ByteRange>{{bb, bb + 2}, {dd, dd + 2}}));
    EXPECT_EQ(doubled.unsearchedLines(), 2);
    EXPECT_TRUE(doubled.stopped());

    // A search cancelled from elsewhere gives up as at its bound.
    std::atomic<bool> cancel{true};
    RegularExpression cancelled(QStringLiteral("\\(a*\\)\\1b"), true);
    cancelled.setCancel(&cancel);
    EXPECT_FALSE(cancelled.next(fewer, 0));
    EXPECT_TRUE(cancelled.stopped());

    // To a word edge the byte before is a character of its own when it starts none, however many such
    // bytes come before it: the edge looks back no further than a character's length.
    const QByteArray stray = "a\x80\x80\x80\x80"
                             "b";
    EXPECT_EQ(RegularExpression(QStringLiteral("\\<b"), true).next(stray, 0)->range, (ByteRange{5, 6}));

    // The longest expression the backtracking matcher runs: a thousand choices on its stack.
    const RegularExpression deep(
        QStringLiteral("\\<") + QStringLiteral("a?").repeated(RegularExpression::kMaxParts - 2) + u'b', true);
    EXPECT_FALSE(deep.tooLong());
    const QByteArray word = " " + QByteArray(RegularExpression::kMaxParts - 2, 'a') + 'b';
    const auto found = deep.next(word, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->range, (ByteRange{1, word.size()}));
}

TEST(FindTextReplacement, ExpandsGroupsAndEscapesAsTheEditorDoes)
{
    const auto group = [](int n) { return n == 0 ? QByteArray("ab") : n == 1 ? QByteArray("a") : QByteArray(); };
    const struct {
        const char *replacement;
        const char *expected;
    } cases[] = {
        {"plain", "plain"},
        {"\\1X", "aX"},
        {"<\\0|\\1|\\9>", "<ab|a|>"},
        {"\\n\\t\\r\\a\\b\\f\\v", "\n\t\r\a\b\f\v"},
        {"\\\\1", "\\1"},     // an escaped backslash, then a plain 1
        {"\\q\\(", "\\q\\("}, // other escapes stay as written
        {"end\\", "end\\"},   // a backslash at the end stays
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindText::expandReplacement(c.replacement, group), QByteArray(c.expected)) << c.replacement;
}

TEST(FindTextReplacement, SpanKeepsTheTextBetweenMatches)
{
    const QByteArray text = "xx one two one yy";
    const std::vector<FindText::Replacement> replacements{{{3, 6}, "1"}, {{11, 14}, "uno"}};
    // The document starts two bytes earlier than text.
    EXPECT_EQ(FindText::replacedSpan(text, 2, {{{5, 8}, "1"}, {{13, 16}, "uno"}}), QByteArray("1 two uno"));
    EXPECT_EQ(FindText::replacedSpan(text, 0, replacements), QByteArray("1 two uno"));
    EXPECT_EQ(FindText::replacedSpan(text, 0, {{{2, 2}, "> "}}), QByteArray("> "));
    EXPECT_EQ(FindText::replacedSpan(text, 0, {}), QByteArray());
}

// Pieces of a bounded length, replaced from the last, make the text the one span makes: every match in
// one piece, in pieces of few matches each, and a match longer than a piece alone in its own.
TEST(FindTextReplacement, PiecesReplacedFromTheLastMakeWhatTheSpanMakes)
{
    const QByteArray text = "one two one two one, a long match, one";
    const std::vector<FindText::Replacement> replacements{
        {{0, 3}, "1"}, {{8, 11}, "uno"}, {{16, 19}, ""}, {{21, 33}, "[long]"}, {{35, 38}, "ONE"}};
    QByteArray expected = text;
    expected.replace(0, 38, FindText::replacedSpan(text, 0, replacements));
    const struct {
        qsizetype pieceBytes;
        std::vector<std::pair<qsizetype, qsizetype>> ranges;
    } cases[] = {
        {100, {{0, 38}}},
        {12, {{0, 11}, {16, 19}, {21, 33}, {35, 38}}},
        {4, {{0, 3}, {8, 11}, {16, 19}, {21, 33}, {35, 38}}},
    };
    for (const auto &c : cases) {
        const std::vector<FindText::Replacement> pieces = FindText::replacedPieces(text, 0, replacements, c.pieceBytes);
        std::vector<std::pair<qsizetype, qsizetype>> ranges;
        QByteArray replaced = text;
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            ranges.insert(ranges.begin(), {piece->range.start, piece->range.end});
            replaced.replace(piece->range.start, piece->range.end - piece->range.start, piece->text);
        }
        EXPECT_EQ(ranges, c.ranges) << c.pieceBytes;
        EXPECT_EQ(replaced, expected) << c.pieceBytes;
    }
    EXPECT_TRUE(FindText::replacedPieces(text, 0, {}, 10).empty());
}

} // namespace
