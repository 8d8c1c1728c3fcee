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

// The scan of a page's tags, one token at a time: the insertion modes of the head, then the landmarks after
// the body has started.
class PageScan {
public:
    PageScan(QStringView text, bool untilBody) : text(text), untilBody(untilBody) { tags.contentStart = text.size(); }

    // Takes in the next token; false when the scan stops here.
    bool take(const HtmlToken &token)
    {
        if (started) {
            if (untilBody)
                return false;
            afterBodyStart(token);
            return true;
        }
        if (token.kind == Kind::Ignored) {
            ignored(token);
            return true;
        }
        see(token);
        if (templateDepth > 0) {
            insideTemplate();
            return true;
        }
        bool reprocess = true;
        while (reprocess && !started)
            reprocess = inMode();
        return true;
    }

    PageTags tags;

private:
    using Kind = HtmlToken::Kind;
    enum class Mode { Initial, BeforeHtml, BeforeHead, InHead, InHeadNoscript, AfterHead, InBody };

    // The body tag and the closing landmarks, once the body has started.
    void afterBodyStart(const HtmlToken &t)
    {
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
    }

    // "</>" is nothing; a tag that the text ends inside is dropped, and the body the parser makes at the end of
    // the text starts before it.
    void ignored(const HtmlToken &t)
    {
        if (text[t.end - 1] != QLatin1Char('>')) {
            started = true;
            tags.contentStart = t.start;
        }
    }

    // Notes what kind of token the modes look at.
    void see(const HtmlToken &token)
    {
        t = &token;
        text_ = token.kind == Kind::Text;
        blank = text_ && token.textKind == HtmlToken::TextKind::Data && firstNonSpace(text, token) < 0;
        start = token.kind == Kind::StartTag;
        end = token.kind == Kind::EndTag;
    }

    // Template content inside the head: only nested templates count.
    void insideTemplate()
    {
        if (start && tagNameIs(text, *t, "template"))
            ++templateDepth;
        else if (end && tagNameIs(text, *t, "template"))
            --templateDepth;
    }

    // The current token in the current mode; true when it is to be seen again in the mode it moved to.
    bool inMode()
    {
        switch (mode) {
        case Mode::Initial: return initial();
        case Mode::BeforeHtml: return beforeHtml();
        case Mode::BeforeHead: return beforeHead();
        case Mode::InHead: return inHead();
        case Mode::InHeadNoscript: return inHeadNoscript();
        case Mode::AfterHead: return afterHead();
        case Mode::InBody: break;
        }
        return false;
    }

    bool skipped() const { return blank || t->kind == Kind::Comment || t->kind == Kind::Doctype; }

    bool initial()
    {
        if (blank || t->kind == Kind::Comment)
            return false;
        mode = Mode::BeforeHtml;
        if (t->kind == Kind::Doctype) {
            tags.anyHeadContent = true;
            return false;
        }
        return true;
    }

    bool beforeHtml()
    {
        if (skipped())
            return false;
        if (start && tagNameIs(text, *t, "html")) {
            tags.htmlStart = t->start;
            tags.htmlStartEnd = t->end;
            tags.anyHeadContent = true;
            mode = Mode::BeforeHead;
            return false;
        }
        if (end && !anyOf(text, *t, {"head", "body", "html", "br"}))
            return false;
        mode = Mode::BeforeHead;
        return true;
    }

    bool beforeHead()
    {
        if (skipped())
            return false;
        if (start && tagNameIs(text, *t, "html"))
            return false;
        if (start && tagNameIs(text, *t, "head")) {
            tags.headStart = t->start;
            tags.headStartEnd = t->end;
            tags.anyHeadContent = true;
            mode = Mode::InHead;
            return false;
        }
        if (end && !anyOf(text, *t, {"head", "body", "html", "br"}))
            return false;
        mode = Mode::InHead;
        return true;
    }

    bool inHead()
    {
        if (skipped())
            return false;
        if (text_ && t->textKind != HtmlToken::TextKind::Data)
            return false; // the content of a title, style or script of the head
        if (start && tagNameIs(text, *t, "html"))
            return false;
        if (start
            && anyOf(text, *t,
                     {"base", "basefont", "bgsound", "link", "meta", "title", "noframes", "style", "script"})) {
            tags.anyHeadContent = true;
            return false;
        }
        if (start && tagNameIs(text, *t, "noscript")) {
            tags.anyHeadContent = true;
            mode = Mode::InHeadNoscript;
            return false;
        }
        if (start && tagNameIs(text, *t, "template")) {
            tags.anyHeadContent = true;
            templateDepth = 1;
            return false;
        }
        if (start && tagNameIs(text, *t, "head"))
            return false;
        if (end && tagNameIs(text, *t, "head")) {
            tags.headEndTag = t->start;
            tags.headEndTagEnd = t->end;
            mode = Mode::AfterHead;
            return false;
        }
        if (end && !anyOf(text, *t, {"body", "html", "br"}))
            return false;
        mode = Mode::AfterHead;
        return true;
    }

    bool inHeadNoscript()
    {
        if (skipped())
            return false;
        if (text_ && t->textKind != HtmlToken::TextKind::Data)
            return false;
        if (start
            && anyOf(text, *t,
                     {"html", "basefont", "bgsound", "link", "meta", "noframes", "style", "head", "noscript"}))
            return false;
        if (end && tagNameIs(text, *t, "noscript")) {
            mode = Mode::InHead;
            return false;
        }
        if (end && !tagNameIs(text, *t, "br"))
            return false;
        mode = Mode::InHead; // anything else closes the noscript element and goes on in the head
        return true;
    }

    bool afterHead()
    {
        if (skipped())
            return false;
        if (text_ && t->textKind != HtmlToken::TextKind::Data)
            return false;
        if (start && (tagNameIs(text, *t, "html") || tagNameIs(text, *t, "head")))
            return false;
        if (start && tagNameIs(text, *t, "body")) {
            tags.bodyStart = t->start;
            tags.bodyEnd = t->end - 1;
            tags.bodyEditable = hasAttribute(text, *t, "contenteditable");
            sawBodyTag = true;
            started = true;
            mode = Mode::InBody;
            tags.contentStart = t->end;
            return false;
        }
        if (start
            && anyOf(text, *t,
                     {"base", "basefont", "bgsound", "link", "meta", "noframes", "script", "style", "title"})) {
            tags.anyHeadContent = true;
            return false;
        }
        if (start && tagNameIs(text, *t, "template")) {
            templateDepth = 1;
            return false;
        }
        if (end && !anyOf(text, *t, {"body", "html", "br"}))
            return false;
        startBody(); // the body is implied here
        return false;
    }

    // The body starts at the current token (at its first character that is not white space).
    void startBody()
    {
        started = true;
        mode = Mode::InBody;
        tags.contentStart = text_ ? firstNonSpace(text, *t) : t->start;
        if (text_ && tags.contentStart < 0)
            tags.contentStart = t->start;
        // The token is the body's first: a closing landmark is seen at once.
        if (end && tagNameIs(text, *t, "body"))
            tags.bodyEndTag = tags.afterBody = t->start;
        else if (end && tagNameIs(text, *t, "html"))
            tags.htmlEndTag = tags.afterBody = t->start;
        else if (start && tagNameIs(text, *t, "body")) {
            sawBodyTag = true;
            tags.bodyEditable = hasAttribute(text, *t, "contenteditable");
        }
    }

    const QStringView text;
    const bool untilBody;
    Mode mode = Mode::Initial;
    int templateDepth = 0;   // template content inside the head
    bool started = false;    // the body has started
    bool sawBodyTag = false; // a body start tag was seen

    // The current token and what kind it is.
    const HtmlToken *t = nullptr;
    bool text_ = false;
    bool blank = false; // white space only
    bool start = false;
    bool end = false;
};

} // namespace

PageTags scanPageTags(const QString &textString, bool untilBody)
{
    const QStringView text(textString);
    PageScan scan(text, untilBody);
    HtmlTokenizer tokenizer(text);
    HtmlToken t;
    while (tokenizer.next(t) && scan.take(t)) {
    }
    return scan.tags;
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
