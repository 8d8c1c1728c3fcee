#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

// An HTML text cut into tokens as a browser's tokenizer cuts it, for the formatters: where tags,
// comments and the content of raw text elements begin and end. It builds no tree and decodes nothing.
//
// - A tag begins at "<" followed by an ASCII letter ("</" and a letter for an end tag) and ends at the
//   first ">" outside a quoted attribute value: a ">", "<!--" or "<pre>" inside quotes is part of the value.
// - A comment begins at "<!--" and ends at the first "-->" or "--!>"; "<!-->" and "<!--->" are whole
//   comments. "<!" otherwise (a doctype), "<?" and "</" followed by neither a letter nor ">" run to the
//   first ">".
// - After the start tag of script, style, textarea, title, xmp, iframe, noembed, noframes or noscript, the
//   content is text up to the first end tag of the same name ("</" + name followed by white space, "/",
//   ">" or the end of the text), letter case ignored. A script also follows the escaped states: after
//   "<!--", a "<script" start makes a following "</script>" part of the text until "-->" or another
//   "</script>". After plaintext everything is text.
// - Anything else is text, a "<" that begins no markup included.
enum class HtmlScanTokenType : unsigned char {
    Text,
    StartTag,
    EndTag,
    Comment,
    Declaration, // a doctype, "<?...>", or other markup that runs to the first ">"
    RawText,     // the content of a raw text element (possibly empty), right after its start tag
};

struct HtmlScanToken {
    qsizetype start = 0;
    qsizetype end = 0;  // one past the token's last character
    int nameLength = 0; // tags: the name begins after "<" or "</"
    HtmlScanTokenType type = HtmlScanTokenType::Text;
    bool selfClosing = false; // a start tag that ends with "/>"
    bool complete = true;     // a tag, comment or declaration whose end was found before the end of the text
};

class HtmlScanner {
public:
    explicit HtmlScanner(QStringView text) : m_text(text) {}

    // The next token; false at the end of the text.
    bool next(HtmlScanToken &token);

    QStringView text() const { return m_text; }
    // A tag's name as written.
    QStringView name(const HtmlScanToken &tag) const
    {
        return m_text.sliced(tag.start + (tag.type == HtmlScanTokenType::EndTag ? 2 : 1), tag.nameLength);
    }
    // The quoted attribute values of the last tag returned, without their quotes: [start, end) each.
    const std::vector<std::pair<qsizetype, qsizetype>> &quotedValues() const { return m_values; }

private:
    void scanTag(HtmlScanToken &token, qsizetype lt, bool endTag);
    qsizetype rawTextEnd(qsizetype from) const;

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_raw = -1; // after a raw text element's start tag: which one (an index into the raw names)
    std::vector<std::pair<qsizetype, qsizetype>> m_values;
};

// The elements whose content the formatters must leave exactly as written: pre, listing and textarea (their
// white space is what the page shows), script and style (their text is code, formatted only by the
// beautifier of its language), and the other raw text elements (title, xmp, iframe, noembed, noframes,
// noscript, plaintext).
enum class RawKind { Pre, Textarea, Script, Style, Other };

struct RawElement {
    RawKind kind;
    qsizetype tagStart;     // the "<" of the start tag
    qsizetype contentStart; // just after the start tag's ">"
    qsizetype contentEnd;   // the "<" of the end tag, or the end of the text when there is none
    bool closed;            // the end tag was found
};

// Finds the raw elements of an HTML text in one pass, in document order, as the browser reads them (see
// HtmlScanner): not inside comments, attribute values or other raw text. A pre (or listing) element runs to
// its matching end tag, nested pre elements counted; elements inside it are not listed. An end tag cut off
// by the end of the text ("</script") closes nothing: its element is not closed.
std::vector<RawElement> findRawElements(QStringView text);

// Whether the content of an element of that kind holds its end tag ("</" + name followed by white space,
// ">" or "/"). A beautifier checks its result with this: a body that would end its element early is not
// written. The end of the text is no delimiter here: the element's real end tag follows it.
bool containsRawEndTag(QStringView content, RawKind kind);

// Rewrites the content of every closed raw element of that kind: rewrite gets the element's start tag and
// content and answers the new content, or a null text (or the content unchanged) to leave it. A new content
// that holds the element's end tag would end the element early and is not written. One pass; the text comes
// back unchanged (shared) when nothing changed.
using RawContentRewrite = std::function<QString(QStringView startTag, QStringView content)>;
QString rewriteRawElements(const QString &text, RawKind kind, const RawContentRewrite &rewrite);
