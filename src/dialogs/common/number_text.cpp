#include "dialogs/common/number_text.h"

#include <QString>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The parts of the number at the start of text.
struct NumberSpan {
    qsizetype start = 0;  // the sign, or the first digit or "." when there is no sign
    qsizetype digits = 0; // the first digit of the whole part
    qsizetype point = -1; // the ".", or -1
    qsizetype end = 0;    // just past the number
    bool negative = false;
    bool valid = false; // at least one digit
};

NumberSpan scan(QStringView text)
{
    NumberSpan n;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    n.start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        n.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    n.digits = i;
    qsizetype count = 0;
    while (i < text.size() && isDigit(text.at(i))) {
        ++i;
        ++count;
    }
    n.end = i;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < text.size() && isDigit(text.at(j))) {
            ++j;
            ++fraction;
        }
        if (count + fraction > 0) {
            n.point = i;
            n.end = j;
            count += fraction;
        }
    }
    n.valid = count > 0;
    return n;
}

} // namespace

double leadingNumber(QStringView text)
{
    const NumberSpan n = scan(text);
    if (!n.valid)
        return 0.0;
    // The span holds only a sign, ASCII digits and one ".": the C-locale conversion reads it exactly.
    bool ok = false;
    const double value = text.mid(n.start, n.end - n.start).toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 leadingInteger(QStringView text)
{
    const NumberSpan n = scan(text);
    if (!n.valid)
        return 0;
    const qsizetype wholeEnd = n.point >= 0 ? n.point : n.end;
    // Accumulated on the negative side, whose range is one larger, so that the smallest value fits too.
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (qsizetype i = n.digits; i < wholeEnd; ++i) {
        const int digit = text.at(i).unicode() - '0';
        if (value < (min + digit) / 10)
            return n.negative ? min : max;
        value = value * 10 - digit;
    }
    if (n.negative)
        return value;
    return value == min ? max : -value;
}
