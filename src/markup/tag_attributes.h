#pragma once

#include "markup/html_tokens.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace markup {

// Reading the attributes of a start tag in source text, as the browser splits them: a name runs to white
// space, "/", ">" or "="; a value is double-quoted, single-quoted or unquoted (up to white space or ">").
// Quotes count only around a value, so a ">" inside a quoted value does not end the tag.

// One attribute found in a start tag; every index is into the text searched.
struct TagAttribute {
    QString value;            // as written, without its quotes; entities are not decoded; empty without "="
    qsizetype start = 0;      // the attribute's name
    qsizetype end = 0;        // just past the attribute (past the closing quote)
    qsizetype valueStart = 0; // the value's first character (inside the quotes)
    qsizetype valueEnd = 0;   // just past the value's last character (at the closing quote)
    bool hasValue = false;    // written with "="
};

// The first attribute of that name (a whole name, ASCII letter case ignored: "data-href" is not "href")
// in the start tag beginning at tagStart (its "<"). Nothing when the tag has no such attribute.
std::optional<TagAttribute> findAttribute(QStringView text, QStringView name, qsizetype tagStart = 0);

// The ">" that ends the start tag beginning at tagStart (its "<"): the first one outside quoted values;
// -1 when the text ends first.
qsizetype startTagEnd(QStringView text, qsizetype tagStart = 0);

// The value of the attribute name (a whole name, letter case ignored) of the start tag that begins at
// tagStart, as written (double-quoted, single-quoted or unquoted, entities not decoded); empty when the
// tag has no such attribute. The attribute reader of the link and image commands.
QString ExtractAttribute(QStringView text, QStringView name, qsizetype tagStart = 0);

// One attribute of a start tag with its name as written.
struct NamedTagAttribute {
    QString name;
    TagAttribute attribute;
};

// Every attribute of the start tag beginning at tagStart (its "<"), in the order written.
QList<NamedTagAttribute> startTagAttributes(QStringView text, qsizetype tagStart = 0);

// A change of a start tag's text: [from, to) becomes replacement.
struct TagTextEdit {
    qsizetype from = 0;
    qsizetype to = 0;
    QString replacement;
};

// The edits that remove the attributes removed (found in tag, none twice) with the white space before
// each: one edit for each run of them that no kept attribute stands in, in the order written. What stays
// reads as it did, no two attributes joined and no white space doubled: where something other than white
// space or the tag's ">" follows a run directly (another attribute, or the "/" of "/>"), one space takes
// its place; where a bare name stands before a run and an attribute whose name begins with "=" after it
// (which the name would take as its value), a "/" does.
std::vector<TagTextEdit> attributeRemovals(QStringView tag, std::vector<TagAttribute> removed);
// The edit that removes attribute a alone.
TagTextEdit attributeRemoval(QStringView tag, const TagAttribute &a);

// Appends text with the edits made to out: edits in the order of where they start, those at one place in
// the order they were given. The edits never overlap.
void appendEdited(QString &out, QStringView text, std::vector<TagTextEdit> &edits);

} // namespace markup
