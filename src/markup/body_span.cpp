/*
 * Turns the offsets that one tag scan found into a body span: an explicit body tag outranks head
 * content, and a negative afterBody becomes the text's size.
 */
#include "markup/body_span.h"

#include "markup/page_tags.h"

namespace markup {

BodySpan findBodySpan(const QString &s)
{
    const PageTags tags = scanPageTags(s);
    BodySpan span;
    span.kind = tags.explicitBody() ? BodySpan::Kind::Body
        : tags.anyHeadContent       ? BodySpan::Kind::ImplicitBody
                                    : BodySpan::Kind::Fragment;
    span.tagStart = tags.bodyStart;
    span.contentStart = tags.contentStart;
    span.contentEnd = tags.afterBody >= 0 ? tags.afterBody : s.size();
    return span;
}

} // namespace markup
