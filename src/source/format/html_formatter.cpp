#include "source/format/html_formatter.h"

#include "memory/large_page_allocator.h"
#include "source/format/format_text.h"
#include "source/format/html_scan.h"
#include "source/format/page_white_space.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using memory::LargeVector;
using namespace formattext;

namespace {

// ---- Elements -------------------------------------------------------------------------------------

// The element names the nesting rules know, as small numbers; other names are numbered as they come.
enum Name : int {
    Unknown, // not used for a name
    A,
    Address,
    Applet,
    Area,
    Article,
    Aside,
    Audio,
    Base,
    Basefont,
    Bgsound,
    Blockquote,
    Body,
    Br,
    Button,
    Canvas,
    Caption,
    Center,
    Col,
    Colgroup,
    Command,
    Datalist,
    Dd,
    Details,
    Dialog,
    Dir,
    Div,
    Dl,
    Dt,
    Embed,
    Fieldset,
    Figcaption,
    Figure,
    Footer,
    Form,
    Frame,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    Head,
    Header,
    Hgroup,
    Hr,
    Html,
    Iframe,
    Image,
    Img,
    Input,
    Keygen,
    Li,
    Link,
    Listing,
    Main,
    Marquee,
    Math,
    Menu,
    Meta,
    Nav,
    Noscript,
    Object,
    Ol,
    Optgroup,
    Option,
    P,
    Param,
    Picture,
    Plaintext,
    Pre,
    Script,
    Section,
    Select,
    Source,
    Style,
    Summary,
    Svg,
    Table,
    Tbody,
    Td,
    Template,
    Textarea,
    Tfoot,
    Th,
    Thead,
    Title,
    Tr,
    Track,
    Ul,
    Video,
    Wbr,
    Xmp,
    KnownCount
};

const char *const knownNames[KnownCount] = {
    "",         "a",          "address",  "applet",  "area",     "article", "aside",   "audio",  "base",    "basefont",
    "bgsound",  "blockquote", "body",     "br",      "button",   "canvas",  "caption", "center", "col",     "colgroup",
    "command",  "datalist",   "dd",       "details", "dialog",   "dir",     "div",     "dl",     "dt",      "embed",
    "fieldset", "figcaption", "figure",   "footer",  "form",     "frame",   "h1",      "h2",     "h3",      "h4",
    "h5",       "h6",         "head",     "header",  "hgroup",   "hr",      "html",    "iframe", "image",   "img",
    "input",    "keygen",     "li",       "link",    "listing",  "main",    "marquee", "math",   "menu",    "meta",
    "nav",      "noscript",   "object",   "ol",      "optgroup", "option",  "p",       "param",  "picture", "plaintext",
    "pre",      "script",     "section",  "select",  "source",   "style",   "summary", "svg",    "table",   "tbody",
    "td",       "template",   "textarea", "tfoot",   "th",       "thead",   "title",   "tr",     "track",   "ul",
    "video",    "wbr",        "xmp",
};

// Elements that have no content and so no end tag.
bool isVoid(int id)
{
    switch (id) {
    case Area:
    case Base:
    case Basefont:
    case Bgsound:
    case Br:
    case Col:
    case Command:
    case Embed:
    case Frame:
    case Hr:
    case Image:
    case Img:
    case Input:
    case Keygen:
    case Link:
    case Meta:
    case Param:
    case Source:
    case Track:
    case Wbr: return true;
    default: return false;
    }
}

// Elements shown as a box in the line of text: white space beside one shows like white space beside text.
bool isInlineBox(int id)
{
    switch (id) {
    case Applet:
    case Audio:
    case Button:
    case Canvas:
    case Embed:
    case Iframe:
    case Image:
    case Img:
    case Input:
    case Keygen:
    case Math:
    case Object:
    case Picture:
    case Select:
    case Svg:
    case Textarea:
    case Video: return true;
    default: return false;
    }
}

// Start tags that end an open paragraph.
bool closesParagraph(int id)
{
    switch (id) {
    case Address:
    case Article:
    case Aside:
    case Blockquote:
    case Center:
    case Dd:
    case Details:
    case Dialog:
    case Dir:
    case Div:
    case Dl:
    case Dt:
    case Fieldset:
    case Figcaption:
    case Figure:
    case Footer:
    case Form:
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
    case Header:
    case Hgroup:
    case Hr:
    case Li:
    case Listing:
    case Main:
    case Menu:
    case Nav:
    case Ol:
    case P:
    case Plaintext:
    case Pre:
    case Section:
    case Summary:
    case Table:
    case Ul:
    case Xmp: return true;
    default: return false;
    }
}

// What the head may hold; any other start tag ends it.
bool belongsInHead(int id)
{
    switch (id) {
    case Base:
    case Basefont:
    case Bgsound:
    case Command:
    case Link:
    case Meta:
    case Noscript:
    case Script:
    case Style:
    case Template:
    case Title: return true;
    default: return false;
    }
}

bool isHeading(int id)
{
    return id >= H1 && id <= H6;
}

// Told of each element the open elements lose, just before it goes.
class PopWatcher {
public:
    virtual void popping(int id, int position, unsigned char flags) = 0;

protected:
    ~PopWatcher() = default;
};

// The open elements, with the position of the latest open element of each known name, so that the
// implied end tags cost no search. Each element carries a few bits of its own for the one who opened it.
class OpenElements {
public:
    OpenElements() : m_latest(KnownCount) {}
    explicit OpenElements(PopWatcher *watcher) : m_watcher(watcher), m_latest(KnownCount) {}

    int depth() const { return int(m_stack.size()); }

    // The position of the latest open element of that name, or -1.
    int latest(int id) const { return id < KnownCount && !m_latest[id].empty() ? m_latest[id].back() : -1; }
    template <size_t N> int latestOf(const int (&ids)[N]) const
    {
        int k = -1;
        for (int id : ids)
            k = std::max(k, latest(id));
        return k;
    }

    void push(int id, unsigned char flags = 0)
    {
        m_flags.push_back(flags);
        if (id < KnownCount)
            m_latest[id].push_back(int(m_stack.size()));
        if (id >= int(m_count.size()))
            m_count.resize(size_t(id) + 1, 0);
        ++m_count[size_t(id)];
        m_stack.push_back(id);
    }

    // Closes the element at that position and every element opened after it.
    void popTo(int position)
    {
        while (int(m_stack.size()) > position) {
            const int id = m_stack.back();
            if (m_watcher)
                m_watcher->popping(id, int(m_stack.size()) - 1, m_flags.back());
            m_stack.pop_back();
            m_flags.pop_back();
            --m_count[size_t(id)];
            if (id < KnownCount)
                m_latest[id].pop_back();
        }
    }

    // An end tag: closes the latest open element of that name, if there is one.
    void close(int id)
    {
        if (id >= int(m_count.size()) || m_count[size_t(id)] == 0)
            return;
        if (id < KnownCount) {
            popTo(latest(id));
            return;
        }
        int k = int(m_stack.size()) - 1;
        while (m_stack[size_t(k)] != id)
            --k;
        popTo(k);
    }

    bool isOpen(int id) const { return id < int(m_count.size()) && m_count[size_t(id)] > 0; }
    // The position of the element an end tag of that name closes, or -1.
    int closedBy(int id) const
    {
        if (!isOpen(id))
            return -1;
        if (id < KnownCount)
            return latest(id);
        int k = int(m_stack.size()) - 1;
        while (m_stack[size_t(k)] != id)
            --k;
        return k;
    }
    int top() const { return m_stack.empty() ? -1 : m_stack.back(); }
    unsigned char topFlags() const { return m_flags.empty() ? 0 : m_flags.back(); }

private:
    LargeVector<int> m_stack;
    LargeVector<unsigned char> m_flags;
    PopWatcher *m_watcher = nullptr;
    LargeVector<int> m_count;
    std::vector<LargeVector<int>> m_latest;
};

// The latest open element of one of the target names, with everything opened after it, unless an element
// of one of the bound names was opened after it: an implied end tag does not reach out of a table, cell,
// list and the like. A target that is itself a bound (a cell) counts as inside.
template <size_t N, size_t M> void closeInScope(OpenElements &open, const int (&targets)[N], const int (&bounds)[M])
{
    const int k = open.latestOf(targets);
    if (k >= 0 && k >= open.latestOf(bounds))
        open.popTo(k);
}

// The end tags a start tag implies: a new paragraph, list item, definition, cell or row ends the open one.
void applyImpliedEndTags(OpenElements &open, int id)
{
    static constexpr int scope[] = {Applet, Button, Caption, Html, Marquee, Object, Table, Td, Template, Th};
    static constexpr int tableScope[] = {Html, Table, Template};
    if (open.isOpen(Head) && !belongsInHead(id) && id != Head && id != Html)
        open.popTo(open.latest(Head));
    if (closesParagraph(id))
        closeInScope(open, {P}, scope);
    switch (id) {
    case Li:
        closeInScope(open, {Li},
                     {Ul, Ol, Menu, Dir, Applet, Button, Caption, Html, Marquee, Object, Table, Td, Template, Th});
        break;
    case Dd:
    case Dt:
        closeInScope(open, {Dd, Dt}, {Dl, Applet, Button, Caption, Html, Marquee, Object, Table, Td, Template, Th});
        break;
    case Td:
    case Th: closeInScope(open, {Td, Th}, {Tr, Tbody, Thead, Tfoot, Html, Table, Template}); break;
    case Tr: closeInScope(open, {Tr}, {Tbody, Thead, Tfoot, Html, Table, Template}); break;
    case Tbody:
    case Thead:
    case Tfoot: closeInScope(open, {Tbody, Thead, Tfoot}, tableScope); break;
    case Option: closeInScope(open, {Option}, {Select, Datalist, Optgroup, Html, Template}); break;
    case Optgroup: closeInScope(open, {Option, Optgroup}, {Select, Datalist, Html, Template}); break;
    case A: closeInScope(open, {A}, scope); break;
    case Button: closeInScope(open, {Button}, scope); break;
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
        if (isHeading(open.top()))
            open.popTo(open.depth() - 1);
        break;
    default: break;
    }
}

// Element names to numbers: the known names first, the others as they come. Letter case is ignored.
class NameTable {
public:
    NameTable() : m_slots(size_t(1) << m_bits)
    {
        for (int i = 1; i < KnownCount; ++i) {
            const QLatin1StringView known(knownNames[i]);
            std::u16string key(size_t(known.size()), u' ');
            for (qsizetype k = 0; k < known.size(); ++k)
                key[size_t(k)] = char16_t(uchar(known[k].toLatin1()));
            id(QStringView(key));
        }
    }

    int id(QStringView name)
    {
        // Most names are a few ASCII letters: in lower case, seven bits each and the length above them,
        // such a name fits one number, and a small cache of the names met last answers it.
        const size_t length = size_t(name.size());
        if (length <= 8) {
            const char16_t *d = name.utf16();
            quint64 key = 0;
            char16_t bits = 0;
            for (size_t i = 0; i < length; ++i) {
                bits |= d[i];
                key = (key << 7) | asciiLower(d[i]);
            }
            if (bits < 0x80) {
                key |= quint64(length) << 56 | quint64(1) << 63;
                Cached &cached = m_cache[size_t((key * 0x9E3779B97F4A7C15u) >> 56)];
                if (cached.key != key)
                    cached = {key, lookUp(name)};
                return cached.id;
            }
        }
        return lookUp(name);
    }

private:
    struct Cached {
        quint64 key = 0; // 0: empty
        int id = 0;
    };

    int lookUp(QStringView name)
    {
        // The name in lower case, hashed on the way (FNV-1a).
        const size_t length = size_t(name.size());
        if (m_key.size() < length)
            m_key.resize(length);
        char16_t *key = m_key.data();
        const char16_t *d = name.utf16();
        quint32 hash = 2166136261u;
        for (size_t i = 0; i < length; ++i) {
            const char16_t u = asciiLower(d[i]);
            key[i] = u;
            hash = (hash ^ u) * 16777619u;
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t i = slotOf(hash);; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.id == 0) {
                slot = {hash, m_next, quint32(m_pool.size()), quint32(length)};
                m_pool.append(key, length);
                if (++m_count * 4 > m_slots.size())
                    grow();
                return m_next++;
            }
            if (slot.hash == hash && slot.length == length
                && std::char_traits<char16_t>::compare(m_pool.data() + slot.offset, key, length) == 0)
                return slot.id;
        }
    }

    struct Slot {
        quint32 hash = 0;
        int id = 0; // 0: empty
        quint32 offset = 0;
        quint32 length = 0;
    };

    // The slot where a hash's search begins: its top bits, after mixing.
    size_t slotOf(quint32 hash) const { return size_t((hash * 0x9E3779B1u) >> (32 - m_bits)); }

    void grow()
    {
        std::vector<Slot> table(m_slots.size() * 2);
        const size_t mask = table.size() - 1;
        ++m_bits;
        for (const Slot &slot : m_slots) {
            if (slot.id == 0)
                continue;
            size_t i = slotOf(slot.hash);
            while (table[i].id != 0)
                i = (i + 1) & mask;
            table[i] = slot;
        }
        m_slots = std::move(table);
    }

    Cached m_cache[256];
    int m_bits = 10;
    std::vector<Slot> m_slots; // open addressing: 2^m_bits slots, at most a quarter full
    std::u16string m_pool;     // the names, one after another
    std::u16string m_key;
    size_t m_count = 0;
    int m_next = 1;
};

// ---- The document's tokens and what the formatter must not touch ------------------------------------

struct Token {
    qsizetype start;
    qsizetype end;
    int id; // tags: the element
    HtmlScanTokenType type;
    bool selfClosing;
    bool complete;
};

struct Span {
    qsizetype start;
    qsizetype end;
};

// A raw element: its start tag's "<" and its content. The lines from the one with its start tag to the
// one with its end tag are written as they stand, unless the element is a title or the like on one line.
struct RawSpan {
    qsizetype tagStart;
    qsizetype contentStart;
    qsizetype contentEnd;
    bool keepLines;
};

bool isTag(const Token &t)
{
    return t.type == HtmlScanTokenType::StartTag || t.type == HtmlScanTokenType::EndTag;
}

// A token as the scan keeps it for the writing pass, in twelve bytes: the tokens follow one another
// without a gap, so each begins where the one before it ends.
struct StoredToken {
    quint32 length;
    int id;
    HtmlScanTokenType type;
    bool selfClosing;
    bool complete;
};

// The document's tokens in order, as the scan found them: the text is cut into tokens and their names
// looked up once. The last token is a tag cut off by the end of the text, if there is one.
class TokenStream {
public:
    explicit TokenStream(const LargeVector<StoredToken> &tokens) : m_tokens(tokens) { advance(); }

    bool atEnd() const { return !m_hasNext; }
    const Token &peek() const { return m_next; } // the next token; only when not atEnd()
    Token take()
    {
        m_last = m_next;
        m_taken = true;
        advance();
        return m_last;
    }
    bool hasTaken() const { return m_taken; }
    const Token &last() const { return m_last; } // the last token taken; only when hasTaken()

private:
    void advance()
    {
        if (m_i == m_tokens.size()) {
            m_hasNext = false;
            return;
        }
        const StoredToken &s = m_tokens[m_i++];
        m_next = Token{m_pos, m_pos + qsizetype(s.length), s.id, s.type, s.selfClosing, s.complete};
        m_pos = m_next.end;
        m_hasNext = true;
    }

    const LargeVector<StoredToken> &m_tokens;
    size_t m_i = 0;
    qsizetype m_pos = 0; // where the next token begins
    Token m_next{};
    Token m_last{};
    bool m_hasNext = false;
    bool m_taken = false;
};

// What the writing pass must know ahead of the line it writes.
struct Scan {
    LargeVector<StoredToken> tokens;
    LargeVector<RawSpan> raws;     // in order, none inside another
    LargeVector<Span> values;      // quoted attribute values that hold a line break, in order
    LargeVector<qsizetype> splits; // where an end tag that follows another tag starts a line of its own
};

// Whether inserting at pos would change a raw element's content (its edges included).
class RawCursor {
public:
    explicit RawCursor(const LargeVector<RawSpan> &raws) : m_raws(raws) {}
    // Positions must come in increasing order.
    bool touches(qsizetype pos)
    {
        while (m_i < m_raws.size() && m_raws[m_i].contentEnd < pos)
            ++m_i;
        return m_i < m_raws.size() && m_raws[m_i].contentStart <= pos;
    }

private:
    const LargeVector<RawSpan> &m_raws;
    size_t m_i = 0;
};

// Elements whose box holds its content in lines of its own (or shows none of it), by name: white space at
// the end of their content, after the last text or element in it, never shows while white space collapses.
bool isBlockContainer(int id)
{
    switch (id) {
    case Address:
    case Article:
    case Aside:
    case Blockquote:
    case Body:
    case Caption:
    case Center:
    case Colgroup:
    case Datalist:
    case Dd:
    case Details:
    case Dialog:
    case Dir:
    case Div:
    case Dl:
    case Dt:
    case Fieldset:
    case Figcaption:
    case Figure:
    case Footer:
    case Form:
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
    case Head:
    case Header:
    case Hgroup:
    case Html:
    case Li:
    case Main:
    case Menu:
    case Nav:
    case Ol:
    case Optgroup:
    case P:
    case Section:
    case Select:
    case Summary:
    case Table:
    case Tbody:
    case Td:
    case Template:
    case Tfoot:
    case Th:
    case Thead:
    case Tr:
    case Ul: return true;
    default: return false;
    }
}

// The elements that end the reach of the formatting elements opened inside them.
bool isFormattingMarker(int id)
{
    return id == Td || id == Th || id == Caption || id == Applet || id == Object || id == Marquee || id == Template;
}

// The formatting elements: one closed by another element's end tag is opened again by the parser at the
// next text, white space included.
const char16_t *const formattingNames[] = {u"a",    u"b", u"big",   u"code",   u"em",     u"font", u"i",
                                           u"nobr", u"s", u"small", u"strike", u"strong", u"tt",   u"u"};

// Calls f(name, value) for each attribute of a start tag's text (value empty for one without).
template <typename F> void forEachAttribute(QStringView tag, qsizetype from, F f)
{
    const qsizetype n = tag.size();
    qsizetype i = from;
    while (i < n) {
        while (i < n && (isSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        if (i >= n || tag[i] == u'>')
            return;
        const qsizetype nameStart = i++;
        while (i < n && !isSpace(tag[i]) && tag[i] != u'/' && tag[i] != u'>' && tag[i] != u'=')
            ++i;
        const QStringView name = tag.sliced(nameStart, i - nameStart);
        qsizetype k = i;
        while (k < n && isSpace(tag[k]))
            ++k;
        QStringView value;
        if (k < n && tag[k] == u'=') {
            ++k;
            while (k < n && isSpace(tag[k]))
                ++k;
            if (k < n && (tag[k] == u'"' || tag[k] == u'\'')) {
                const QChar q = tag[k];
                qsizetype e = k + 1;
                while (e < n && tag[e] != q)
                    ++e;
                value = tag.sliced(k + 1, e - k - 1);
                i = std::min(n, e + 1);
            } else {
                qsizetype e = k;
                while (e < n && !isSpace(tag[e]) && tag[e] != u'>')
                    ++e;
                value = tag.sliced(k, e - k);
                i = e;
            }
        }
        f(name, value);
    }
}

// What the page's style sheets say about the elements, looked up by element number.
class ElementRules {
public:
    enum : unsigned char { KeepsByName = 1, InlineByName = 2, Formatting = 4, ContentByName = 8 };
    // An element's answer; GeneratesContent: a rule gives it a ::before or ::after box, after which white
    // space at the end of its content shows.
    enum : unsigned char { KeepsWhiteSpace = 1, MayBeInline = 2, GeneratesContent = 4 };

    ElementRules(const pagewhitespace::WhiteSpaceRules &rules, NameTable &names) : m_rules(rules)
    {
        for (const char16_t *name : formattingNames)
            mark(names.id(QStringView(name)), Formatting);
        for (const QString &name : rules.keepsWhiteSpace.names)
            mark(names.id(name), KeepsByName);
        for (const QString &name : rules.mayBeInline.names)
            mark(names.id(name), InlineByName);
        for (const QString &name : rules.generatesContent.names)
            mark(names.id(name), ContentByName);
        m_attributes = !rules.keepsWhiteSpace.classes.isEmpty() || !rules.keepsWhiteSpace.ids.isEmpty()
            || !rules.mayBeInline.classes.isEmpty() || !rules.mayBeInline.ids.isEmpty()
            || !rules.generatesContent.classes.isEmpty() || !rules.generatesContent.ids.isEmpty();
    }

    bool isFormatting(int id) const { return bits(id) & Formatting; }

    // The answer for a start tag of element id: the sheets' rules and its own style attribute.
    unsigned char element(int id, QStringView tag, int nameLength) const
    {
        unsigned char answer = 0;
        if (m_rules.keepsWhiteSpace.all || (bits(id) & KeepsByName))
            answer |= KeepsWhiteSpace;
        if (m_rules.mayBeInline.all || (bits(id) & InlineByName))
            answer |= MayBeInline;
        if (m_rules.generatesContent.all || (bits(id) & ContentByName))
            answer |= GeneratesContent;
        if (tag.size() <= nameLength + 2)
            return answer;
        forEachAttribute(tag, nameLength + 1, [&](QStringView name, QStringView value) {
            if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
                if (pagewhitespace::declarationsKeepWhiteSpace(value))
                    answer |= KeepsWhiteSpace;
                if (pagewhitespace::declarationsMayBeInline(value))
                    answer |= MayBeInline;
            } else if (m_attributes && name.compare(u"class", Qt::CaseInsensitive) == 0) {
                // The classes, apart at any white space.
                for (qsizetype i = 0; i < value.size();) {
                    while (i < value.size() && isSpace(value[i]))
                        ++i;
                    qsizetype e = i;
                    while (e < value.size() && !isSpace(value[e]))
                        ++e;
                    answer |= lookUp(value.sliced(i, e - i), &pagewhitespace::ElementSelection::classes);
                    i = e;
                }
            } else if (m_attributes && name.compare(u"id", Qt::CaseInsensitive) == 0) {
                answer |= lookUp(value, &pagewhitespace::ElementSelection::ids);
            }
        });
        return answer;
    }

private:
    unsigned char bits(int id) const { return size_t(id) < m_bits.size() ? m_bits[size_t(id)] : 0; }
    void mark(int id, unsigned char bit)
    {
        if (size_t(id) >= m_bits.size())
            m_bits.resize(size_t(id) + 1, 0);
        m_bits[size_t(id)] |= bit;
    }
    unsigned char lookUp(QStringView word, QSet<QString> pagewhitespace::ElementSelection::*set) const
    {
        if (word.isEmpty())
            return 0;
        const QString key = word.toString().toLower();
        return ((m_rules.keepsWhiteSpace.*set).contains(key) ? KeepsWhiteSpace : 0)
            | ((m_rules.mayBeInline.*set).contains(key) ? MayBeInline : 0)
            | ((m_rules.generatesContent.*set).contains(key) ? GeneratesContent : 0);
    }

    const pagewhitespace::WhiteSpaceRules &m_rules;
    std::vector<unsigned char> m_bits;
    bool m_attributes = false;
};

// The open elements as the scan sees them: which formatting elements the parser would open again, and the
// element whose white space the page keeps, until it closes.
class ScanElements : public PopWatcher {
public:
    enum : unsigned char { BlockFlag = 1 };

    explicit ScanElements(const ElementRules &rules) : open(this), m_rules(rules) {}

    OpenElements open;

    // An end tag of element id is being taken in.
    void endTag(int id, qsizetype at)
    {
        m_now = at;
        m_endTarget = open.closedBy(id);
        if (!open.isOpen(id) && m_rules.isFormatting(id)) {
            // The parser forgets a formatting element that is no longer open at its own end tag.
            for (size_t k = m_reopened.size(); k-- > 0;) {
                if (m_reopened[k].id == id) {
                    m_reopened.erase(m_reopened.begin() + qsizetype(k));
                    break;
                }
            }
            if (m_keep && m_keepDetached && m_keepId == id)
                endKeep();
        }
        open.close(id);
        m_endTarget = -1;
    }
    // A start tag's implied end tags are being taken in.
    void impliedEnds(int id, qsizetype at)
    {
        m_now = at;
        applyImpliedEndTags(open, id);
    }

    // Whether white space inserted now, before the end tag of element id, would be at the end of a block
    // whose white space collapses, with no formatting element waiting to be opened again.
    bool endOfBlock(int id) const { return m_reopened.empty() && open.top() == id && (open.topFlags() & BlockFlag); }

    bool keeping() const { return m_keep; }
    void startKeep(int id, int position)
    {
        m_keep = true;
        m_keepId = id;
        m_keepPosition = position;
        m_keepDetached = false;
    }
    // Where the element kept ends (the start of the token that closed it), once it has.
    bool takeKeepEnd(qsizetype &at)
    {
        if (m_keepEnd < 0)
            return false;
        at = m_keepEnd;
        m_keepEnd = -1;
        return true;
    }

    void popping(int id, int position, unsigned char) override
    {
        if (isFormattingMarker(id)) {
            std::erase_if(m_reopened, [&](const Reopened &r) { return r.marker >= position; });
            if (m_keep && m_keepDetached && m_keepMarker >= position)
                endKeep();
        }
        const bool own = position == m_endTarget; // closed by its own end tag
        if (m_rules.isFormatting(id) && !own)
            m_reopened.push_back({id, marker()});
        if (m_keep && !m_keepDetached && position == m_keepPosition) {
            if (m_rules.isFormatting(id) && !own) {
                m_keepDetached = true; // opened again at the next text: kept until its own end tag
                m_keepMarker = marker();
            } else {
                endKeep();
            }
        }
    }

private:
    struct Reopened {
        int id;
        int marker; // the position of the marker element it lies in, or -1
    };

    int marker() const
    {
        static constexpr int markers[] = {Td, Th, Caption, Applet, Object, Marquee, Template};
        return open.latestOf(markers);
    }

    void endKeep()
    {
        m_keep = false;
        m_keepEnd = m_now;
    }

    const ElementRules &m_rules;
    std::vector<Reopened> m_reopened;
    qsizetype m_now = 0;
    int m_endTarget = -1; // while an end tag is taken in: the position of the element it closes
    bool m_keep = false;
    bool m_keepDetached = false;
    int m_keepId = -1;
    int m_keepPosition = -1;
    int m_keepMarker = -1;
    qsizetype m_keepEnd = -1;
};

// One pass over the tokens: the raw elements, the elements whose white space the page keeps, the quoted
// values over lines, and the end tags that follow another tag and may start a line of their own. Such a
// line break must not be white space that shows: it goes where it would end the content of a block whose
// white space collapses; otherwise it goes inside the tag before (before its ">"), or nowhere when that tag
// opens the element the end tag closes (an empty element stays as written) or is no tag.
Scan scanDocument(const QString &text, const pagewhitespace::WhiteSpaceRules &sheetRules)
{
    Scan scan;
    // Room for a token every eight characters: pages are touched only as the tokens fill them.
    scan.tokens.reserve(size_t(text.size() / 8) + 16);
    const QChar *d = text.constData();
    HtmlScanner scanner(text);
    NameTable names;
    const ElementRules rules(sheetRules, names);
    ScanElements elements(rules);
    HtmlScanToken h;
    RawCursor raw(scan.raws);
    int preId = -1, preDepth = 0; // an open pre, listing or template and how many of that name are open in it
    Token prev{};                 // the token before the current one
    bool hasPrev = false;
    bool spaceBefore = true; // since the last text or box shown: white space, or nothing shown yet
    // Where a line break may go for an end tag after another tag: at the end of a block's content, and
    // inside the tag before (-1: not there).
    struct Split {
        qsizetype atEnd;
        qsizetype insideTag;
    };
    // The breaks that wait for the first thing shown after them.
    LargeVector<Split> waiting;
    auto settleWaiting = [&](bool spaceAhead) {
        for (const Split &w : waiting) {
            const qsizetype at = spaceAhead && w.atEnd >= 0 ? w.atEnd : w.insideTag;
            if (at >= 0)
                scan.splits.push_back(at);
        }
        waiting.clear();
    };
    bool cutOff = false;
    while (!cutOff && scanner.next(h)) {
        Token t{h.start, h.end, -1, h.type, h.selfClosing, h.complete};
        if (isTag(t))
            t.id = names.id(scanner.name(h));
        // Kept in twelve bytes: a token of more than four billion characters is not formatted.
        if (t.start != (hasPrev ? prev.end : 0) || t.end - t.start > qsizetype(UINT32_MAX))
            throw std::length_error("token out of order or too long");
        scan.tokens.push_back({quint32(t.end - t.start), t.id, t.type, t.selfClosing, t.complete});
        cutOff = isTag(t) && !t.complete;

        // The first thing shown after the waiting end tags.
        if (t.type == HtmlScanTokenType::Text)
            settleWaiting(isSpace(d[t.start]));
        else if (t.type == HtmlScanTokenType::StartTag && isInlineBox(t.id))
            settleWaiting(false);
        // An end tag that directly follows a whole tag, comment or declaration.
        if (hasPrev && !cutOff && t.type == HtmlScanTokenType::EndTag && t.start == prev.end
            && prev.type != HtmlScanTokenType::Text && prev.type != HtmlScanTokenType::RawText && prev.complete
            && !elements.keeping() && !raw.touches(prev.end)) {
            const bool emptyElement = prev.type == HtmlScanTokenType::StartTag && !isVoid(prev.id);
            Split split{-1, -1};
            if (!emptyElement && elements.endOfBlock(t.id))
                split.atEnd = prev.end;
            if (!emptyElement && isTag(prev) && d[prev.end - 1] == u'>' && d[prev.end - 2] != u'/') {
                // Inside the tag before, unless a line break already stands before its ">".
                qsizetype k = prev.end - 2;
                while (k > prev.start && (d[k] == u' ' || d[k] == u'\t'))
                    --k;
                if (d[k] != u'\n')
                    split.insideTag = prev.end - 1;
            }
            // The break at the block's end also must not stand between two texts that had no white space
            // between them (the page's text as a script reads it): that waits for what is shown next.
            if (spaceBefore)
                scan.splits.push_back(split.atEnd >= 0 ? split.atEnd : split.insideTag);
            else if (split.atEnd >= 0 || split.insideTag >= 0)
                waiting.push_back(split);
            if (!scan.splits.empty() && scan.splits.back() < 0)
                scan.splits.pop_back();
        }
        if (t.type == HtmlScanTokenType::Text) {
            qsizetype k = t.end;
            while (k > t.start && isSpace(d[k - 1]))
                --k;
            spaceBefore = k < t.end; // ends with white space (or is nothing else)
        } else if (t.type == HtmlScanTokenType::StartTag && isInlineBox(t.id)) {
            spaceBefore = false;
        }

        // The open elements, and the end of an element kept as written.
        if (cutOff) {
        } else if (t.type == HtmlScanTokenType::StartTag) {
            elements.impliedEnds(t.id, t.start);
        } else if (t.type == HtmlScanTokenType::EndTag) {
            elements.endTag(t.id, t.start);
        }
        qsizetype keepEnd = 0;
        if (elements.takeKeepEnd(keepEnd))
            scan.raws.back().contentEnd = keepEnd;
        if (!cutOff && t.type == HtmlScanTokenType::StartTag && !isVoid(t.id) && !t.selfClosing) {
            const QStringView tag = QStringView(text).sliced(t.start, t.end - t.start);
            const unsigned char answer = rules.element(t.id, tag, h.nameLength);
            // White space at the end of a block's content collapses, unless the block may be drawn inline or
            // a ::before or ::after box stands after that white space.
            const bool block =
                isBlockContainer(t.id) && !(answer & (ElementRules::MayBeInline | ElementRules::GeneratesContent));
            elements.open.push(t.id, block ? ScanElements::BlockFlag : 0);
            if ((answer & ElementRules::KeepsWhiteSpace) && !elements.keeping() && preDepth == 0) {
                elements.startKeep(t.id, elements.open.depth() - 1);
                scan.raws.push_back({t.start, t.end, text.size(), true});
            }
        } else if (t.type == HtmlScanTokenType::RawText && prev.selfClosing && !isVoid(prev.id)) {
            elements.open.push(prev.id, 0);
        }

        if (cutOff) {
            // A tag cut off by the end of the text: the rest stays as it is.
            if (preDepth == 0 && !elements.keeping())
                scan.raws.push_back({t.start, t.start, text.size(), true});
        } else if (elements.keeping() && preDepth == 0) {
            // Inside an element kept as written: nothing inside needs keeping of its own.
        } else if (preDepth > 0) {
            if (t.type == HtmlScanTokenType::StartTag && t.id == preId)
                ++preDepth;
            else if (t.type == HtmlScanTokenType::EndTag && t.id == preId && --preDepth == 0)
                scan.raws.back().contentEnd = t.start;
        } else if (t.type == HtmlScanTokenType::StartTag && (t.id == Pre || t.id == Listing || t.id == Template)) {
            // A template's content is kept as written too: a script reads it back as markup.
            preId = t.id;
            preDepth = 1;
            scan.raws.push_back({t.start, t.end, text.size(), true});
        } else if (t.type == HtmlScanTokenType::RawText) {
            const Token &tag = prev;
            const bool code =
                tag.id == Script || tag.id == Style || tag.id == Textarea || tag.id == Xmp || tag.id == Plaintext;
            const bool lines = code || QStringView(text).sliced(tag.start, t.end - tag.start).contains(u'\n');
            scan.raws.push_back({tag.start, t.start, t.end, lines});
        } else if (isTag(t)) {
            if (findChar(QStringView(text).first(t.end), t.start, u'\n') >= 0) {
                for (const auto &[s, e] : scanner.quotedValues())
                    scan.values.push_back({s, e});
            }
        }
        prev = t;
        hasPrev = true;
    }
    settleWaiting(true); // nothing is shown after them
    return scan;
}

// ---- Writing --------------------------------------------------------------------------------------

// Deeper levels are written at this one: unclosed elements would otherwise make the output many times
// the size of the input.
constexpr int maxLevel = maxIndentLevels;

class Formatter {
public:
    // With a sink, the output goes to it a piece at a time, through a buffer of a piece's size.
    Formatter(const QString &text, const pagewhitespace::WhiteSpaceRules &rules, const HtmlOutputSink *sink = nullptr)
        : m_text(text), m_d(text.constData()), m_n(text.size()), m_scan(scanDocument(text, rules)),
          m_tokens(m_scan.tokens), m_out(sink ? 2 * pieceSize : 2 * text.size() + 16), m_sink(sink),
          // A text that ends in a "</" read as text: a line break after it would make it the start of a
          // comment, so the last line goes without one.
          m_endsInBareEndTagOpen(m_n >= 2 && m_d[m_n - 2] == u'<' && m_d[m_n - 1] == u'/' && !m_scan.tokens.empty()
                                 && m_scan.tokens.back().type == HtmlScanTokenType::Text)
    {
    }

    QString run()
    {
        qsizetype ls = 0;
        size_t split = 0;
        qsizetype lf = -1; // the next line feed at or after ls
        while (ls < m_n) {
            if (lf < ls) {
                lf = findChar(m_text, ls, u'\n');
                if (lf < 0)
                    lf = m_n;
            }
            qsizetype le = lf;
            while (split < m_scan.splits.size() && m_scan.splits[split] <= ls)
                ++split;
            bool broken = false;
            if (split < m_scan.splits.size() && m_scan.splits[split] < le) {
                le = m_scan.splits[split];
                broken = true;
            }
            writeLine(ls, le);
            ls = broken ? le : le + 1;
        }
        if (m_out.isEmpty() && m_handedOut == 0)
            m_out.append(u'\n');
        if (m_sink) {
            handOut();
            return {};
        }
        return m_out.take();
    }

private:
    struct WriteFailed {}; // the sink did not take a piece: the formatting ends
    // Output handed to a sink goes in pieces of about this many characters: small enough to stay in the
    // processor's cache, large enough that each write costs little.
    static constexpr qsizetype pieceSize = 64 * 1024;

    void handOut()
    {
        if (m_out.isEmpty())
            return;
        if (!(*m_sink)(m_out.view()))
            throw WriteFailed();
        m_handedOut += m_out.size();
        m_out.clear();
    }

    // Whether the character at pos belongs to a quoted value or a raw element's content.
    bool keeps(qsizetype pos) const
    {
        const auto raw = std::upper_bound(m_scan.raws.begin(), m_scan.raws.end(), pos,
                                          [](qsizetype p, const RawSpan &r) { return p < r.contentStart; });
        if (raw != m_scan.raws.begin() && pos < std::prev(raw)->contentEnd)
            return true;
        const auto value = std::upper_bound(m_scan.values.begin(), m_scan.values.end(), pos,
                                            [](qsizetype p, const Span &v) { return p < v.start; });
        return value != m_scan.values.begin() && pos < std::prev(value)->end;
    }

    // The end of the line's text without its trailing white space, which goes unless it is content.
    qsizetype trimmedEnd(qsizetype a, qsizetype le) const
    {
        qsizetype b = le;
        while (b > a && isSpace(m_d[b - 1]) && !keeps(b - 1))
            --b;
        return b;
    }

    // Writes a line of the text; lineEnd is where the line ended in the text.
    void putLine(QStringView text, int indent, qsizetype lineEnd)
    {
        if (m_pendingBlank) {
            m_out.append(u'\n');
            m_pendingBlank = false;
        }
        m_out.appendSpaces(qsizetype(std::min(indent, maxLevel)) * 4);
        m_out.append(text);
        if (!(m_endsInBareEndTagOpen && lineEnd == m_n))
            m_out.append(u'\n');
        m_hasLine = true;
        m_lastEmpty = text.isEmpty() && indent == 0;
        if (m_sink && m_out.size() >= pieceSize)
            handOut();
    }

    void writeLine(qsizetype ls, qsizetype le)
    {
        while (m_raw < m_scan.raws.size() && m_scan.raws[m_raw].contentEnd < ls)
            ++m_raw;
        while (m_value < m_scan.values.size() && m_scan.values[m_value].end < ls)
            ++m_value;
        bool rawLine = false;
        for (size_t k = m_raw; !rawLine && k < m_scan.raws.size() && m_scan.raws[k].tagStart < le; ++k)
            rawLine = m_scan.raws[k].keepLines;
        // A line that begins inside a quoted value, or at its closing quote.
        const bool valueLine = m_value < m_scan.values.size() && m_scan.values[m_value].start <= ls;
        if (rawLine || valueLine) {
            // Written as it stands.
            const qsizetype b = trimmedEnd(ls, le);
            processTokens(le);
            putLine(QStringView(m_d + ls, b - ls), 0, le);
            return;
        }
        qsizetype a = ls;
        while (a < le && isSpace(m_d[a]))
            ++a;
        const qsizetype b = trimmedEnd(a, le);
        if (a == b) {
            processTokens(le);
            if (m_hasLine && !m_lastEmpty)
                m_pendingBlank = true;
            return;
        }
        putLine(QStringView(m_d + a, b - a), lineIndent(a, le), le);
    }

    // Takes in the tokens that begin before end.
    void processTokens(qsizetype end)
    {
        while (!m_tokens.atEnd() && m_tokens.peek().start < end)
            take(m_tokens.take(), false);
    }

    void take(const Token &t, bool impliedDone)
    {
        if (t.type == HtmlScanTokenType::StartTag) {
            if (!impliedDone)
                applyImpliedEndTags(m_open, t.id);
            const bool raw = !m_tokens.atEnd() && m_tokens.peek().type == HtmlScanTokenType::RawText;
            if (!isVoid(t.id) && (!t.selfClosing || raw))
                m_open.push(t.id);
        } else if (t.type == HtmlScanTokenType::EndTag) {
            m_open.close(t.id);
        }
        m_lastTagIndent = m_lineIndent;
    }

    // The level of a line whose text begins at a: the level its leading end tags (and the end tags that
    // its first start tag implies) leave; one deeper than its tag for the continuation of a tag.
    int lineIndent(qsizetype a, qsizetype le)
    {
        processTokens(a);
        if (m_tokens.hasTaken()) {
            const Token &cover = m_tokens.last();
            if (cover.end > a) {
                m_lineIndent = isTag(cover) ? m_lastTagIndent + 1 : m_open.depth();
                processTokens(le);
                return m_lineIndent;
            }
        }
        while (!m_tokens.atEnd() && m_tokens.peek().start < le) {
            const Token &t = m_tokens.peek();
            if (t.type == HtmlScanTokenType::EndTag) {
                m_open.close(m_tokens.take().id);
                continue;
            }
            if (t.type == HtmlScanTokenType::Text && isBlankText(t)) {
                m_tokens.take();
                continue;
            }
            if (t.type == HtmlScanTokenType::StartTag) {
                applyImpliedEndTags(m_open, t.id);
                m_lineIndent = m_lastTagIndent = m_open.depth();
                take(m_tokens.take(), true);
                processTokens(le);
                return m_lineIndent;
            }
            break;
        }
        // The end tags taken above begin on this line too.
        m_lineIndent = m_lastTagIndent = m_open.depth();
        processTokens(le);
        return m_lineIndent;
    }

    bool isBlankText(const Token &t) const
    {
        for (qsizetype i = t.start; i < t.end; ++i) {
            if (!isSpace(m_d[i]))
                return false;
        }
        return true;
    }

    const QString &m_text;
    const QChar *m_d;
    qsizetype m_n;
    Scan m_scan;
    TokenStream m_tokens; // the tokens not taken in yet
    TextBuffer m_out;
    const HtmlOutputSink *m_sink;
    const bool m_endsInBareEndTagOpen;
    qsizetype m_handedOut = 0; // characters the sink has taken
    OpenElements m_open;
    size_t m_raw = 0;   // the first raw element whose content does not end before the current line
    size_t m_value = 0; // the first quoted value that does not end before the current line
    int m_lineIndent = 0;
    int m_lastTagIndent = 0;
    bool m_hasLine = false;
    bool m_lastEmpty = false;
    bool m_pendingBlank = false;
};

} // namespace

QString TidyHTML(const QString &text)
{
    return TidyHTMLWithSheets(text, QStringList());
}

QString TidyHTMLWithSheets(const QString &text, const QStringList &sheets)
{
    try {
        const QString t = normalizeLineEnds(text);
        return Formatter(t, pagewhitespace::readRules(sheets)).run();
    } catch (...) {
        return text;
    }
}

bool TidyHTMLTo(const QString &text, const HtmlOutputSink &sink, const QStringList &sheets)
{
    try {
        const QString t = normalizeLineEnds(text);
        Formatter(t, pagewhitespace::readRules(sheets), &sink).run();
        return true;
    } catch (...) {
        return false;
    }
}
