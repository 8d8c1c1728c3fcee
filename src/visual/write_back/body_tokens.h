#pragma once

// The tokens of a page body as the write-back of the visual view reads them (see body_write_back.h): read
// as far as they are asked for, with their meanings worked out when first needed, and on a long body only
// those near the change kept.

#include "markup/html_tokens.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace bodywriteback {

using markup::HtmlToken;
using markup::HtmlTokenizer;

// Whether name is one of names.
bool oneOfNames(const QString &name, std::initializer_list<const char *> names);

// Values indexed from 0 on, of which only those from base() on are kept: on a long body the ones the
// alignment has gone well past are dropped, so that memory and time follow the part near the change.
// Reading a dropped value notes the loss in *lost: the write-back is then done again, keeping everything.
template <typename T> class Windowed {
public:
    Windowed(T fill, bool *lost) : m_fill(std::move(fill)), m_lost(lost) {}

    // Starts with no values, the first to come being value k: those before count as dropped.
    void startAt(int k)
    {
        m_items.clear();
        m_base = k;
    }

    int base() const { return m_base; }
    int end() const { return m_base + int(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const T &back() const { return m_items.back(); }
    const T &get(int k) const
    {
        if (k < m_base) {
            *m_lost = true;
            return m_fill;
        }
        return k < end() ? m_items[std::size_t(k - m_base)] : m_fill;
    }
    T &slot(int k)
    {
        if (k < m_base) {
            *m_lost = true;
            m_scratch = m_fill;
            return m_scratch;
        }
        if (k == end())
            m_items.push_back(m_fill);
        else if (k > end())
            m_items.resize(std::size_t(k - m_base + 1), m_fill);
        return m_items[std::size_t(k - m_base)];
    }
    void push_back(T value) { m_items.push_back(std::move(value)); }
    // Sets the values of [k, k + count) to first, first + 1 and so on (as slot() would, one at a time).
    void setSequence(int k, int count, T first)
    {
        if (count <= 0)
            return;
        if (k < m_base) {
            slot(k); // notes the loss
            return;
        }
        if (k + count > end())
            m_items.resize(std::size_t(k + count - m_base), m_fill);
        T *items = m_items.data() + (k - m_base);
        for (int n = 0; n < count; ++n)
            items[n] = first + T(n);
    }
    // Drops the values before k, a block at a time; whether it did.
    bool dropBefore(int k)
    {
        constexpr int kBlock = 8192;
        k = std::min(k, end());
        if (k - m_base < kBlock)
            return false;
        m_items.erase(m_items.begin(), m_items.begin() + (k - m_base));
        m_base = k;
        return true;
    }
    // The kept values.
    typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T>::const_iterator endIt() const { return m_items.end(); }

private:
    std::vector<T> m_items;
    int m_base = 0;
    T m_fill;
    T m_scratch;
    bool *m_lost;
};

// The tokens of one text, read as far as they are asked for, with their meanings worked out when first
// needed. Positions are those of the whole text.
class TokenSeq {
public:
    // Tokens read from position from (which begins a token read in data state), the first being token
    // firstToken: the tokens before it count as dropped, and the one just before it is no pre, listing or
    // textarea start tag. afterBody: as afterBody() answers for the tokens before it.
    TokenSeq(QStringView text, qsizetype from, bool source, bool *lost, int firstToken = 0, qsizetype afterBody = -1)
        : m_text(text), m_source(source), m_tokenizer(text, from), m_tokens(droppedToken(), lost),
          m_afterBody(afterBody), m_droppedEnd(from), m_firstToken(firstToken), m_lost(lost)
    {
        m_tokens.startAt(firstToken);
    }

    // A given list of tokens, of a text given later (setText).
    TokenSeq(QStringView text, const std::vector<HtmlToken> &tokens, bool *lost)
        : m_text(text), m_source(false), m_tokenizer(text, text.size()), m_tokens(droppedToken(), lost), m_done(true),
          m_lost(lost)
    {
        for (const HtmlToken &t : tokens)
            m_tokens.push_back(t);
    }
    void setText(QStringView text) { m_text = text; }

    // Whether token k exists (reading on to it).
    bool has(int k) const
    {
        while (!m_done && m_tokens.end() <= k)
            readOne();
        return k >= 0 && k < m_tokens.end();
    }
    // The number of tokens (reading them all).
    int size() const
    {
        while (!m_done)
            readOne();
        return m_tokens.end();
    }
    // The first token that ends after pos (size() when none does).
    int firstEndingAfter(qsizetype pos) const;
    // The first token still kept (those before it were dropped).
    int firstKept() const { return m_tokens.base(); }
    // Drops the tokens before k (they are not read again).
    void dropBefore(int k);
    // Token k, which has(k) must have read.
    const HtmlToken &at(int k) const { return m_tokens.get(k); }
    QStringView text() const { return m_text; }
    QStringView raw(int k) const
    {
        const HtmlToken &t = at(k);
        return m_text.sliced(t.start, t.end - t.start);
    }
    bool isText(int k) const { return at(k).kind == HtmlToken::Kind::Text; }
    // The source: where the parser leaves the body (its first body or html end tag), once read; -1 before.
    qsizetype afterBody() const { return m_afterBody; }

    // A text right after a pre, listing or textarea start tag, whose first line end the parser drops.
    bool dropsFirstLineEnd(int k) const;
    // Whether token k is such a start tag.
    bool dropsLineEndAfter(int k) const;

    // The text of a text token as the page holds it; rawStarts[d] is where character d begins in the
    // text (relative to contentStart(k)).
    QString decodedText(int k, std::vector<qsizetype> *rawStarts = nullptr) const;
    qsizetype contentStart(int k) const { return at(k).nameStart; }

    const QString &key(int k) const;

    QString name(int k) const { return tagName(m_text, at(k)); }
    bool hasAttributes(int k) const { return !tagAttributes(m_text, at(k)).empty(); }

    // Running on over text identical to another's (Alignment::mirror): whether exactly the tokens before
    // k were read, whether the next is read in data state, and where it starts.
    bool readExactly(int k) const { return m_tokens.end() == k; }
    bool nextInData() const { return m_tokenizer.inData(); }
    qsizetype readPosition() const { return m_tokenizer.position(); }
    // Takes other's tokens [from, to), read from text identical to this one's shift characters further on,
    // as its own next tokens, and reads on from where they end.
    void takeMirrored(const TokenSeq &other, int from, int to, qsizetype shift);

    // Whether text token k, after the body, is white space next to a body or html end tag.
    bool looseSpaceAfterBody(int k) const;

private:
    static HtmlToken droppedToken()
    {
        HtmlToken t;
        t.kind = HtmlToken::Kind::Ignored;
        return t;
    }

    void readOne() const;

    QString computeKey(int k) const;

    QStringView m_text;
    bool m_source;
    mutable HtmlTokenizer m_tokenizer;
    mutable Windowed<HtmlToken> m_tokens;
    mutable bool m_done = false;
    mutable qsizetype m_afterBody = -1;
    qsizetype m_droppedEnd = 0; // where the last dropped token ended
    int m_firstToken = 0;
    // The keys worked out so far, by token (few tokens need one: those the alignment compares by meaning).
    mutable std::unordered_map<int, QString> m_keys;
    bool *m_lost;
};

// The length of the common start of two texts.
qsizetype commonStart(QStringView a, QStringView b);

// The length of the common end of two texts, at most limit.
qsizetype commonEnd(QStringView a, QStringView b, qsizetype limit);

} // namespace bodywriteback
