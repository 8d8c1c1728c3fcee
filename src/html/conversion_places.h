#pragma once

// What the conversion moved, as the engine drew the page before and after it: the start tags of both texts
// (their places in the source), the elements the engine made of them matched by those places, and the
// places whose boxes, text or paint differ. Text in, text out: the drawing itself is conversion_measure.h.

#include <QLatin1StringView>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The start tags of a page in order, as the engine's parser reads them (never inside a script, a style
// sheet, a comment or an attribute value): where each begins in the text and its name in lower case.
struct SourcePlaces {
    std::vector<qsizetype> starts;
    QStringList names;
};
SourcePlaces sourcePlaces(const QString &page);

// The attribute that carries a start tag's place (its index in SourcePlaces) into the drawn page.
inline constexpr QLatin1StringView kPlaceAttribute("data-zovezur-place");
// The page with each of its start tags carrying its place, right after the tag's name. The element the
// parser makes of a tag carries it, whatever the parser does with it (moves it out of a table, copies it
// when it closes misnested formatting); an element the parser implies (html, head, body, tbody) has none.
QString markedPage(const QString &page, const SourcePlaces &places);

// For each start tag of the original, the converted page's start tag that stands for it (-1 for none): the
// two lists of tags matched in order, an element the conversion renamed matching its new name (b and
// strong, font and span...), the tags the conversion added or removed matching nothing.
std::vector<int> matchPlaces(const SourcePlaces &original, const SourcePlaces &converted);

// An element as the engine drew it.
struct DrawnElement {
    int place = -1;        // its start tag
    QRectF box;            // its border box, in the page's coordinates (CSS pixels)
    int parent = -1;       // the nearest drawn element that holds it (an index into the same list); -1 for none
    int paint = 0;         // what it is painted with (an index into the page's paints)
    bool drawsBox = false; // it draws its box: a border, an outline, a shadow, a background of its own, or
                           // what it shows (an image, a control, a frame)
    int order = 0;         // where it comes in the page, among its elements and texts
};
// A text of the page (a text node that is not all white space) as the engine drew it.
struct DrawnText {
    int holder = -1; // the nearest element that holds it (else the last element before it); -1 for none
    QRectF box;      // the box round its glyphs
    int key = 0;     // its words (white space runs made one space), hashed
    int order = 0;
    int paint = 0; // its parent element's paint
};
// A page as the engine drew it: its elements and texts in document order, and what they are painted with
// (colours, fonts, borders, list markers; one value a property, in the same order for every paint).
struct DrawnPage {
    std::vector<DrawnElement> elements;
    std::vector<DrawnText> texts;
    std::vector<QStringList> paints;
};
// The drawn page from the page script's answer (element-boxes.js); nothing when it is not one.
std::optional<DrawnPage> drawnPageFromJson(const QByteArray &json);

// A line of the converted text where an element moved, by so many CSS pixels (rounded, at least 1), or
// was painted otherwise (0).
struct MovedPlace {
    int line = 0; // 1-based
    int distance = 0;
    bool operator==(const MovedPlace &) const = default;
};
// The lines of the converted text whose elements the engine drew elsewhere or otherwise than their
// originals, in order: what they draw (their texts, each matched with the original's by its words in order
// whichever element now holds it, and their boxes where they draw them) moved, grew or is painted otherwise
// by more than half a pixel, and not as what is drawn before it: what follows a paragraph that grew moves
// with it, and only the paragraph counts; what draws nothing is not compared (a line break, an inline
// element's box, the body's box that quirks mode stretched). Every page that draws anything otherwise has
// at least one such place.
// convertedOfOriginal is what matchPlaces answers; before holds the original drawn, after the converted.
std::vector<MovedPlace> movedPlaces(const DrawnPage &before, const DrawnPage &after,
                                    const std::vector<int> &convertedOfOriginal, const QString &converted,
                                    const SourcePlaces &convertedPlaces);

// What the measurement found: the places that moved, or why it could not measure.
struct ConversionMeasurement {
    std::optional<QString> notMeasured; // why it did not measure ("it did not load")
    std::vector<MovedPlace> moved;
};
// The summary's first line: "This page draws the same in this program's engine.", "N places moved when
// drawn in this program's engine: line 12 by 4 px, ..." (a few of them, then how many more), or that the
// page was not measured and why.
QString measuredFirstLine(const ConversionMeasurement &m);
