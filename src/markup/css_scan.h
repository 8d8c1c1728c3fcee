#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// The one reader of CSS text: every reader of a page's style sheets (the body-style commands, the page's
// files, the HTML5 conversion, the formatters, the export) walks its rules, declarations and references
// here, so that each sees the same sheet. It reads as a browser's CSS parser does: comments run to "*/" or
// the end of the text, a string to its closing quote or to the line break that cuts it short (a string
// cut so is no value), "\" escapes the next character or up to six hex digits, and brackets, strings and
// comments nest as the parser nests them ("{", "(" and "[" each close with their own bracket; a closing
// bracket of another kind closes nothing). The end of the text closes whatever is open.

namespace markup {

// Whether c belongs in a CSS name: a letter, a digit, "-", "_" or any character past ASCII.
bool isCssNameChar(QChar c);
// CSS's white space: space, tab, line feed, carriage return, form feed.
bool isCssSpace(QChar c);

// Past the comment, string or escape that begins at i; i when none begins there.
qsizetype cssSkip(QStringView css, qsizetype i);
// The bracket that closes the "{", "(" or "[" at open (brackets nested inside, strings, comments and
// escapes passed over); css.size() when nothing closes it.
qsizetype cssClosing(QStringView css, qsizetype open);
// Past the white space and comments from i, up to end.
qsizetype cssSkipBlank(QStringView css, qsizetype i, qsizetype end);
// CSS text with its escapes read ("\31 " is "1", "\)" is ")"); a line break escaped in a string goes.
QString cssUnescape(QStringView raw);

// One rule of a sheet. A style rule's prelude is its selector list; an at-rule's its "@name" and what
// follows up to its block or its ";".
struct CssRule {
    qsizetype start = 0;      // the prelude's first character (an at-rule's "@")
    qsizetype preludeEnd = 0; // its block's "{", a statement's ";", or where the statement ends
    qsizetype blockEnd = -1;  // the "}" that closes its block (the end of the text when none does); -1: a statement
    bool at = false;          // an at-rule
    QString name;             // an at-rule's name in lower case, escapes read, without "@"
    int depth = 0;            // how many group rules (@media and the like) it stands in
    bool tooDeep = false;     // a group rule whose rules the reader does not walk: kMaxCssNesting groups enclose it

    bool hasBlock() const { return blockEnd >= 0; }
    qsizetype blockStart() const { return preludeEnd + 1; }
    // Past the rule: past its "}" or ";".
    qsizetype end(QStringView css) const;
    // An at-rule whose block holds rules: @media, @supports, @layer, @container, @document, @scope and the like.
    bool isGroup() const;
    QStringView prelude(QStringView css) const;
    QStringView block(QStringView css) const;
};

// How deep the readers walk into rules nested in rules: a group deeper than this (or a rule nested so deep
// in rules) is taken as one whose content they cannot tell, so that no sheet costs more than this many
// passes over its text.
constexpr int kMaxCssNesting = 32;

// The rules of a sheet (or of [from, to)) in order: a group rule, then, unless told otherwise, the rules
// inside its block (no deeper than kMaxCssNesting groups). White space, comments, a stray ";" or "}" between rules and the "<!--" and "-->" that
// old pages put around a sheet are passed over. A style rule's prelude runs to its "{" (a ";" is part of
// it); one that no "{" ends is no rule.
class CssRuleReader {
public:
    explicit CssRuleReader(QStringView css, bool intoGroups = true, qsizetype from = 0, qsizetype to = -1);
    bool next(CssRule &rule);

private:
    QStringView m_css;
    bool m_intoGroups;
    qsizetype m_pos;
    qsizetype m_to;
    std::vector<qsizetype> m_groupEnds; // the "}" of each group whose rules are being read
};

// One item of a declaration block: a declaration, or a rule nested in the block (a selector or an
// at-rule, with a block of its own or ended by ";").
struct CssDeclaration {
    qsizetype start = 0;
    qsizetype end = 0;       // past its ";"; without one, past its value; a nested rule's past its "}" or ";"
    qsizetype nameStart = 0; // the property's name, trimmed
    qsizetype nameEnd = 0;
    qsizetype valueStart = 0; // its value, trimmed ("!important" included)
    qsizetype valueEnd = 0;
    bool semicolon = false; // ends with its own ";"
    bool nestedRule = false;

    QStringView name(QStringView css) const { return css.sliced(nameStart, nameEnd - nameStart); }
    QStringView value(QStringView css) const { return css.sliced(valueStart, valueEnd - valueStart); }
};

// The items of the declaration block [from, to), in order. A declaration is a name, ":" and its value up
// to a ";" outside brackets; an item without ":" is a name without a value. An item whose "{" comes before
// its ";" is a nested rule, unless it is a custom property ("--name"), whose value may hold braces.
class CssDeclarationReader {
public:
    CssDeclarationReader(QStringView css, qsizetype from, qsizetype to);
    explicit CssDeclarationReader(QStringView declarations) : CssDeclarationReader(declarations, 0, declarations.size())
    {
    }
    bool next(CssDeclaration &declaration);

private:
    QStringView m_css;
    qsizetype m_pos;
    qsizetype m_to;
};

// The selectors of a selector list: split at its commas outside brackets, strings and escapes, each
// trimmed; empty ones left out.
QList<QStringView> cssSelectors(QStringView selectorList);

// Whether a content value generates a box: anything but none and normal.
bool cssContentGeneratesBox(QStringView value);
// Whether a selector's subject has a ::before or ::after (or :before, :after) pseudo-element.
bool cssSelectsBeforeOrAfter(QStringView selector);

// A reference in a sheet: the value of a url() or of an @import rule (a string or a url()), which names a
// style sheet.
struct CssReference {
    QString value;       // with its escapes read, without quotes and the white space around it
    qsizetype start = 0; // [start, end): where it is written in the sheet, between the quotes or parentheses
    qsizetype end = 0;
    QChar quote; // the quote around it, or none
    bool import = false;
};
// The references of a sheet, in order. A url() is a function named url (any letter case, escapes read)
// and nothing else: "myurl(" is not one; an unquoted one that holds white space inside, a quote or "("
// (a bad url) is none, and neither is a string cut short by a line break. Comments and strings hold none.
// An @import counts wherever it stands outside comments and strings.
QList<CssReference> cssReferences(QStringView css);

} // namespace markup
