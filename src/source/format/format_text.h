#pragma once

// Small text helpers shared by the formatters. Header-only so that the hot loops inline them.

#include "memory/large_pages.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <string>

namespace formattext {

// White space for every trim of the formatters: space, tab, CR and LF. Other characters (a no-break
// space among them) are content: trimming them would change what a page shows.
inline bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

inline bool isBlank(QChar c) // space or tab: white space inside one line
{
    return c.unicode() == u' ' || c.unicode() == u'\t';
}

inline char16_t asciiLower(char16_t u)
{
    return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
}

inline bool isAsciiAlnum(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Whether text at pos begins with the lower-case ASCII word, letter case ignored.
inline bool matchesAt(QStringView text, qsizetype pos, QLatin1StringView lowerWord)
{
    const qsizetype n = lowerWord.size();
    if (pos < 0 || pos + n > text.size())
        return false;
    const QChar *p = text.data() + pos;
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiLower(p[i].unicode()) != char16_t(uchar(lowerWord[i].toLatin1())))
            return false;
    }
    return true;
}

// Where the character c first stands in s at or after from, or -1. The first few characters are looked at
// here: most searches of the formatters end within them, and the library's search pays off on long runs.
inline qsizetype findChar(QStringView s, qsizetype from, char16_t c)
{
    const qsizetype n = s.size();
    const char16_t *d = s.utf16();
    const qsizetype near = std::min(n, from + 16);
    for (qsizetype i = from; i < near; ++i) {
        if (d[i] == c)
            return i;
    }
    if (near >= n)
        return -1;
    const char16_t *hit = QtPrivate::qustrchr(s.sliced(near), c);
    return hit == d + n ? -1 : hit - d;
}

inline QStringView trimmed(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    return s.sliced(a, b - a);
}

// CR LF and lone CR become LF. Answers the text itself when it holds no CR.
QString normalizeLineEnds(const QString &text);

// A formatter writes tens of megabytes into fresh memory: its large buffers ask for large pages.
using ::preferLargePages;
inline void preferLargePages(QChar *data, qsizetype size)
{
    preferLargePages(static_cast<void *>(data), size_t(size) * sizeof(QChar));
}

// An output text written through a raw pointer: the formatters' hot loops append many short pieces,
// and this keeps each append to a bounds check and a copy.
class TextBuffer {
public:
    explicit TextBuffer(qsizetype capacity) : m_text(capacity < 16 ? 16 : capacity, Qt::Uninitialized)
    {
        m_data = m_text.data();
        preferLargePages(m_data, m_text.size());
    }

    void append(QStringView s)
    {
        reserveMore(s.size());
        std::char_traits<char16_t>::copy(reinterpret_cast<char16_t *>(m_data + m_size),
                                         reinterpret_cast<const char16_t *>(s.data()), size_t(s.size()));
        m_size += s.size();
    }
    void append(QChar c)
    {
        reserveMore(1);
        m_data[m_size++] = c;
    }
    void appendSpaces(qsizetype n)
    {
        // Copied from a run of spaces: a plain memory copy, much faster than a store per character.
        static constexpr qsizetype runLength = 512;
        static const QString run(runLength, u' ');
        reserveMore(n);
        while (n > 0) {
            const qsizetype k = n < runLength ? n : runLength;
            std::memcpy(m_data + m_size, run.constData(), size_t(k) * sizeof(QChar));
            m_size += k;
            n -= k;
        }
    }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QChar at(qsizetype i) const { return m_data[i]; }
    QChar last() const { return m_data[m_size - 1]; }
    void truncate(qsizetype n) { m_size = n; }
    void clear() { m_size = 0; } // keeps the memory for the next use
    QStringView view() const { return QStringView(m_data, m_size); }

    QString take()
    {
        m_text.truncate(m_size);
        m_data = nullptr;
        m_size = 0;
        return std::move(m_text);
    }

private:
    void reserveMore(qsizetype n)
    {
        if (m_size + n <= m_text.size())
            return;
        // A new block, given large pages before it is first written, rather than a reallocation: that
        // would copy the text into fresh memory taken a few kilobytes at a time.
        QString larger(std::max(m_text.size() * 2, m_size + n), Qt::Uninitialized);
        QChar *data = larger.data();
        preferLargePages(data, larger.size());
        std::char_traits<char16_t>::copy(reinterpret_cast<char16_t *>(data), reinterpret_cast<const char16_t *>(m_data),
                                         size_t(m_size));
        m_text = std::move(larger);
        m_data = data;
    }

    QString m_text;
    QChar *m_data;
    qsizetype m_size = 0;
};

// Indentation never grows past this many levels (40 columns): unclosed elements, braces or blocks would
// otherwise make the output many times the size of the input (64 KB of "{" came out as 27 MB).
constexpr int maxIndentLevels = 10;

} // namespace formattext
