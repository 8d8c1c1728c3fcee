#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// What a page's style sheets say about the white space of its elements, as far as a formatter that adds and
// removes white space between tags must know it: which elements may keep their white space (white-space pre,
// pre-wrap, pre-line or break-spaces), which may be drawn inline (display inline, contents, ruby...) and
// which get a ::before or ::after box (a content other than none or normal), so that white space at the end
// of their content may show. The sheets are read with markup/css_scan.h. Each answer errs on the side of "may": a rule is
// read by the last part of each of its selectors (its subject) alone, one of the subject's ids or classes or
// its type standing for all its conditions; a subject with none of them, an escaped name, or a value that
// comes from a variable counts for every element.

namespace pagewhitespace {

// The elements the rules of one kind may reach.
struct ElementSelection {
    bool all = false;
    QSet<QString> names;   // lower case
    QSet<QString> classes; // lower case: a quirks-mode page matches them so
    QSet<QString> ids;     // lower case
    bool isEmpty() const { return !all && names.isEmpty() && classes.isEmpty() && ids.isEmpty(); }
};

struct WhiteSpaceRules {
    ElementSelection keepsWhiteSpace;
    ElementSelection mayBeInline;
    ElementSelection generatesContent; // read by the subject the pseudo-element belongs to
    // Reads the rules of one style sheet's text, inside @media, @supports and the like too.
    void addSheet(QStringView css);
};

WhiteSpaceRules readRules(const QStringList &sheets);

// Whether a list of declarations (a style attribute's value) may keep white space, or make its element inline.
bool declarationsKeepWhiteSpace(QStringView declarations);
bool declarationsMayBeInline(QStringView declarations);

} // namespace pagewhitespace
