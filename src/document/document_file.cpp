#include "document/document_file.h"

#include "document/page_charset.h"
#include "markup/html_tokens.h"

#include "platform/errors.h"
#include "platform/file_writes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentFile {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five undefined ones map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF
        && static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// The encoding whose UTF-16 byte-order mark the bytes begin with, if any.
std::optional<Encoding> utf16Mark(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
    if (a == 0xFF && b == 0xFE)
        return Encoding::Utf16LeBom;
    if (a == 0xFE && b == 0xFF)
        return Encoding::Utf16BeBom;
    return std::nullopt;
}

// Whether bytes without a mark are UTF-16, as editors tell: in the first kilobytes, at least half of the
// characters have a NUL in the same one of their two bytes (markup and Latin text), and the other byte is
// NUL in far fewer of them (a character such as U+0100). Answers the byte order: true for big endian.
std::optional<bool> utf16WithoutMark(QByteArrayView bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (n < 4)
        return std::nullopt;
    qsizetype evenNuls = 0, oddNuls = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        evenNuls += bytes[i] == 0;
        oddNuls += bytes[i + 1] == 0;
    }
    const qsizetype units = n / 2;
    if (oddNuls * 2 >= units && evenNuls * 4 < oddNuls)
        return false;
    if (evenNuls * 2 >= units && oddNuls * 4 < evenNuls)
        return true;
    return std::nullopt;
}

// The characters that stand for what is not valid: a byte (U+EF00 plus its value) and a UTF-16 unit that
// is a surrogate without its partner (U+F0000 plus its distance from U+D800).
constexpr char16_t kByteEscape = char16_t(ByteEscapes::kByte);
constexpr char32_t kUnitEscape = ByteEscapes::kUnit;

qsizetype markLength(Encoding e)
{
    switch (e) {
    case Encoding::Utf8Bom: return 3;
    case Encoding::Utf16LeBom:
    case Encoding::Utf16BeBom: return 2;
    default: return 0;
    }
}

QByteArray markOf(Encoding e)
{
    switch (e) {
    case Encoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF");
    case Encoding::Utf16LeBom: return QByteArray("\xFF\xFE");
    case Encoding::Utf16BeBom: return QByteArray("\xFE\xFF");
    default: return QByteArray();
    }
}

bool isUtf16(Encoding e)
{
    return e == Encoding::Utf16LeBom || e == Encoding::Utf16BeBom || e == Encoding::Utf16Le || e == Encoding::Utf16Be;
}

bool isBigEndian(Encoding e)
{
    return e == Encoding::Utf16BeBom || e == Encoding::Utf16Be;
}

// The bytes after the mark of e, when they begin with it.
QByteArrayView bodyOf(QByteArrayView bytes, Encoding e)
{
    const qsizetype mark = markLength(e);
    return mark > 0 && bytes.startsWith(markOf(e)) ? bytes.sliced(mark) : bytes;
}

// Reads body (the bytes after any mark) in e, one piece at a time: a character, or a byte or unit that is
// not valid, with the UTF-16 units it stands as. step(units, unitCount, byteCount, valid) answers false to
// stop.
template <typename Step> void walk(QByteArrayView body, Encoding e, Step step)
{
    const auto *d = reinterpret_cast<const unsigned char *>(body.data());
    const qsizetype n = body.size();
    char16_t units[2];
    if (e == Encoding::Windows1252) {
        for (qsizetype i = 0; i < n; ++i) {
            units[0] = (d[i] >= 0x80 && d[i] < 0xA0) ? kCp1252High[d[i] - 0x80] : char16_t(d[i]);
            if (!step(units, 1, 1, true))
                return;
        }
        return;
    }
    if (isUtf16(e)) {
        const bool big = isBigEndian(e);
        const auto unitAt = [&](qsizetype i) {
            return big ? char16_t(d[i] << 8 | d[i + 1]) : char16_t(d[i + 1] << 8 | d[i]);
        };
        qsizetype i = 0;
        while (i + 1 < n) {
            const char16_t u = unitAt(i);
            if (!QChar::isSurrogate(u)) {
                units[0] = u;
                if (!step(units, 1, 2, true))
                    return;
                i += 2;
            } else if (QChar::isHighSurrogate(u) && i + 3 < n && QChar::isLowSurrogate(unitAt(i + 2))) {
                units[0] = u;
                units[1] = unitAt(i + 2);
                if (!step(units, 2, 4, true))
                    return;
                i += 4;
            } else {
                const char32_t escape = kUnitEscape + (u - 0xD800);
                units[0] = QChar::highSurrogate(escape);
                units[1] = QChar::lowSurrogate(escape);
                if (!step(units, 2, 2, false))
                    return;
                i += 2;
            }
        }
        if (i < n) {
            units[0] = char16_t(kByteEscape + d[i]);
            step(units, 1, 1, false);
        }
        return;
    }
    // UTF-8, as strict as browsers read it: no overlong forms, no surrogates, nothing above U+10FFFF.
    const auto continuation = [&](qsizetype i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < n && d[i] >= low && d[i] <= high;
    };
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = d[i];
        qsizetype length = 0;
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = continuation(i + 1) ? 2 : 0;
        else if (b >= 0xE0 && b <= 0xEF)
            length =
                continuation(i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) && continuation(i + 2) ? 3 : 0;
        else if (b >= 0xF0 && b <= 0xF4)
            length = continuation(i + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) && continuation(i + 2)
                    && continuation(i + 3)
                ? 4
                : 0;
        bool more = true;
        switch (length) {
        case 0:
            units[0] = char16_t(kByteEscape + b);
            more = step(units, 1, 1, false);
            length = 1;
            break;
        case 1:
            units[0] = b;
            more = step(units, 1, 1, true);
            break;
        case 2:
            units[0] = char16_t((b & 0x1F) << 6 | (d[i + 1] & 0x3F));
            more = step(units, 1, 2, true);
            break;
        case 3:
            units[0] = char16_t((b & 0x0F) << 12 | (d[i + 1] & 0x3F) << 6 | (d[i + 2] & 0x3F));
            more = step(units, 1, 3, true);
            break;
        default: {
            const char32_t c = char32_t(b & 0x07) << 18 | char32_t(d[i + 1] & 0x3F) << 12
                | char32_t(d[i + 2] & 0x3F) << 6 | char32_t(d[i + 3] & 0x3F);
            units[0] = QChar::highSurrogate(c);
            units[1] = QChar::lowSurrogate(c);
            more = step(units, 2, 4, true);
        }
        }
        if (!more)
            return;
        i += length;
    }
}

// The position in bytes (its mark included) where the unit at index of their text begins.
qsizetype byteOffset(QByteArrayView bytes, Encoding e, qsizetype index)
{
    const QByteArrayView body = bodyOf(bytes, e);
    const qsizetype mark = bytes.size() - body.size();
    if (e == Encoding::Windows1252)
        return index;
    qsizetype units = 0, offset = 0;
    walk(body, e, [&](const char16_t *, int unitCount, int byteCount, bool) {
        if (units >= index)
            return false;
        units += unitCount;
        offset += byteCount;
        return true;
    });
    return mark + offset;
}

// The number of the line (from 1) that holds the unit at index of text: CR LF, LF and CR each end one.
qsizetype lineOf(QStringView text, qsizetype index)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < index; ++i) {
        if (text[i] == QLatin1Char('\n')
            || (text[i] == QLatin1Char('\r') && (i + 1 == text.size() || text[i + 1] != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

// Whether the byte that the character at places[k] of text stands for (a UTF-8 byte) begins, with the bytes
// that the characters at the places right after it stand for, a character: written as bytes, they would
// be read again as that character.
bool joinsUtf8(QStringView text, std::span<const qsizetype> places, size_t k)
{
    unsigned char bytes[4];
    qsizetype n = 0;
    for (size_t j = k; j < places.size() && n < 4 && places[j] == places[k] + n; ++j) {
        const char16_t u = text[places[j]].unicode();
        if (u < kByteEscape + 0x80 || u > kByteEscape + 0xFF)
            break;
        bytes[n++] = static_cast<unsigned char>(u - kByteEscape);
    }
    bool joined = false;
    if (n > 1)
        walk(QByteArrayView(bytes, n), Encoding::Utf8, [&](const char16_t *, int, int byteCount, bool valid) {
            joined = valid && byteCount > 1;
            return false;
        });
    return joined;
}

// The UTF-16 unit that the character at i of text stands for, or 0 for none.
char16_t unitAt(QStringView text, qsizetype i)
{
    if (i + 1 >= text.size() || !text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate())
        return 0;
    const char32_t c = QChar::surrogateToUcs4(text[i], text[i + 1]);
    return ByteEscapes::isUnitEscape(c) ? char16_t(0xD800 + (c - kUnitEscape)) : 0;
}

// The bytes of text in e, without a mark. The characters at places (ascending indices of text) are written
// as the bytes and units they stand for, but for one that would begin a character with those written after
// it (a UTF-8 sequence, a surrogate pair), which is written as text, so that the bytes read again are the
// text; in UTF-16 a single byte only at the very end (atEnd), where it leaves the units before it as they
// were. Every other character is text.
QByteArray encodeBody(QStringView text, Encoding e, std::span<const qsizetype> places, bool atEnd)
{
    if (isUtf16(e)) {
        QByteArray out;
        out.reserve(text.size() * 2);
        const bool big = isBigEndian(e);
        const auto put = [&](char16_t u) {
            if (big) {
                out.append(char(u >> 8));
                out.append(char(u & 0xFF));
            } else {
                out.append(char(u & 0xFF));
                out.append(char(u >> 8));
            }
        };
        const qsizetype n = text.size();
        size_t k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            while (k < places.size() && places[k] < i)
                ++k;
            if (k < places.size() && places[k] == i) {
                if (const char16_t unit = unitAt(text, i)) {
                    const bool pairs = QChar::isHighSurrogate(unit) && k + 1 < places.size() && places[k + 1] == i + 2
                        && QChar::isLowSurrogate(unitAt(text, i + 2));
                    if (!pairs) {
                        put(unit);
                        ++i;
                        continue;
                    }
                } else if (atEnd && i + 1 == n && u >= kByteEscape && u <= kByteEscape + 0xFF) {
                    out.append(char(u - kByteEscape));
                    continue;
                }
            }
            put(u);
        }
        return out;
    }
    if (places.empty())
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    qsizetype run = 0;
    for (size_t k = 0; k < places.size(); ++k) {
        const qsizetype i = places[k];
        const char16_t u = text[i].unicode();
        if (u < kByteEscape + 0x80 || u > kByteEscape + 0xFF || joinsUtf8(text, places, k))
            continue;
        out.append(text.sliced(run, i - run).toUtf8());
        out.append(char(u - kByteEscape));
        run = i + 1;
    }
    out.append(text.sliced(run).toUtf8());
    return out;
}

QString decodeCp1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        *d++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// The Windows-1252 byte of u, or -1 when the code page (with its five undefined bytes) has none.
int cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u)
            return 0x80 + i;
    return -1;
}

bool encodeCp1252(const QString &text, QByteArray *out)
{
    out->resize(text.size());
    char *d = out->data();
    for (const QChar c : text) {
        const int b = cp1252Byte(c.unicode());
        if (b < 0)
            return false;
        *d++ = static_cast<char>(b);
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool hasNonAscii(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
}

// text with each character that fits() refuses written as a numeric character reference, where the page
// reads a reference as that character: in text (a title and a text area included) and in attribute
// values. The first character refused anywhere else goes to *unwritable, and the answer is then empty.
template <typename Fits>
QString withReferences(const QString &text, Fits fits, qsizetype *count, QString *first, QString *unwritable)
{
    qsizetype from = 0;
    while (from < text.size() && fits(text.at(from).unicode()))
        ++from;
    if (from == text.size())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    // Copies text up to end, references in place of the refused characters of [start, end) when
    // allowed; false at a refused character where no reference can stand.
    const auto copy = [&](qsizetype start, qsizetype end, bool allowed) {
        for (qsizetype i = start; i < end; ++i) {
            const char16_t u = text.at(i).unicode();
            if (fits(u))
                continue;
            const bool pair = QChar::isHighSurrogate(u) && i + 1 < end && text.at(i + 1).isLowSurrogate();
            const char32_t code = pair ? QChar::surrogateToUcs4(u, text.at(i + 1).unicode()) : char32_t(u);
            const QString character = text.mid(i, pair ? 2 : 1);
            if (!allowed) {
                *unwritable = character;
                return false;
            }
            out.append(QStringView(text).sliced(copied, i - copied));
            out.append(QStringLiteral("&#%1;").arg(uint(code)));
            if ((*count)++ == 0)
                *first = character;
            if (pair)
                ++i;
            copied = i + 1;
        }
        return true;
    };
    markup::HtmlTokenizer tokenizer(text);
    markup::HtmlToken t;
    while (tokenizer.next(t)) {
        if (t.end <= from)
            continue;
        bool ok = true;
        if (t.kind == markup::HtmlToken::Kind::Text) {
            ok = copy(t.start, t.end,
                      t.textKind == markup::HtmlToken::TextKind::Data
                          || t.textKind == markup::HtmlToken::TextKind::RcData);
        } else if (t.kind == markup::HtmlToken::Kind::StartTag) {
            qsizetype at = t.start;
            for (const markup::HtmlAttribute &a : markup::tagAttributes(text, t)) {
                if (!a.hasValue)
                    continue;
                ok = ok && copy(at, a.valueStart, false) && copy(a.valueStart, a.valueEnd, true);
                at = a.valueEnd;
            }
            ok = ok && copy(at, t.end, false);
        } else {
            ok = copy(t.start, t.end, false);
        }
        if (!ok)
            return QString();
    }
    if (!copy(tokenizer.position(), text.size(), false))
        return QString();
    out.append(QStringView(text).sliced(copied));
    return out;
}

} // namespace

QString decodeAs(QByteArrayView bytes, Encoding encoding, Fault *fault, EscapePlaces *escapes)
{
    if (escapes)
        escapes->clear();
    const QByteArrayView body = bodyOf(bytes, encoding);
    QString text(body.size(), Qt::Uninitialized);
    QChar *d = text.data();
    qsizetype size = 0, firstBad = -1, bad = 0;
    QByteArray badBytes;
    qsizetype at = 0;
    walk(body, encoding, [&](const char16_t *units, int unitCount, int byteCount, bool valid) {
        if (!valid) {
            if (bad++ == 0) {
                firstBad = size;
                badBytes = body.sliced(at, byteCount).toByteArray();
            }
            if (escapes)
                escapes->push_back(size);
        }
        for (int k = 0; k < unitCount; ++k)
            d[size++] = QChar(units[k]);
        at += byteCount;
        return true;
    });
    text.truncate(size);
    if (fault) {
        *fault = Fault();
        if (bad > 0) {
            fault->encoding = isUtf16(encoding) ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8");
            fault->line = lineOf(text, firstBad);
            fault->bytes = badBytes;
            fault->count = bad;
        }
    }
    return text;
}

QString decode(const QByteArray &bytes, Encoding *encoding, Fault *fault, EscapePlaces *escapes)
{
    Encoding e = Encoding::Utf8;
    Fault f;
    EscapePlaces places;
    QString text;
    if (const std::optional<Encoding> mark = utf16Mark(bytes)) {
        e = *mark;
    } else if (hasUtf8Bom(bytes)) {
        e = Encoding::Utf8Bom;
    } else if (const std::optional<bool> bigEndian = utf16WithoutMark(bytes)) {
        // Before UTF-8: NUL bytes and ASCII are valid UTF-8 too.
        e = *bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
    }
    text = decodeAs(bytes, e, &f, &places);
    if (e == Encoding::Utf8) {
        if (f.isValid()) {
            if (isAscii(bytes) && charsetFamily(declaredCharset(text)) == CharsetFamily::Windows1252)
                e = Encoding::Windows1252;
        } else {
            // Not UTF-8: still UTF-8 with some bytes gone wrong (a Latin-1 character pasted into a UTF-8
            // page) where the page says so or, declaring nothing, holds UTF-8 characters; else a legacy page.
            QString legacy = decodeCp1252(bytes);
            const QString declared = declaredCharset(legacy);
            // A character of more than one byte: one the bytes read as, not one that stands for a byte.
            bool utf8Characters = false;
            size_t k = 0;
            for (qsizetype i = 0; i < text.size() && !utf8Characters; ++i) {
                if (k < places.size() && places[k] == i)
                    ++k;
                else
                    utf8Characters = text[i].unicode() >= 0x80;
            }
            if (!(charsetFamily(declared) == CharsetFamily::Utf8 || (declared.isEmpty() && utf8Characters))) {
                e = Encoding::Windows1252;
                text = std::move(legacy);
                f = Fault();
                places.clear();
            }
        }
    }
    if (encoding)
        *encoding = e;
    if (fault)
        *fault = f;
    if (escapes)
        *escapes = std::move(places);
    return text;
}

QByteArray encode(const QString &text, Encoding encoding, bool *fits, const EscapePlaces &escapes)
{
    if (fits)
        *fits = true;
    if (encoding == Encoding::Windows1252) {
        QByteArray out;
        if (encodeCp1252(text, &out))
            return out;
        if (fits)
            *fits = false;
        return text.toUtf8();
    }
    return markOf(encoding) + encodeBody(text, encoding, escapes, true);
}

namespace {

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

} // namespace

QByteArray readRegularFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw AppError(QStringLiteral("\"%1\" is a folder, not a file.").arg(info.fileName()));
    const QString notAFile = QStringLiteral("\"%1\" is not a regular file.").arg(info.fileName());
    if (info.exists() && !info.isFile())
        throw AppError(notAFile);
    // Opened without waiting, and checked again on what was opened: a named pipe or a device put at the
    // path would otherwise block the program in the open or the read, or never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw AppError(QStringLiteral("\"%1\" does not exist.").arg(QDir::toNativeSeparators(info.filePath())));
        if (error == EACCES)
            throw AppError(QStringLiteral("There is no permission to read \"%1\".").arg(info.fileName()));
        throw AppError(QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw AppError(notAFile);
    }
    if (maxBytes >= 0 && status.st_size > maxBytes) {
        ::close(fd);
        throw AppError(QStringLiteral("\"%1\" is larger than %2 bytes.").arg(info.fileName()).arg(maxBytes));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw AppError(file.errorString());
    }
    QByteArray bytes;
    if (maxBytes < 0) {
        bytes = file.readAll();
    } else {
        // Read in parts of what the file holds, never a buffer of the limit's size, and at most one byte
        // past the limit (the file may have grown since).
        bytes.reserve(qsizetype(status.st_size));
        constexpr qint64 kPart = 1 << 20;
        for (;;) {
            const QByteArray part = file.read(std::min(kPart, maxBytes + 1 - bytes.size()));
            if (part.isEmpty() || file.error() != QFileDevice::NoError)
                break;
            bytes += part;
            if (bytes.size() > maxBytes)
                break;
        }
    }
    if (file.error() != QFileDevice::NoError)
        throw AppError(file.errorString());
    if (maxBytes >= 0 && bytes.size() > maxBytes)
        throw AppError(QStringLiteral("\"%1\" is larger than %2 bytes.").arg(info.fileName()).arg(maxBytes));
    return bytes;
}

Content read(const QString &path)
{
    Content content;
    const QByteArray bytes = readRegularFile(path);
    content.text = decode(bytes, &content.encoding, &content.fault, &content.escapes);
    content.onDisk = recordOf(path, bytes);
    content.bytes = bytes;
    return content;
}

DiskRecord recordOf(const QString &path, const QByteArray &bytes)
{
    return DiskRecord{QFileInfo(path).absoluteFilePath(), bytes.size(), digestOf(bytes)};
}

DiskChange changeSince(const DiskRecord &record)
{
    if (record.path.isEmpty())
        return DiskChange::None;
    struct stat status {};
    if (::stat(QFile::encodeName(record.path).constData(), &status) != 0)
        return errno == ENOENT ? DiskChange::Gone : DiskChange::Changed;
    if (!S_ISREG(status.st_mode) || qint64(status.st_size) != record.size)
        return DiskChange::Changed;
    // The same size: the bytes decide, also where the file's time and identity agree by chance (a rewrite
    // within the clock's grain) or differ with nothing lost (a touch, a copy put in its place).
    try {
        return digestOf(readRegularFile(record.path)) == record.digest ? DiskChange::None : DiskChange::Changed;
    } catch (const AppError &) {
        return DiskChange::Changed;
    }
}

namespace {

// The length of the character at i of text: two units for a surrogate pair.
qsizetype characterLength(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The part of now that differs from old, each with the places of the characters that stand for bytes: the
// common start and end, never inside a surrogate pair, where every character is the same and stands for
// the same. The characters that stand for bytes right beside the part go into it, so that it holds each
// run of them whole (written as bytes, they may join: encodeBody).
struct Span {
    qsizetype prefix = 0, suffix = 0;
};
Span editedSpan(QStringView old, const EscapePlaces &oldPlaces, QStringView now, const EscapePlaces &places)
{
    const qsizetype shorter = std::min(old.size(), now.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == now[prefix])
        ++prefix;
    if (prefix > 0 && old[prefix - 1].isHighSurrogate())
        --prefix;
    // The first place that the two texts do not share ends the common start.
    size_t k = 0;
    while (k < oldPlaces.size() && k < places.size() && oldPlaces[k] == places[k] && places[k] < prefix)
        ++k;
    if (k < oldPlaces.size())
        prefix = std::min(prefix, oldPlaces[k]);
    if (k < places.size())
        prefix = std::min(prefix, places[k]);
    for (auto p = std::lower_bound(places.begin(), places.end(), prefix); p != places.begin();) {
        --p;
        if (*p + characterLength(now, *p) != prefix)
            break;
        prefix = *p;
    }

    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && old[old.size() - suffix].isLowSurrogate())
        --suffix;
    // From the end: the last place they do not share ends the common end before that character.
    auto o = oldPlaces.rbegin();
    auto n = places.rbegin();
    const auto distance = [](QStringView t, qsizetype place) { return t.size() - place - characterLength(t, place); };
    while (o != oldPlaces.rend() && n != places.rend() && distance(old, *o) == distance(now, *n)
           && distance(now, *n) < suffix) {
        ++o;
        ++n;
    }
    if (o != oldPlaces.rend())
        suffix = std::min(suffix, std::max<qsizetype>(distance(old, *o), 0));
    if (n != places.rend())
        suffix = std::min(suffix, std::max<qsizetype>(distance(now, *n), 0));
    for (auto p = std::lower_bound(places.begin(), places.end(), now.size() - suffix);
         p != places.end() && *p == now.size() - suffix; ++p)
        suffix -= characterLength(now, *p);
    return {prefix, suffix};
}

// The places of [from, to), counted from from.
EscapePlaces placesIn(const EscapePlaces &places, qsizetype from, qsizetype to)
{
    EscapePlaces in;
    for (auto p = std::lower_bound(places.begin(), places.end(), from); p != places.end() && *p < to; ++p)
        in.push_back(*p - from);
    return in;
}

} // namespace

SavePlan planSave(const QString &text, const EscapePlaces &escapes, const Reading &was, Conversion conversion)
{
    SavePlan plan;
    plan.text = text;
    plan.declared = declaredCharset(text);
    plan.written = was.encoding;
    EscapePlaces oldEscapes;
    const QString old = decodeAs(was.bytes, was.encoding, nullptr, &oldEscapes);
    if (!was.bytes.isEmpty() && old == text && oldEscapes == escapes) {
        plan.bytes = was.bytes;
        return plan;
    }
    const bool unicodeFile = was.encoding != Encoding::Utf8 && was.encoding != Encoding::Windows1252;
    if (conversion == Conversion::ToUtf8 && !unicodeFile) {
        // The user's choice: the whole page, decoded as it was read, written as UTF-8.
        plan.bytes = encodeBody(text, Encoding::Utf8, escapes, true);
        plan.written = Encoding::Utf8;
        return plan;
    }

    // The encoding of the edited text: the file's own, or for a file of ASCII alone the declared one's.
    enum class Target { Unicode, Cp1252, Ascii } target = Target::Unicode;
    Encoding written = was.encoding;
    const CharsetFamily family = charsetFamily(plan.declared);
    if (unicodeFile) {
        target = Target::Unicode;
    } else if (!isAscii(was.bytes)) {
        target = was.encoding == Encoding::Utf8 ? Target::Unicode : Target::Cp1252;
        if (target == Target::Cp1252 && family == CharsetFamily::Utf8 && conversion == Conversion::Ask
            && hasNonAscii(text)) {
            plan.declaresUtf8 = true;
            return plan;
        }
    } else if (plan.declared.isEmpty()) {
        target = was.encoding == Encoding::Utf8 ? Target::Unicode : Target::Cp1252;
    } else if (family == CharsetFamily::Utf8) {
        target = Target::Unicode;
        written = Encoding::Utf8;
    } else if (family == CharsetFamily::Windows1252) {
        target = Target::Cp1252;
        written = Encoding::Windows1252;
    } else {
        target = Target::Ascii;
        written = Encoding::Utf8;
    }
    if (target != Target::Unicode) {
        const auto fitsCp1252 = [](char16_t u) { return cp1252Byte(u) >= 0; };
        const auto fitsAscii = [](char16_t u) { return u < 0x80; };
        plan.text = target == Target::Cp1252
            ? withReferences(text, fitsCp1252, &plan.references, &plan.firstReferenced, &plan.unwritable)
            : withReferences(text, fitsAscii, &plan.references, &plan.firstReferenced, &plan.unwritable);
        if (!plan.unwritable.isEmpty()) {
            plan.text = text;
            return plan;
        }
    }
    plan.written = written;

    // The edited text: from the first difference to the last. Only a text of the file's own encoding
    // holds characters that stand for its bytes (references change no such text).
    const QStringView now(plan.text);
    const EscapePlaces none;
    const EscapePlaces &places = target == Target::Unicode ? escapes : none;
    const auto [prefix, suffix] = editedSpan(old, oldEscapes, now, places);
    const QStringView edited = now.sliced(prefix, now.size() - suffix - prefix);

    QByteArray middle;
    switch (target) {
    case Target::Unicode: {
        const Encoding as = written == Encoding::Windows1252 ? Encoding::Utf8 : written;
        middle =
            encodeBody(edited, as, as == was.encoding ? placesIn(places, prefix, now.size() - suffix) : EscapePlaces(),
                       suffix == 0);
        break;
    }
    case Target::Cp1252: encodeCp1252(edited.toString(), &middle); break;
    case Target::Ascii: middle = edited.toLatin1(); break;
    }
    if (was.bytes.isEmpty()) {
        plan.bytes = markOf(written) + middle;
        return plan;
    }
    const qsizetype from = byteOffset(was.bytes, was.encoding, prefix);
    const qsizetype to = byteOffset(was.bytes, was.encoding, old.size() - suffix);
    plan.bytes.reserve(from + middle.size() + (was.bytes.size() - to));
    plan.bytes.append(QByteArrayView(was.bytes).first(from));
    plan.bytes.append(middle);
    plan.bytes.append(QByteArrayView(was.bytes).sliced(to));
    return plan;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The new text goes into a temporary file beside the document, which then takes the document's place.
    // There is no direct write: a folder that allows no new file leaves the old file as it is rather than
    // half overwritten.
    replaceFile(path, bytes, [&path](const QString &reason) {
        const QFileInfo target(path);
        const QFileInfo folder(target.absolutePath());
        if (folder.isDir() && (!target.exists() || target.isWritable()))
            return QStringLiteral("No temporary file can be made in the folder \"%1\" (%2), so the file cannot be "
                                  "replaced safely and was left as it was. Use Save As to save the document in "
                                  "another folder.")
                .arg(QDir::toNativeSeparators(folder.absoluteFilePath()), reason);
        return reason;
    });
}

WriteResult write(const QString &path, const QString &text, Encoding encoding)
{
    WriteResult result;
    bool fits = true;
    const QByteArray bytes = encode(text, encoding, &fits);
    result.written = fits ? encoding : Encoding::Utf8;
    result.encodingChanged = !fits;
    writeBytes(path, bytes);
    return result;
}

} // namespace DocumentFile
