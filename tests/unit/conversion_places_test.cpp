// The places of a page's start tags, marked for the engine and matched between the original and the
// converted page, and the first line of the conversion summary made from what moved.
#include "html/conversion_places.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

TEST(ConversionPlaces, StartTagsAreReadAsTheParserReadsThemAndMarkedAfterTheirNames)
{
    const QString page = QStringLiteral("<P title=\"<b>\">x<!-- <i> --><script>'<u>'</script><br/><TD\nalign=x>"
                                        "<textarea><b></textarea><svg><rect/></svg>");
    const SourcePlaces places = sourcePlaces(page);
    EXPECT_EQ(places.names, (QStringList{"p", "script", "br", "td", "textarea", "svg", "rect"}));
    ASSERT_EQ(places.starts.size(), 7u);
    EXPECT_EQ(places.starts[3], page.indexOf(QLatin1String("<TD")));
    EXPECT_EQ(markedPage(page, places),
              QStringLiteral("<P data-zovezur-place=\"0\" title=\"<b>\">x<!-- <i> --><script data-zovezur-place=\"1\">"
                             "'<u>'</script><br data-zovezur-place=\"2\"/><TD data-zovezur-place=\"3\"\nalign=x>"
                             "<textarea data-zovezur-place=\"4\"><b></textarea><svg data-zovezur-place=\"5\">"
                             "<rect data-zovezur-place=\"6\"/></svg>"));
}

SourcePlaces named(const QStringList &names)
{
    SourcePlaces p;
    p.names = names;
    p.starts.resize(size_t(names.size()));
    return p;
}

TEST(ConversionPlaces, RenamedElementsMatchAndAddedOrRemovedTagsMatchNothing)
{
    const struct {
        QStringList original, converted;
        std::vector<int> match;
    } cases[] = {
        // Renamed, and the same tag kept as it was.
        {{"html", "b", "tt", "font", "center", "tt"},
         {"html", "strong", "code", "span", "div", "tt"},
         {0, 1, 2, 3, 4, 5}},
        // A head added with its lines, and a style element among the page's own.
        {{"html", "title", "body", "p"}, {"html", "head", "meta", "meta", "title", "style", "body", "p"}, {0, 4, 6, 7}},
        // A tag removed, one replaced by an element of another name.
        {{"p", "font", "x-old", "p", "p"}, {"p", "font", "p", "p"}, {0, 1, -1, 2, 3}},
        {{"p", "img", "p"}, {"p", "video", "p"}, {0, -1, 2}},
        // The meta elements the page had already: the new ones come first and match nothing.
        {{"html", "head", "meta", "title", "meta", "body", "table", "tr", "td", "tr", "td"},
         {"html", "head", "meta", "meta", "meta", "title", "meta", "style", "body", "table", "tr", "td", "tr", "td"},
         {0, 1, 2, 5, 6, 8, 9, 10, 11, 12, 13}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.original.join(u' ').toStdString());
        EXPECT_EQ(matchPlaces(named(c.original), named(c.converted)), c.match);
    }
}

// The rule: whatever runs of tags the conversion adds and whichever it drops (of names the page has nowhere
// else) or renames, every tag it kept matches its own, in pages of repeating rows and cells.
TEST(ConversionPlaces, EveryKeptTagMatchesItsOwnWhateverWasAddedOrRemoved)
{
    const unsigned firstSeed = 1;
    const QStringList body = {"table", "tr", "td", "td", "p", "b", "font", "a", "br", "img", "tt", "center", "li"};
    const QStringList added = {"meta", "style", "head"};
    for (unsigned seed = firstSeed; seed < firstSeed + 200; ++seed) {
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        QStringList original, converted;
        std::vector<int> expected;
        const int length = 20 + pick(400);
        for (int k = 0; k < length; ++k) {
            if (pick(30) == 0)
                for (int n = 1 + pick(6); n > 0; --n)
                    converted << added[pick(int(added.size()))];
            if (pick(40) == 0) {
                original << QStringLiteral("isindex"); // dropped
                expected.push_back(-1);
                continue;
            }
            const QString name = body[pick(int(body.size()))];
            original << name;
            expected.push_back(int(converted.size()));
            converted << (name == u"b" ? QStringLiteral("strong") : name == u"font" ? QStringLiteral("span") : name);
        }
        const std::vector<int> match = matchPlaces(named(original), named(converted));
        if (match != expected) {
            ADD_FAILURE() << "seed " << seed << ": " << original.join(u' ').toStdString() << "\nagainst "
                          << converted.join(u' ').toStdString();
            break;
        }
    }
    std::cout << "[ seeds    ] " << firstSeed << " to " << firstSeed + 199 << "\n";
}

TEST(ConversionPlaces, TheFirstLineSaysWhatWasMeasured)
{
    const auto moved = [](std::vector<MovedPlace> places) { return ConversionMeasurement{std::nullopt, places}; };
    const struct {
        ConversionMeasurement measured;
        const char *line;
    } cases[] = {
        {moved({}), "This page draws the same in this program's engine."},
        {moved({{12, 4}}), "1 place moved when drawn in this program's engine: line 12 by 4 px."},
        {moved({{3, 0}, {9, 16}}),
         "2 places moved when drawn in this program's engine: line 3 painted otherwise and line 9 by 16 px."},
        {moved({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}),
         "5 places moved when drawn in this program's engine: line 1 by 1 px, line 2 by 2 px, line 3 by 3 px, line 4 "
         "by 4 px and line 5 by 5 px."},
        {moved({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}),
         "7 places moved when drawn in this program's engine: line 1 by 1 px, line 2 by 2 px, line 3 by 3 px, line 4 "
         "by 4 px, line 5 by 5 px and 2 more."},
        {ConversionMeasurement{QStringLiteral("it did not load"), {}},
         "This page was not measured in this program's engine: it did not load."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(measuredFirstLine(c.measured), QLatin1String(c.line));
}

TEST(ConversionPlaces, AnAnswerThatIsNoDrawnPageIsRefused)
{
    const char *const refused[] = {
        "",
        "[]",
        "{\"paints\": [\"a\"], \"elements\": [[0, 1, 2]]}",
        // A parent, a paint, a text's element or its paint that is not there.
        "{\"paints\": [\"a\"], \"elements\": [[0, 0, 0, 1, 1, 0, 0, false, 1]]}",
        "{\"paints\": [\"a\"], \"elements\": [[0, 0, 0, 1, 1, -1, 1, false, 1]]}",
        "{\"paints\": [\"a\"], \"elements\": [], \"texts\": [[0, 0, 0, 1, 1, 7, 2, 0]]}",
        "{\"paints\": [\"a\"], \"elements\": [], \"texts\": [[-1, 0, 0, 1, 1, 7, 2, 1]]}",
    };
    for (const char *json : refused)
        EXPECT_FALSE(drawnPageFromJson(json)) << json;
    const std::optional<DrawnPage> page =
        drawnPageFromJson("{\"paints\": [\"red\\nbold\"], \"elements\": [[0, 1, 2, 3, 4, -1, 0, false, 1],"
                          "[5, 1, 2, 3, 4, 0, 0, true, 3]], \"texts\": [[1, 1.5, 2, 1, 1, -12345, 4, 0]]}");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->elements.size(), 2u);
    EXPECT_EQ(page->elements[1].place, 5);
    EXPECT_EQ(page->elements[1].parent, 0);
    EXPECT_EQ(page->elements[1].order, 3);
    EXPECT_TRUE(page->elements[1].drawsBox);
    EXPECT_FALSE(page->elements[0].drawsBox);
    ASSERT_EQ(page->texts.size(), 1u);
    EXPECT_EQ(page->texts[0].holder, 1);
    EXPECT_EQ(page->texts[0].box, QRectF(1.5, 2, 1, 1));
    EXPECT_EQ(page->texts[0].key, -12345);
    EXPECT_EQ(page->paints, (std::vector<QStringList>{{"red", "bold"}}));
}

} // namespace
