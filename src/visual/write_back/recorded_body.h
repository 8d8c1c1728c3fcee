#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

// The body the visual page recorded, read as the engine writes a body out: every element as its start tag
// (attribute values in double quotes) and, unless it is void, its content and its end tag; text escaped
// except inside the raw-text elements (script, style, xmp, iframe, noembed, noframes, plaintext); comments
// whole. The page tells where it changed by the place of the changed children in its tree, and this finds
// the characters those children took in the recorded text.

// A run of children of one element of the body (the container), between two of its element children that
// did not change, or its first or last child.
struct RecordedPlace {
    // The container: from the body down, the element-child index and the name of each element on the way
    // (the body itself: none).
    QList<int> path;
    QStringList names;
    // The element child just before the run, by its index among the container's element children; -1: the
    // run starts with the container's content.
    int before = -1;
    QString beforeName;
    // The element child just after the run, by how many element children follow it; -1: the run ends with
    // the container's content.
    int afterFromEnd = -1;
    QString afterName;
};

struct RecordedRange {
    bool ok = false; // false: the recorded text does not hold that place (nothing else is set)
    qsizetype from = 0;
    qsizetype to = 0;
};

// The content of the recorded body's large elements, so that finding a place reads only the start tags on
// its way: by where an element's content starts (0 for the body itself), where it ends and where each of
// its element children starts. Only elements whose content is at least `large` characters are in it.
struct RecordedIndex {
    struct Content {
        qsizetype end = 0;
        std::vector<qsizetype> children;
    };
    std::unordered_map<qsizetype, Content> contents;
};
// The index of the recorded text; empty when the text cannot be read as a written-out body.
RecordedIndex indexRecordedBody(QStringView recorded, qsizetype large = 64 * 1024);

// The characters of the recorded body the run took: from the end of the element before it (or the end of
// the container's start tag) to the start of the element after it (or of the container's end tag). index:
// indexRecordedBody() of this very text.
RecordedRange locateRecordedRange(QStringView recorded, const RecordedPlace &place,
                                  const RecordedIndex *index = nullptr);

// The number of elements in the recorded body as the page counts them (a template's content is apart from
// the page's tree); -1 when the text cannot be read as a written-out body.
qsizetype countRecordedElements(QStringView recorded);
