#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace markup {

// Reads HTML text into tokens as a browser's tokenizer does, with scripting off (as in the visual view,
// where the content of <noscript> is markup): comments end at "-->" or "--!>" (and "<!-->", "<!--->" are
// empty comments), "<!x>", "<?x>" and "</3>" are comments too, the content of script, style, xmp,
// iframe, noembed and noframes runs to its end tag (script with its "<!--" escapes), title and textarea
// hold text only, plaintext holds the rest, and quoted attribute values may hold "<" and ">". Inside svg
// and math these elements are ordinary and "<![CDATA[...]]>" is text. Positions are QString indices.
struct HtmlToken {
    enum class Kind : unsigned char {
        Text, // character data
        StartTag,
        EndTag,
        Comment, // also a bogus comment such as "<?xml ...?>"
        Doctype,
        Ignored, // "</>", or a tag the text ends inside: no effect on the page
    };
    enum class TextKind : unsigned char {
        Data,   // character references are read
        RcData, // title, textarea: character references are read, no tags
        Raw,    // script, style and the like, plaintext: taken as written
        CData,  // a CDATA section in svg or math: taken as written
    };
    Kind kind = Kind::Text;
    TextKind textKind = TextKind::Data;
    bool selfClosing = false;
    int start = 0; // the token's text is [start, end)
    int end = 0;
    int nameStart = 0; // tags: the name; comments: the comment's data; text: the text
    int nameEnd = 0;

    bool isTag() const { return kind == Kind::StartTag || kind == Kind::EndTag; }
};

class HtmlTokenizer {
public:
    // Reads text from position from, which must begin a token read in the data state (not the content
    // of a script, style or title).
    explicit HtmlTokenizer(QStringView text, qsizetype from = 0) : m_text(text), m_pos(from) {}
    // The next token; false at the end of the text.
    bool next(HtmlToken &token);
    qsizetype position() const { return m_pos; }
    // The next token is read in the data state, outside svg and math.
    bool inData() const { return m_content == Content::Data && m_foreignDepth == 0; }
    // The next token is read inside svg or math (the HTML in a foreignObject included): a tag read with this
    // true before and after it is one of the svg or MathML elements inside them. A tag that breaks out of
    // them (p, table) ends them.
    bool inForeignContent() const { return m_foreignDepth > 0; }

private:
    bool readMarkup(qsizetype lt, HtmlToken &token);
    qsizetype tagEnd(qsizetype from, bool *selfClosing) const;
    qsizetype rawTextEnd(qsizetype from, QStringView name) const;
    qsizetype scriptDataEnd(qsizetype from) const;
    void afterStartTag(const HtmlToken &token);

    QStringView m_text;
    qsizetype m_pos = 0;
    enum class Content { Data, RcData, RawText, Script, PlainText } m_content = Content::Data;
    QString m_rawName;       // the element whose end tag ends the current RcData, RawText or Script content
    int m_foreignDepth = 0;  // open svg and math elements
    int m_htmlInForeign = 0; // open foreignObject elements inside them
};

// Where the comment whose "<!--" is at open ends: its data runs from open + 4 to dataEnd, the comment to
// end, just after its "-->" or "--!>" ("<!-->" and "<!--->" are empty comments); both are the end of the
// text when the comment never closes (a closed comment ends past its data). The one rule of the tokenizer,
// the tag scans and the formatters' scanner.
struct CommentEnd {
    qsizetype dataEnd = 0;
    qsizetype end = 0;
};
CommentEnd commentEnd(QStringView text, qsizetype open);

// All tokens of a text.
std::vector<HtmlToken> tokenizeHtml(QStringView text);

// The tag's name in lower case (ASCII letters only, as the parser does).
QString tagName(QStringView text, const HtmlToken &token);
bool tagNameIs(QStringView text, const HtmlToken &token, const char *lowerName);

struct HtmlAttribute {
    qsizetype nameStart = 0, nameEnd = 0;
    qsizetype valueStart = 0, valueEnd = 0; // the value without its quotes; empty when written without a value
    qsizetype end = 0;                      // just past the attribute (past a closing quote)
    bool hasValue = false;                  // written with "="
    bool unclosed = false;                  // a quoted value whose quote never closes: it runs to the limit
};
// The one reader of attributes: reads the attribute of a start tag that begins at or after p (white space
// and "/" passed over), as the browser splits them: a name runs to white space, "/", ">" or "=" (its
// first character may be "="); a value is double-quoted, single-quoted or unquoted (up to white space or
// ">"). Answers false at the tag's ">" (p is left on it) or at limit; otherwise p ends past the attribute.
bool readAttribute(QStringView text, qsizetype &p, qsizetype limit, HtmlAttribute &a);
// The attributes of a tag, in order, as written (duplicates included).
std::vector<HtmlAttribute> tagAttributes(QStringView text, const HtmlToken &token);

// Character data with its character references read and its line ends made LF, as the parser reads it.
// inAttribute: a named reference without ";" followed by "=" or a letter or digit stays as written.
// With rawStarts, rawStarts[k] is where decoded character k begins in raw (plus one end entry): a
// reference or a CR LF pair is one unit of raw text.
QString decodeHtmlText(QStringView raw, bool inAttribute, std::vector<qsizetype> *rawStarts = nullptr);
// Line ends made LF (for raw text, comments).
QString normalizeLineEnds(QStringView raw, std::vector<qsizetype> *rawStarts = nullptr);

// HTML's white space: space, tab, line feed, form feed, carriage return.
inline bool isHtmlSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

} // namespace markup
