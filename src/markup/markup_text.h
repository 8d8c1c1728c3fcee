#pragma once

#include "markup/html_tokens.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small pieces of markup reading shared by the conversion and the export steps. Names compare as HTML
// compares them: ASCII letters without regard to case.
namespace markup {

// ---- searches that screen sixteen places at a time ----
#if defined(__SSE2__)
// Sixteen characters from i narrowed to bytes, saturating: a character beyond ASCII stays beyond it
// (0x80 to 0xFF) and never turns into an ASCII one.
inline __m128i bytesAt(const char16_t *data, qsizetype i)
{
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 8)));
}
#endif

// The first place in [from, last] for which at(i) holds. screen(data, i) answers a mask of the sixteen
// places from i that may hold (never leaving one out) and reads at most 18 characters from i; each place
// that passes is then tested with at. Where there is no SSE2, every place is tested.
template <typename Screen, typename At>
qsizetype screenedSearch(QStringView text, qsizetype from, qsizetype last, [[maybe_unused]] Screen screen, At at)
{
    from = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    while (from <= last && from + 18 <= text.size()) {
        for (unsigned mask = screen(data, from); mask != 0; mask &= mask - 1) {
            const qsizetype i = from + __builtin_ctz(mask);
            if (i > last)
                return -1;
            if (at(i))
                return i;
        }
        from += 16;
    }
#endif
    for (; from <= last; ++from)
        if (at(from))
            return from;
    return -1;
}

// Where needle occurs at or after from, letter case counting: the answer of QStringView::indexOf, found
// faster for an ASCII needle: places are screened on its first three characters, sixteen at a time,
// before a whole comparison. (Letter case ignored, the search is indexOfIgnoringCase of tag_scan.h.)
qsizetype findExactly(QStringView text, QStringView needle, qsizetype from = 0);

// The first "<" at or after from that is followed by one of letters (lower-case ASCII letters) in either
// case or, with endTagsToo, by "/" and one of them: where a tag of a name that begins so may start.
qsizetype findTagOf(QStringView text, QStringView letters, bool endTagsToo, qsizetype from = 0);

// Where an attribute's value lies.
struct AttributeValue {
    qsizetype valueStart = -1, valueEnd = -1; // the value's text
    qsizetype end = -1;                       // just past the attribute (past a closing quote)
};

// The first attribute of that name in a tag's text, or in a run of its attributes (a whole name: white
// space before it, "=" directly after it) that has a value, read by readAttribute; a bare value ends
// before "/>" too.
std::optional<AttributeValue> attributeIn(QStringView tag, QStringView name);

// text with every occurrence of endTag (such as "</style", letter case ignored) written with its slash
// escaped ("<\/style"), so that it cannot end the element it is put into.
QString escapeEndTag(const QString &text, QStringView endTag);

// The line end the text mostly uses, for the lines a step adds to it: CR LF, unless LF or CR alone
// outnumber it (a text without line ends takes CR LF, as the source editor does).
inline QString lineEndOf(QStringView text)
{
    qsizetype cr = 0, lf = 0, crlf = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            ++lf;
        } else if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    if (crlf >= lf && crlf >= cr)
        return QStringLiteral("\r\n");
    return lf >= cr ? QStringLiteral("\n") : QStringLiteral("\r");
}

} // namespace markup
