#pragma once

// What a page's former quirks or limited quirks mode drew otherwise, kept in the legacy style sheet as far as
// CSS can say it: the classes and rules of the keeps, and the walks that find the elements they are for.

#include "html/html5_conversion_reading.h"

namespace html5conv {

// The classes a table cell gets when no text of its own stands in its line, and their rules: in quirks and
// limited quirks mode such a line is as high as its images, with no room under them for the letters of a
// line of text, or as high as the text of its one inline element in that element's font, as a block of
// it is.
inline const QString kImageLineClass = QStringLiteral("legacy-image-line");
// An image that does not load shows its text in its place: in a font of its own.
inline const QString kImageLineRules[] = {
    QStringLiteral(
        ".legacy-image-line, .legacy-image-line :not(img) { font-size: 0 !important; line-height: 0 !important; }"),
    QStringLiteral(".legacy-image-line img { font-size: medium; line-height: normal; }")};
inline const QString kTextLineClass = QStringLiteral("legacy-text-line");
// A cell of lines of inline elements ignores its own line height, and an inline element without text of
// its own takes none either: the cell's line height is 0, and the elements that hold text have theirs.
// Nothing's display, box, margins or padding changes.
inline const QString kTextLineRules[] = {
    QStringLiteral(".legacy-text-line { line-height: 0 !important; }"),
    QStringLiteral(".legacy-text-line .legacy-line-text { line-height: normal; }")};
inline const QString kLineTextClass = QStringLiteral("legacy-line-text");
// A block whose first line is made of inline elements up to a line break right after them, and whose later
// lines have text of their own: only its first line ignores the block's line height.
inline const QString kFirstLineClass = QStringLiteral("legacy-first-line");
inline const QString kFirstLineRules[] = {
    QStringLiteral(".legacy-first-line::first-line { line-height: 0; }"),
    QStringLiteral(".legacy-first-line .legacy-line-text { line-height: normal; }")};
// The same with white space between the inline elements and the line break: on screen the engine drew that
// space as nothing, the first line as high as its inline elements; in print as a line of the block's own text.
inline const QString kSpacedFirstLineClass = QStringLiteral("legacy-spaced-first-line");
inline const QString kSpacedFirstLineRules[] = {
    QStringLiteral("@media screen { .legacy-spaced-first-line::first-line { line-height: 0; } }"),
    QStringLiteral(".legacy-spaced-first-line .legacy-line-text { line-height: normal; }")};

// What quirks mode draws otherwise, as far as CSS can say it, each for the elements it is about: the default
// margins at the top of the body and of table cells and a paragraph's at the bottom of a cell, the fonts of
// tables,
// the bottom margin of forms and the sizing of text fields.
struct QuirksRule {
    std::initializer_list<QStringView> elements; // a page with none of them needs no rule
    const char *rule;
    const char *described;
};
inline const QuirksRule kQuirksRules[] = {
    {{u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"blockquote", u"ul", u"ol", u"dl", u"menu", u"dir", u"pre",
      u"listing", u"xmp", u"plaintext"},
     ":is(body, td, th) > :is(p, h1, h2, h3, h4, h5, h6, blockquote, ul, ol, dl, menu, dir, pre, listing, xmp, "
     "plaintext):first-child:not(.legacy-after-text), :is(body, td, th) > :is(div, span, a, strong, em, code, del, "
     "small, sub, sup, nobr, font, b, i, u, s, strike, tt, big):first-child:not(.legacy-after-text) > :is(p, h1, h2, "
     "h3, h4, h5, h6, blockquote, ul, ol, dl, menu, dir, pre, listing, xmp, plaintext):first-child { margin-top: 0; }\n"
     ":is(td, th) > :is(p, pre, listing, xmp, plaintext):last-child, :is(td, th) > :is(div, span, a, strong, em, "
     "code, del, small, sub, sup, nobr, font, b, i, u, s, strike, tt, big):last-child > :is(p, pre, listing, xmp, "
     "plaintext):last-child { margin-bottom: 0; }",
     "the margins at the top of the body and of table cells and at the bottom of a cell's last paragraph"},
    {{u"table"},
     "table { font-size: medium; font-weight: normal; font-style: normal; font-variant: normal; line-height: normal; "
     "white-space: normal; text-align: start; }",
     "the fonts of tables"},
    {{u"form"}, "form { margin-bottom: 1em; }", "the bottom margin of forms"},
    {{u"input", u"textarea"},
     "input:not([type=\"image\" i]), textarea { box-sizing: border-box; }",
     "the sizing of text fields"},
};

// A block that is its cell's or the body's first element but has text before it: quirks mode kept its top
// margin, which :first-child cannot tell.
inline const QString kAfterTextClass = QStringLiteral("legacy-after-text");

// A table cell or other block whose one line no text of its own stands in: in quirks and limited quirks
// mode the line is as high as what stands in it (a cell's images, or the text of its inline elements in
// their own font), without the room a line of the block's own font takes.
struct LineCell {
    qsizetype position;        // the block's start tag
    bool imagesOnly;           // no text at all
    bool cell = true;          // a table cell
    bool item = false;         // a list item, whose first line is a division's or heading's
    bool superscripts = false; // all its text stands in superscripts
    bool firstLine = false;    // only its first line, up to a line break, is made of inline elements
    bool spaced = false;       // with white space before that line break
    bool term = false;         // a term or description whose text stands in code or a smaller font
    bool operator<(const LineCell &other) const { return position < other.position; }
};

bool isPhrasing(QStringView name);

// The blocks of one line (cells), and the inline elements in them that hold text of their own (holders, in
// order). A cell may hold the lines of images too, and divisions of such lines. brokenLines gets the blocks
// of several lines, one of them made of images (or, in quirks mode, smaller text) up to a line break;
// (The text is the element step's: a font element of a smaller size is a span of a class of the legacy layer.)
struct LineScan {
    std::vector<LineCell> cells;
    std::vector<qsizetype> holders;
    int emptyBeforeHeadings = 0;
    std::vector<qsizetype> brokenLines;
};
LineScan lineCells(QStringView t, const HeadScan &head, bool quirks);
// The blocks of the quirks rule on first children that are the first element of a cell or of the body, with
// text of the cell's or body's own before them: the positions of their start tags, in order.
std::vector<qsizetype> blocksAfterText(QStringView t);
// The places Firefox draws otherwise after the conversion, where one rule cannot hold both engines: what the
// original looked like there differs between Firefox and this program's engine (the keeps follow this
// engine), or Firefox has no way to draw the keep (a line box's height set for the first line alone). Each is
// counted, described for the summary and placed by the start tags of its elements.
struct OtherEnginePlaces {
    const char *one;  // described after the count: "1 table cell ..."
    const char *many; // "2 table cells ..."
    std::vector<qsizetype> at;
};
std::vector<OtherEnginePlaces> firefoxPlaces(QStringView t, RenderingMode formerMode, const LineScan &lines);

// The body's first block of the quirks rule on first children (a heading, a paragraph...) where an element
// stands before it that the page's style sheets may take out of the flow (they position something fixed or
// absolute): quirks mode drew that block's top margin as the first one's, which the rule cannot tell. The
// positions of their start tags.
std::vector<qsizetype> blocksAfterOutOfFlow(QStringView t, const QStringList &linkedSheets);

// The paragraphs that hold a table in quirks mode, where a table does not end the paragraph it starts in,
// and the last table of each: the positions of their start tags, in order (around). Of those last tables,
// the ones that text or an image of the paragraph follows (textAfter), in order.
struct ParagraphTables {
    std::vector<qsizetype> around, textAfter;
};
ParagraphTables paragraphsAroundTables(QStringView t);

// n and the word for one or for more.
QString counted(qsizetype n, const char *one, const char *more);

// ---- the keeps of the attribute step ----

// What the former rendering mode adds to a start tag.
struct ModeChange {
    QString declarations; // of its own
    const QString *lineClass = nullptr;
    bool afterText = false; // kAfterTextClass
};

// What the page's former quirks or limited quirks mode needs kept, found before the attribute step's walk: the
// blocks of one line and the elements holding their text, what no keep holds, and the paragraphs that hold
// tables.
struct ModeKeeps {
    LineScan scan;                         // its cells and holders: those that keep their height
    std::vector<qsizetype> imageLinesLeft; // left as they now draw: the page's rules add text to them
    std::vector<qsizetype> textLinesLeft;  // left: the page's sheets set line heights
    ParagraphTables paragraphTables;
    std::vector<qsizetype> paragraphsGoOn;  // last tables whose paragraph's text goes on after them, kept
    std::vector<qsizetype> paragraphsMoved; // the same, whose paragraph no keep holds
    std::vector<qsizetype> afterText;
    std::vector<qsizetype> afterOutOfFlow; // blocksAfterOutOfFlow
};
ModeKeeps modeKeeps(QStringView t, const HeadScan &head, RenderingMode formerMode, const QStringList &linkedSheets);

// The class of a paragraph begun after a table for the paragraph's text after it.
inline const QString kAfterTableClass = QStringLiteral("legacy-after-table");

// What the former rendering mode adds to the start tag at position (named name) of the page the keeps were
// found in.
ModeChange modeChangeAt(const ModeKeeps &keeps, qsizetype position, QStringView name);

// The rules of the former quirks mode the page needs (those of kQuirksRules whose elements it has), into the
// sheet, and the line of the log that says what the sheet keeps of the former mode.
void logModeKept(QStringList &log, const ModeKeeps &keeps, const bool (&quirksRuleApplies)[std::size(kQuirksRules)],
                 RenderingMode formerMode, LegacySheet &sheet);

// Places no keep holds: how many, what they are, where (start tags in the page).
struct PlacesMoved {
    qsizetype count;
    QString described;
    std::vector<qsizetype> at;
};
std::vector<PlacesMoved> modeMoves(QStringView t, const ModeKeeps &keeps, RenderingMode formerMode,
                                   const QStringList &linkedSheets);

} // namespace html5conv
