#include "visual/write_back/recorded_body.h"

#include <array>
#include <vector>

namespace {

// Whether name is one of names: the lengths are compared first, so that most names are told apart without
// reading them.
template <std::size_t N> bool nameIs(QStringView name, const std::array<QLatin1StringView, N> &names)
{
    for (const QLatin1StringView n : names)
        if (name.size() == n.size() && name == n)
            return true;
    return false;
}

constexpr std::array<QLatin1StringView, 18> kVoidNames{
    QLatin1StringView("area"),  QLatin1StringView("base"), QLatin1StringView("basefont"), QLatin1StringView("bgsound"),
    QLatin1StringView("br"),    QLatin1StringView("col"),  QLatin1StringView("embed"),    QLatin1StringView("frame"),
    QLatin1StringView("hr"),    QLatin1StringView("img"),  QLatin1StringView("input"),    QLatin1StringView("keygen"),
    QLatin1StringView("link"),  QLatin1StringView("meta"), QLatin1StringView("param"),    QLatin1StringView("source"),
    QLatin1StringView("track"), QLatin1StringView("wbr")};
constexpr std::array<QLatin1StringView, 7> kRawTextNames{QLatin1StringView("script"),   QLatin1StringView("style"),
                                                         QLatin1StringView("xmp"),      QLatin1StringView("iframe"),
                                                         QLatin1StringView("noembed"),  QLatin1StringView("noframes"),
                                                         QLatin1StringView("plaintext")};

bool isVoid(QStringView name)
{
    return nameIs(name, kVoidNames);
}

bool isRawText(QStringView name)
{
    return nameIs(name, kRawTextNames);
}

bool isTemplate(QStringView name)
{
    return name.size() == 8 && name == QLatin1StringView("template");
}

bool isNameEnd(QChar c)
{
    return c == QLatin1Char('>') || c == QLatin1Char('/') || c == QLatin1Char(' ') || c == QLatin1Char('\t')
        || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// One node of the written-out body, read from a position in an element's content.
struct Node {
    enum class Kind { Text, Element, Comment, EndTag, Broken };
    Kind kind = Kind::Broken;
    qsizetype start = 0;
    qsizetype tagEnd = 0; // an element: where its start tag ends
    qsizetype end = 0;    // after the node (an element: after its end tag; an end tag: after it)
    QStringView name;     // an element's or an end tag's name
};

class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    // The node at pos, an element read whole (with everything inside it); countElements adds the
    // elements inside it to *count.
    Node read(qsizetype pos, qsizetype *count = nullptr) const
    {
        Node node;
        node.start = pos;
        if (pos >= m_text.size())
            return node;
        if (m_text[pos] != QLatin1Char('<')) {
            const qsizetype lt = m_text.indexOf(QLatin1Char('<'), pos);
            node.kind = Node::Kind::Text;
            node.end = lt < 0 ? m_text.size() : lt;
            return node;
        }
        if (opensComment(pos)) {
            const qsizetype close = m_text.indexOf(QLatin1String("-->"), pos + 4);
            if (close < 0)
                return node;
            node.kind = Node::Kind::Comment;
            node.end = close + 3;
            return node;
        }
        if (pos + 1 < m_text.size() && m_text[pos + 1] == QLatin1Char('/')) {
            const qsizetype gt = m_text.indexOf(QLatin1Char('>'), pos);
            if (gt < 0)
                return node;
            node.kind = Node::Kind::EndTag;
            node.name = m_text.sliced(pos + 2, gt - pos - 2);
            node.end = gt + 1;
            return node;
        }
        if (pos + 1 < m_text.size() && (m_text[pos + 1] == QLatin1Char('?') || m_text[pos + 1] == QLatin1Char('!')))
            return node; // nothing the page writes in a body
        return readElement(pos, count);
    }

    // The element at pos, as read() reads it, where the index holds its content: only its start tag is read.
    Node readIndexed(qsizetype pos, const RecordedIndex &index) const
    {
        QStringView name;
        const qsizetype tagEnd = startTagEnd(pos, &name);
        const auto it = tagEnd < 0 ? index.contents.end() : index.contents.find(tagEnd);
        if (it == index.contents.end() || isVoid(name))
            return read(pos);
        Node node;
        node.kind = Node::Kind::Element;
        node.start = pos;
        node.tagEnd = tagEnd;
        node.name = name;
        node.end = it->second.end + name.size() + 3; // after "</name>"
        return node;
    }

    // The index of the whole text (see indexRecordedBody); false when the text cannot be read.
    bool index(qsizetype large, RecordedIndex *out) const
    {
        // The starts of the element children of the body and of each open element, in that order: an
        // element's own are taken off when it ends.
        std::vector<qsizetype> starts;
        const auto ended = [&](qsizetype contentStart, qsizetype contentEnd, std::size_t firstChild) {
            if (contentEnd - contentStart >= large)
                out->contents.emplace(
                    contentStart,
                    RecordedIndex::Content{
                        contentEnd, std::vector<qsizetype>(starts.begin() + qsizetype(firstChild), starts.end())});
            starts.resize(firstChild);
        };
        std::vector<Open> open;
        const qsizetype end = walkTags(
            0, open, true,
            [&](qsizetype pos, QStringView) {
                starts.push_back(pos);
                return starts.size();
            },
            [&](const Open &closed, qsizetype endTag) { ended(closed.contentStart, endTag, closed.mark); });
        if (end < 0)
            return false;
        ended(0, m_text.size(), 0);
        return true;
    }

private:
    bool opensComment(qsizetype pos) const
    {
        return pos + 3 < m_text.size() && m_text[pos + 1] == QLatin1Char('!') && m_text[pos + 2] == QLatin1Char('-')
            && m_text[pos + 3] == QLatin1Char('-');
    }

    // The end of the start tag at pos (after its ">"), -1 when it has none; its name in *name.
    qsizetype startTagEnd(qsizetype pos, QStringView *name) const
    {
        qsizetype p = pos + 1;
        while (p < m_text.size() && !isNameEnd(m_text[p]))
            ++p;
        if (p == pos + 1)
            return -1;
        *name = m_text.sliced(pos + 1, p - pos - 1);
        // Attribute values are in double quotes and hold no double quote of their own.
        bool quoted = false;
        for (; p < m_text.size(); ++p) {
            const QChar c = m_text[p];
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (c == QLatin1Char('>') && !quoted)
                return p + 1;
        }
        return -1;
    }

    // The end of the raw text of element name from pos: where its end tag starts.
    qsizetype rawTextEnd(qsizetype pos, QStringView name) const
    {
        for (qsizetype p = pos;; ++p) {
            p = m_text.indexOf(QLatin1String("</"), p);
            if (p < 0)
                return -1;
            const qsizetype after = p + 2 + name.size();
            if (after <= m_text.size() && m_text.sliced(p + 2, name.size()) == name
                && (after == m_text.size() || isNameEnd(m_text[after])))
                return p;
        }
    }

    // An element open during a walk over the tags: its name, whether its content is raw text, where its
    // content starts, and what the walk's caller noted at its start tag.
    struct Open {
        QStringView name;
        bool raw;
        qsizetype contentStart;
        std::size_t mark;
    };

    // Walks over the tags from p, with open the elements open there; comments and raw text are skipped.
    // onStart(pos, name) is called at each start tag and answers the mark its element keeps while open
    // (a void element is never open); onEnd(element, pos) at each end tag, which must close the innermost
    // open element. The walk stops after the end tag that closes the last open element or, with whole, at
    // the end of the text with none open. Answers where it stopped; -1 when the text cannot be read.
    template <typename OnStart, typename OnEnd>
    qsizetype walkTags(qsizetype p, std::vector<Open> &open, bool whole, OnStart onStart, OnEnd onEnd) const
    {
        while (whole || !open.empty()) {
            if (!open.empty() && open.back().raw) {
                p = rawTextEnd(p, open.back().name);
                if (p < 0)
                    return -1;
            }
            const qsizetype lt = m_text.indexOf(QLatin1Char('<'), p);
            if (lt < 0)
                return open.empty() ? m_text.size() : -1;
            p = lt;
            if (opensComment(p)) {
                const qsizetype close = m_text.indexOf(QLatin1String("-->"), p + 4);
                if (close < 0)
                    return -1;
                p = close + 3;
                continue;
            }
            if (p + 1 < m_text.size() && m_text[p + 1] == QLatin1Char('/')) {
                const qsizetype gt = m_text.indexOf(QLatin1Char('>'), p);
                const QStringView endName = m_text.sliced(p + 2, gt < 0 ? 0 : gt - p - 2);
                if (gt < 0 || open.empty() || endName.size() != open.back().name.size() || endName != open.back().name)
                    return -1;
                const Open closed = open.back();
                open.pop_back();
                onEnd(closed, p);
                p = gt + 1;
                continue;
            }
            if (p + 1 < m_text.size() && (m_text[p + 1] == QLatin1Char('?') || m_text[p + 1] == QLatin1Char('!')))
                return -1; // nothing the page writes in a body
            QStringView name;
            const qsizetype tagEnd = startTagEnd(p, &name);
            if (tagEnd < 0)
                return -1;
            const std::size_t mark = onStart(p, name);
            if (!isVoid(name))
                open.push_back({name, isRawText(name), tagEnd, mark});
            p = tagEnd;
        }
        return p;
    }

    // An element read whole: its descendants are skipped with a stack of the open elements' names.
    Node readElement(qsizetype pos, qsizetype *count) const
    {
        Node node;
        node.start = pos;
        QStringView name;
        const qsizetype tagEnd = startTagEnd(pos, &name);
        if (tagEnd < 0)
            return node;
        node.name = name;
        node.tagEnd = tagEnd;
        node.kind = Node::Kind::Element;
        if (isVoid(name)) {
            node.end = tagEnd;
            return node;
        }
        std::vector<Open> open{{name, isRawText(name), tagEnd, 0}};
        int inTemplate = isTemplate(name) ? 1 : 0;
        const qsizetype end = walkTags(
            tagEnd, open, false,
            [&](qsizetype, QStringView inner) {
                if (count && inTemplate == 0)
                    ++*count;
                if (!isVoid(inner) && isTemplate(inner))
                    ++inTemplate;
                return std::size_t(0);
            },
            [&](const Open &closed, qsizetype) {
                if (isTemplate(closed.name))
                    --inTemplate;
            });
        if (end < 0)
            return Node();
        node.end = end;
        return node;
    }

    QStringView m_text;
};

// The element children of the content [from, to): each one's node, read whole. False when the content
// cannot be read.
bool elementChildren(const Reader &reader, qsizetype from, qsizetype to, std::vector<Node> *children, int stopAt = -1)
{
    qsizetype p = from;
    while (p < to) {
        const Node node = reader.read(p);
        if (node.kind == Node::Kind::Broken || node.kind == Node::Kind::EndTag || node.end > to)
            return false;
        if (node.kind == Node::Kind::Element) {
            children->push_back(node);
            if (int(children->size()) == stopAt + 1)
                return true;
        }
        p = node.end;
    }
    return p == to;
}

} // namespace

RecordedIndex indexRecordedBody(QStringView recorded, qsizetype large)
{
    RecordedIndex index;
    if (!Reader(recorded).index(large, &index))
        return RecordedIndex();
    return index;
}

namespace {

// The element children of the content [from, to) that a place names: read in order up to the one asked
// for, or, where the index holds that content, read only where they start.
class Children {
public:
    Children(const Reader &reader, qsizetype from, qsizetype to, const RecordedIndex *index)
        : m_reader(reader), m_from(from), m_to(to), m_index(index)
    {
        if (index) {
            const auto it = index->contents.find(from);
            if (it != index->contents.end())
                m_starts = &it->second.children;
        }
    }

    // Child k (k >= 0), read whole; false when there is none or the content cannot be read.
    bool at(int k, Node *node)
    {
        if (m_starts) {
            if (k >= int(m_starts->size()))
                return false;
            *node = m_reader.readIndexed((*m_starts)[std::size_t(k)], *m_index);
            return node->kind == Node::Kind::Element;
        }
        if (int(m_read.size()) <= k && !elementChildren(m_reader, m_from, m_to, &m_read, k))
            return false;
        if (int(m_read.size()) <= k)
            return false;
        *node = m_read[std::size_t(k)];
        return true;
    }
    // How many there are; -1 when the content cannot be read.
    int count()
    {
        if (m_starts)
            return int(m_starts->size());
        m_read.clear();
        return elementChildren(m_reader, m_from, m_to, &m_read) ? int(m_read.size()) : -1;
    }

private:
    const Reader &m_reader;
    qsizetype m_from, m_to;
    const RecordedIndex *m_index;
    const std::vector<qsizetype> *m_starts = nullptr;
    std::vector<Node> m_read;
};

} // namespace

RecordedRange locateRecordedRange(QStringView recorded, const RecordedPlace &place, const RecordedIndex *index)
{
    const Reader reader(recorded);
    if (place.names.size() != place.path.size())
        return {};
    qsizetype from = 0, to = recorded.size();
    for (qsizetype level = 0; level < place.path.size(); ++level) {
        const int k = place.path[level];
        Node element;
        if (k < 0 || !Children(reader, from, to, index).at(k, &element))
            return {};
        if (element.name != place.names[level] || isVoid(element.name) || isRawText(element.name))
            return {};
        from = element.tagEnd;
        to = element.end - (element.name.size() + 3); // before "</name>"
        if (to < from)
            return {};
    }
    Children children(reader, from, to, index);
    const int count = children.count();
    if (count < 0)
        return {};
    RecordedRange range;
    range.from = from;
    range.to = to;
    if (place.before >= 0) {
        Node before;
        if (place.before >= count || !children.at(place.before, &before) || before.name != place.beforeName)
            return {};
        range.from = before.end;
    }
    if (place.afterFromEnd >= 0) {
        const int after = count - 1 - place.afterFromEnd;
        Node node;
        if (after < 0 || after <= place.before || !children.at(after, &node) || node.name != place.afterName)
            return {};
        range.to = node.start;
    }
    range.ok = range.from <= range.to;
    return range;
}

qsizetype countRecordedElements(QStringView recorded)
{
    const Reader reader(recorded);
    qsizetype count = 0;
    qsizetype p = 0;
    while (p < recorded.size()) {
        const Node node = reader.read(p, &count);
        if (node.kind == Node::Kind::Broken || node.kind == Node::Kind::EndTag)
            return -1;
        if (node.kind == Node::Kind::Element)
            ++count;
        p = node.end;
    }
    return count;
}
