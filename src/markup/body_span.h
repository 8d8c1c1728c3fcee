#pragma once

#include <QString>

namespace markup {

// Where a document's body content lies, found by reading the markup as a browser's parser does (see
// scanPageTags): a "<body" inside a comment, a script or style, a title or textarea, or an attribute value
// is not the body start tag, and a page that leaves out its html, head and body tags still keeps its head.
struct BodySpan {
    enum class Kind {
        Body,         // an explicit body start tag starts the body
        ImplicitBody, // the body starts without a tag, after what the parser puts into the head
        Fragment,     // nothing stands before the body content: the whole text is content
    };
    Kind kind = Kind::Fragment;
    qsizetype tagStart = -1;    // Body: where the body start tag begins
    qsizetype contentStart = 0; // first character of the body content
    qsizetype contentEnd = 0;   // where the parser leaves the body ("</body>" or "</html>"), else the end
};

BodySpan findBodySpan(const QString &html);

} // namespace markup
