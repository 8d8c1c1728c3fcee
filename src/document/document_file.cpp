#include "document/document_file.h"

#include "document/page_charset.h"
#include "markup/html_tokens.h"

#include "platform/errors.h"
#include "platform/file_writes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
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

// The UTF-16 text of units (after any mark); false for an odd number of bytes or a surrogate without its
// partner (such a file is not UTF-16 and keeps its bytes as a legacy page).
bool decodeUtf16(QByteArrayView units, bool bigEndian, QString *out)
{
    if (units.size() % 2 != 0)
        return false;
    // The mark is behind: a U+FEFF after it is the text's own.
    QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    *out = decoder.decode(units);
    const qsizetype n = out->size();
    const QChar *d = out->constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate()) {
            if (i + 1 == n || !d[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (d[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// The text in UTF-16, after its byte-order mark when mark is set.
QByteArray encodeUtf16(const QString &text, bool bigEndian, bool mark)
{
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

bool decodeUtf8(QByteArrayView bytes, QString *out)
{
    // Stateless: a sequence cut off by the end of the text is an error, not something to finish later.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    *out = decoder(bytes);
    return !decoder.hasError();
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

QString decode(const QByteArray &bytes, Encoding *encoding, QString *invalid)
{
    QString text;
    if (invalid)
        invalid->clear();
    const auto notValidIn = [invalid](const char *name) {
        if (invalid)
            *invalid = QString::fromLatin1(name);
    };
    if (const std::optional<Encoding> mark = utf16Mark(bytes)) {
        if (decodeUtf16(QByteArrayView(bytes).sliced(2), *mark == Encoding::Utf16BeBom, &text)) {
            if (encoding)
                *encoding = *mark;
            return text;
        }
        notValidIn("UTF-16");
    } else if (hasUtf8Bom(bytes)) {
        if (decodeUtf8(QByteArrayView(bytes).sliced(3), &text)) {
            if (encoding)
                *encoding = Encoding::Utf8Bom;
            return text;
        }
        notValidIn("UTF-8");
    } else if (const std::optional<bool> bigEndian = utf16WithoutMark(bytes)) {
        // Before UTF-8: NUL bytes and ASCII are valid UTF-8 too.
        if (decodeUtf16(bytes, *bigEndian, &text)) {
            if (encoding)
                *encoding = *bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
            return text;
        }
        notValidIn("UTF-16");
    } else if (decodeUtf8(bytes, &text)) {
        if (encoding)
            *encoding = isAscii(bytes) && charsetFamily(declaredCharset(text)) == CharsetFamily::Windows1252
                ? Encoding::Windows1252
                : Encoding::Utf8;
        return text;
    }
    if (encoding)
        *encoding = Encoding::Windows1252;
    return decodeCp1252(bytes);
}

QByteArray encode(const QString &text, Encoding encoding, bool *fits)
{
    if (fits)
        *fits = true;
    switch (encoding) {
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LeBom: return encodeUtf16(text, false, true);
    case Encoding::Utf16BeBom: return encodeUtf16(text, true, true);
    case Encoding::Utf16Le: return encodeUtf16(text, false, false);
    case Encoding::Utf16Be: return encodeUtf16(text, true, false);
    case Encoding::Windows1252: {
        QByteArray out;
        if (encodeCp1252(text, &out))
            return out;
        if (fits)
            *fits = false;
        return text.toUtf8();
    }
    }
    return text.toUtf8();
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
    content.text = decode(bytes, &content.encoding, &content.invalid);
    content.onDisk = recordOf(path, bytes);
    if (!content.invalid.isEmpty())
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

SavePlan planSave(const QString &text, Encoding readIn)
{
    SavePlan plan;
    plan.text = text;
    plan.declared = declaredCharset(text);
    // UTF-16 is what browsers go by whatever a page declares (a declaration in it is read as UTF-16 or not
    // at all), with its mark or, without one, as the file was.
    if (readIn == Encoding::Utf8Bom || readIn == Encoding::Utf16LeBom || readIn == Encoding::Utf16BeBom
        || readIn == Encoding::Utf16Le || readIn == Encoding::Utf16Be || plan.declared.isEmpty()) {
        bool fits = true;
        plan.bytes = encode(text, readIn, &fits);
        plan.written = fits ? readIn : Encoding::Utf8;
        plan.change = fits ? SavePlan::Change::None : SavePlan::Change::NoFit;
        return plan;
    }
    const CharsetFamily family = charsetFamily(plan.declared);
    if (family == CharsetFamily::Utf8) {
        plan.bytes = text.toUtf8();
        plan.written = Encoding::Utf8;
        if (readIn != Encoding::Utf8 && hasNonAscii(text))
            plan.change = SavePlan::Change::Declared;
        return plan;
    }
    // Another charset: Windows-1252 where the page declares that family or its bytes were read in it (they
    // stay as they are), else ASCII, which every charset a browser reads a page in agrees on.
    const bool cp1252 = family == CharsetFamily::Windows1252 || readIn == Encoding::Windows1252;
    const auto fitsCp1252 = [](char16_t u) { return cp1252Byte(u) >= 0; };
    const auto fitsAscii = [](char16_t u) { return u < 0x80; };
    plan.text = cp1252 ? withReferences(text, fitsCp1252, &plan.references, &plan.firstReferenced, &plan.unwritable)
                       : withReferences(text, fitsAscii, &plan.references, &plan.firstReferenced, &plan.unwritable);
    if (!plan.unwritable.isEmpty()) {
        plan.text = text;
        return plan;
    }
    if (cp1252) {
        encodeCp1252(plan.text, &plan.bytes);
        plan.written = Encoding::Windows1252;
        if (readIn != Encoding::Windows1252 && hasNonAscii(plan.text))
            plan.change = SavePlan::Change::Declared;
    } else {
        plan.bytes = plan.text.toLatin1();
        plan.written = Encoding::Utf8;
    }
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
