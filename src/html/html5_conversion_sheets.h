#pragma once

// The page's own style sheets, as the HTML5 conversion needs them: which element names their selectors
// name, so that an element the conversion would rename is left as it is wherever the page's rules would
// then reach it otherwise.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace html5sheets {

// The element names (lower case) that the selectors of style sheets name: in any compound selector (named),
// and in one with no class, id or attribute test of its own (bare), which an element without them matches.
struct StyledNames {
    QSet<QString> named;
    QSet<QString> bare;
    void add(QStringView css);
};

// The text of the style elements in the page, as its tokenizer reads them (a "<style" in a comment or a
// script is none).
QStringList styleElementTexts(QStringView page);

// The text of the local style sheets the page links to (link elements whose rel names a stylesheet), and of
// the sheets these and the page's style elements import, in cascade order, as pageStyleSheets reads them for
// a page in folder (its base element followed); sheets of another host or scheme are not read. An empty
// folder reads none.
QStringList linkedStyleSheets(QStringView page, const QString &folder);

// Whether the page (its style elements and style attributes) or the sheets it links to set a line height,
// with line-height or a font shorthand that holds one ("/" after the size).
bool setsLineHeights(QStringView page, const QStringList &linkedSheets);

// Whether the page's style attributes, or a rule of its style sheets (its style elements and linkedSheets) whose
// selectors name one of the elements names (lower case), set a font: font, font-family or font-size.
bool setsFontsOf(QStringView page, const QStringList &linkedSheets, std::initializer_list<QStringView> names);

// Whether the page (its style elements and style attributes) or the sheets it links to make any element an
// inline block (a display of inline-block, inline-table, inline-flex or inline-grid): an element that holds
// nothing takes no room in a line otherwise.
bool makesInlineBlocks(QStringView page, const QStringList &linkedSheets);

// Whether the page's style sheets (its style elements and the sheets it links to) add text with ::before or
// ::after (the single-colon forms too): a rule for one that gives it a content other than none or normal.
bool generatesText(QStringView page, const QStringList &linkedSheets);

// The values of the page (its style sheets, style attributes and a table's height) that quirks mode read
// otherwise: percentage heights, lengths without a unit, colours without "#". How many, and which kinds
// (their names joined).
std::pair<qsizetype, QString> quirksValues(QStringView page, const QStringList &linkedSheets);

} // namespace html5sheets
