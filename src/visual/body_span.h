#pragma once

#include <QString>

// Where a document's body content lies, found by reading the markup as a browser would: a "<body" inside
// a comment, a script or style, a title or textarea, or an attribute value is not the body start tag.
struct BodySpan {
    enum class Kind {
        Body,         // an explicit <body> start tag
        ImplicitBody, // no <body> tag, but <html> or <head>: the body is what follows the head
        Fragment,     // no <html>, <head> or <body>: the whole text is content
    };
    Kind kind = Kind::Fragment;
    int tagStart = -1;    // Body: where the "<body" start tag begins
    int contentStart = 0; // first character of the body content
    int contentEnd = 0;   // one past the last character of the body content
};

BodySpan findBodySpan(const QString &html);
