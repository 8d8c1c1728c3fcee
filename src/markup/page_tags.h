#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace markup {

// Where a text's page landmarks are, as a browser's parser (scripting off) sees them. The tokens come from
// HtmlTokenizer: comments (ended by "-->" or "--!>"), the content of script, style and other raw-text
// elements, and attribute values are never taken for tags. The head ends where the parser ends it: at
// "</head>", or at the first token that cannot stand in a head (text, a div, an img, a stray
// "</body>"...); that token starts the body when no body start tag does. One pass over the text.
struct PageTags {
    qsizetype htmlStart = -1;    // the html start tag before the body: its "<"
    qsizetype htmlStartEnd = -1; // one past its ">"
    qsizetype headStart = -1;    // the head start tag that opened the head
    qsizetype headStartEnd = -1;
    qsizetype headEndTag = -1; // the "</head>" that closed it while it was open
    qsizetype headEndTagEnd = -1;
    qsizetype bodyStart = -1;    // the body start tag that started the body: its "<" (-1: the body is implied)
    qsizetype bodyEnd = -1;      // its ">"
    bool bodyEditable = false;   // the document's first body start tag has a contenteditable attribute
    qsizetype contentStart = 0;  // where the body's content begins (the text's length: nothing starts it)
    qsizetype bodyEndTag = -1;   // the "<" of the body's first "</body>"
    qsizetype htmlEndTag = -1;   // the "<" of the body's first "</html>"
    qsizetype afterBody = -1;    // where the parser leaves the body: the first of those two (-1: never)
    bool anyHeadContent = false; // something stands before the body: a doctype, html, head or a head element

    bool explicitBody() const { return bodyStart >= 0; }
};

// untilBody: stop where the body's content starts (bodyEndTag, htmlEndTag and afterBody stay unknown).
PageTags scanPageTags(const QString &text, bool untilBody = false);

struct HtmlToken;
// Whether token k, after the body, is white space the editable page leaves out: white space only, next
// to a body or html end tag (the parser would add it to the end of the body).
bool isLooseSpaceAfterBody(QStringView text, const std::vector<HtmlToken> &tokens, std::size_t k);

} // namespace markup
