#include "markup/page_tags.h"

#include "markup/html_tokens.h"

namespace markup {

namespace {

bool anyOf(QStringView text, const HtmlToken &t, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (tagNameIs(text, t, name))
            return true;
    return false;
}

bool hasAttribute(QStringView text, const HtmlToken &t, const char *lowerName)
{
    for (const HtmlAttribute &a : tagAttributes(text, t)) {
        if (text.sliced(a.nameStart, a.nameEnd - a.nameStart).compare(QLatin1String(lowerName), Qt::CaseInsensitive)
            == 0)
            return true;
    }
    return false;
}

// The first character of a text token that is not white space, or -1.
qsizetype firstNonSpace(QStringView text, const HtmlToken &t)
{
    for (qsizetype i = t.start; i < t.end; ++i)
        if (!isHtmlSpace(text[i]))
            return i;
    return -1;
}

} // namespace

PageTags scanPageTags(const QString &textString, bool untilBody)
{
    const QStringView text(textString);
    PageTags tags;
    tags.contentStart = text.size();

    enum class Mode { Initial, BeforeHtml, BeforeHead, InHead, InHeadNoscript, AfterHead, InBody } mode = Mode::Initial;
    int templateDepth = 0; // template content inside the head
    HtmlTokenizer tokenizer(text);
    HtmlToken t;
    bool started = false;    // the body has started
    bool sawBodyTag = false; // a body start tag was seen
    while (tokenizer.next(t)) {
        using Kind = HtmlToken::Kind;
        if (started) {
            if (untilBody)
                break;
            if (t.kind == Kind::StartTag && tagNameIs(text, t, "body") && !sawBodyTag) {
                sawBodyTag = true;
                tags.bodyEditable = hasAttribute(text, t, "contenteditable");
            } else if (t.kind == Kind::EndTag) {
                if (tags.bodyEndTag < 0 && tagNameIs(text, t, "body"))
                    tags.bodyEndTag = t.start;
                else if (tags.htmlEndTag < 0 && tagNameIs(text, t, "html"))
                    tags.htmlEndTag = t.start;
                if (tags.afterBody < 0 && (tags.bodyEndTag >= 0 || tags.htmlEndTag >= 0))
                    tags.afterBody = t.start;
            }
            continue;
        }
        if (t.kind == Kind::Ignored) {
            // "</>" is nothing; a tag that the text ends inside is dropped, and the body the parser makes at
            // the end of the text starts before it.
            if (text[t.end - 1] != QLatin1Char('>')) {
                started = true;
                tags.contentStart = t.start;
            }
            continue;
        }

        const bool text_ = t.kind == Kind::Text;
        const bool blank = text_ && t.textKind == HtmlToken::TextKind::Data && firstNonSpace(text, t) < 0;
        const bool start = t.kind == Kind::StartTag;
        const bool end = t.kind == Kind::EndTag;
        // The body starts at this token (at its first character that is not white space).
        const auto startBody = [&] {
            started = true;
            mode = Mode::InBody;
            tags.contentStart = text_ ? firstNonSpace(text, t) : t.start;
            if (text_ && tags.contentStart < 0)
                tags.contentStart = t.start;
            // The token is the body's first: a closing landmark is seen at once.
            if (end && tagNameIs(text, t, "body"))
                tags.bodyEndTag = tags.afterBody = t.start;
            else if (end && tagNameIs(text, t, "html"))
                tags.htmlEndTag = tags.afterBody = t.start;
            else if (start && tagNameIs(text, t, "body")) {
                sawBodyTag = true;
                tags.bodyEditable = hasAttribute(text, t, "contenteditable");
            }
        };

        if (templateDepth > 0) {
            if (start && tagNameIs(text, t, "template"))
                ++templateDepth;
            else if (end && tagNameIs(text, t, "template"))
                --templateDepth;
            continue;
        }

        bool reprocess = true;
        while (reprocess && !started) {
            reprocess = false;
            switch (mode) {
            case Mode::Initial:
                if (blank || t.kind == Kind::Comment)
                    break;
                if (t.kind == Kind::Doctype) {
                    tags.anyHeadContent = true;
                    mode = Mode::BeforeHtml;
                    break;
                }
                mode = Mode::BeforeHtml;
                reprocess = true;
                break;
            case Mode::BeforeHtml:
                if (blank || t.kind == Kind::Comment || t.kind == Kind::Doctype)
                    break;
                if (start && tagNameIs(text, t, "html")) {
                    tags.htmlStart = t.start;
                    tags.htmlStartEnd = t.end;
                    tags.anyHeadContent = true;
                    mode = Mode::BeforeHead;
                    break;
                }
                if (end && !anyOf(text, t, {"head", "body", "html", "br"}))
                    break;
                mode = Mode::BeforeHead;
                reprocess = true;
                break;
            case Mode::BeforeHead:
                if (blank || t.kind == Kind::Comment || t.kind == Kind::Doctype)
                    break;
                if (start && tagNameIs(text, t, "html"))
                    break;
                if (start && tagNameIs(text, t, "head")) {
                    tags.headStart = t.start;
                    tags.headStartEnd = t.end;
                    tags.anyHeadContent = true;
                    mode = Mode::InHead;
                    break;
                }
                if (end && !anyOf(text, t, {"head", "body", "html", "br"}))
                    break;
                mode = Mode::InHead;
                reprocess = true;
                break;
            case Mode::InHead:
                if (blank || t.kind == Kind::Comment || t.kind == Kind::Doctype)
                    break;
                if (text_ && t.textKind != HtmlToken::TextKind::Data)
                    break; // the content of a title, style or script of the head
                if (start && tagNameIs(text, t, "html"))
                    break;
                if (start
                    && anyOf(text, t,
                             {"base", "basefont", "bgsound", "link", "meta", "title", "noframes", "style", "script"})) {
                    tags.anyHeadContent = true;
                    break;
                }
                if (start && tagNameIs(text, t, "noscript")) {
                    tags.anyHeadContent = true;
                    mode = Mode::InHeadNoscript;
                    break;
                }
                if (start && tagNameIs(text, t, "template")) {
                    tags.anyHeadContent = true;
                    templateDepth = 1;
                    break;
                }
                if (start && tagNameIs(text, t, "head"))
                    break;
                if (end && tagNameIs(text, t, "head")) {
                    tags.headEndTag = t.start;
                    tags.headEndTagEnd = t.end;
                    mode = Mode::AfterHead;
                    break;
                }
                if (end && !anyOf(text, t, {"body", "html", "br"}))
                    break;
                mode = Mode::AfterHead;
                reprocess = true;
                break;
            case Mode::InHeadNoscript:
                if (blank || t.kind == Kind::Comment || t.kind == Kind::Doctype)
                    break;
                if (text_ && t.textKind != HtmlToken::TextKind::Data)
                    break;
                if (start
                    && anyOf(text, t,
                             {"html", "basefont", "bgsound", "link", "meta", "noframes", "style", "head", "noscript"}))
                    break;
                if (end && tagNameIs(text, t, "noscript")) {
                    mode = Mode::InHead;
                    break;
                }
                if (end && !tagNameIs(text, t, "br"))
                    break;
                mode = Mode::InHead; // anything else closes the noscript element and goes on in the head
                reprocess = true;
                break;
            case Mode::AfterHead:
                if (blank || t.kind == Kind::Comment || t.kind == Kind::Doctype)
                    break;
                if (text_ && t.textKind != HtmlToken::TextKind::Data)
                    break;
                if (start && (tagNameIs(text, t, "html") || tagNameIs(text, t, "head")))
                    break;
                if (start && tagNameIs(text, t, "body")) {
                    tags.bodyStart = t.start;
                    tags.bodyEnd = t.end - 1;
                    tags.bodyEditable = hasAttribute(text, t, "contenteditable");
                    sawBodyTag = true;
                    started = true;
                    mode = Mode::InBody;
                    tags.contentStart = t.end;
                    break;
                }
                if (start
                    && anyOf(text, t,
                             {"base", "basefont", "bgsound", "link", "meta", "noframes", "script", "style", "title"})) {
                    tags.anyHeadContent = true;
                    break;
                }
                if (start && tagNameIs(text, t, "template")) {
                    templateDepth = 1;
                    break;
                }
                if (end && !anyOf(text, t, {"body", "html", "br"}))
                    break;
                startBody(); // the body is implied here
                break;
            case Mode::InBody: break;
            }
        }
    }
    return tags;
}

bool isLooseSpaceAfterBody(QStringView text, const std::vector<HtmlToken> &tokens, std::size_t k)
{
    const HtmlToken &t = tokens[k];
    if (t.kind != HtmlToken::Kind::Text || t.textKind != HtmlToken::TextKind::Data)
        return false;
    for (qsizetype i = t.start; i < t.end; ++i)
        if (!isHtmlSpace(text[i]))
            return false;
    const auto landmark = [&](std::size_t n) {
        const HtmlToken &u = tokens[n];
        return u.kind == HtmlToken::Kind::EndTag && (tagNameIs(text, u, "body") || tagNameIs(text, u, "html"));
    };
    return (k > 0 && landmark(k - 1)) || (k + 1 < tokens.size() && landmark(k + 1));
}

} // namespace markup
