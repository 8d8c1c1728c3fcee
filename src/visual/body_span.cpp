#include "visual/body_span.h"

#include "visual/page_tags.h"

BodySpan findBodySpan(const QString &s)
{
    const int n = s.size();
    const PageTags tags = scanPageTags(s);
    BodySpan span;
    if (tags.bodyStart >= 0) {
        span.kind = BodySpan::Kind::Body;
        span.tagStart = tags.bodyStart;
        span.contentStart = tags.bodyEnd >= 0 ? tags.bodyEnd + 1 : n;
        if (tags.bodyEndTag >= 0)
            span.contentEnd = tags.bodyEndTag;
        else if (tags.htmlEndTag >= span.contentStart)
            span.contentEnd = tags.htmlEndTag;
        else
            span.contentEnd = n;
        return span;
    }
    if (tags.htmlStart >= 0 || tags.headStart >= 0) {
        // The body the browser makes starts after the head (or the html start tag when there is no head)
        // and runs to the html end tag.
        span.kind = BodySpan::Kind::ImplicitBody;
        if (tags.headEndTag >= 0)
            span.contentStart = tags.headEndTagEnd;
        else if (tags.headStart < 0)
            span.contentStart = tags.htmlStartEnd;
        else
            span.contentStart = tags.htmlEndTag >= 0 ? tags.htmlEndTag : n; // an unclosed head: add after it
        span.contentEnd = tags.htmlEndTag >= span.contentStart ? tags.htmlEndTag : n;
        return span;
    }
    span.kind = BodySpan::Kind::Fragment;
    span.contentEnd = n;
    return span;
}
