#pragma once

#include <QString>

// Where a text's page landmarks are, as the HTML tokenizer sees them: the first start tag of body, html and
// head, the first end tag of head and html, and the first body end tag after the body start tag. Comments,
// the content of script, style and other raw-text elements, and attribute values are never taken for tags.
// One pass over the text.
struct PageTags {
    qsizetype bodyStart = -1;  // the "<" of the body start tag
    qsizetype bodyEnd = -1;    // its ">", -1 when the tag never ends
    bool bodyEditable = false; // the body start tag has a contenteditable attribute
    qsizetype bodyEndTag = -1; // the "<" of the first "</body" after the body start tag
    qsizetype htmlStart = -1;
    qsizetype htmlStartEnd = -1;
    qsizetype headStart = -1;
    qsizetype headStartEnd = -1;
    qsizetype headEndTag = -1; // the "<" of "</head"
    qsizetype headEndTagEnd = -1;
    qsizetype htmlEndTag = -1;
};

PageTags scanPageTags(const QString &text);
