// The document's files: decoding and encoding by charset, every byte value, byte order marks, the bytes a
// save writes for the charset the page declares, and how a failed read or write leaves the file on disk.

#include "document/document_file.h"
#include "document/page_charset.h"
#include "platform/errors.h"
#include "support/file_size_limit.h"
#include "support/named_pipe.h"
#include "support/permission_bits.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using DocumentFile::Encoding;

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

TEST(DocumentFile, DecodesByEncodingAndEncodesBackToTheSameBytes)
{
    struct Case {
        QByteArray bytes;
        Encoding encoding;
        QString text;
    };
    const Case cases[] = {
        {"<p>Caf\xC3\xA9 \xE2\x82\xAC</p>", Encoding::Utf8, QStringLiteral("<p>Café €</p>")},
        {"\xEF\xBB\xBF<p>x</p>", Encoding::Utf8Bom, QStringLiteral("<p>x</p>")},
        {"<p>Caf\xE9 \x80 \x96</p>", Encoding::Windows1252, QStringLiteral("<p>Café € \u2013</p>")},
        {"", Encoding::Utf8, QString()},
        // Bytes that are not UTF-8 in a page that declares nothing and holds no UTF-8 character: a legacy page.
        {"<p>caf\xE9", Encoding::Windows1252, QStringLiteral("<p>caf\u00E9")},
        {"<p>caf\xC3", Encoding::Windows1252, QStringLiteral("<p>caf\u00C3")},
        // UTF-16 behind its mark, in either byte order, a pair of surrogates included.
        {QByteArray("\xFF\xFE<\0p\0>\0\xE9\0\x3D\xD8\x00\xDE", 14), Encoding::Utf16LeBom,
         QStringLiteral("<p>\u00E9\U0001F600")},
        {QByteArray("\xFE\xFF\0<\0p\0>\0\xE9\xD8\x3D\xDE\x00", 14), Encoding::Utf16BeBom,
         QStringLiteral("<p>\u00E9\U0001F600")},
        {"\xFF\xFE", Encoding::Utf16LeBom, QString()},
        // A second mark is the text's own.
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", Encoding::Utf8Bom, QStringLiteral("\uFEFFx")},
        // UTF-16 without a mark, told by its NUL bytes, and written back without one.
        {QByteArray("<\0p\0>\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0", 16), Encoding::Utf16Le,
         QStringLiteral("<p>\u00E9\U0001F600\r\n")},
        {QByteArray("\0<\0p\0>\0\xE9\xD8\x3D\xDE\x00\0\n", 14), Encoding::Utf16Be,
         QStringLiteral("<p>\u00E9\U0001F600\n")},
        {QByteArray("\x42\x30\x44\x30<\0/\0", 8), Encoding::Utf16Le, QStringLiteral("\u3042\u3044</")},
        // NUL bytes that are not every other one are a legacy page's.
        {QByteArray("<p>\0\0\0\0</p>", 11), Encoding::Utf8, QStringLiteral("<p>\0\0\0\0</p>")},
    };
    for (const Case &c : cases) {
        Encoding e;
        const QString text = DocumentFile::decode(c.bytes, &e);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(e, c.encoding);
        EXPECT_EQ(DocumentFile::encode(text, e), c.bytes) << c.bytes.toHex().toStdString();
    }
}

// Bytes not valid in the encoding they are read in stay in it: each byte (or UTF-16 unit) that is not
// valid is a character of its own, the reading says where the first one is, and written back with the
// escapes the text is those bytes again.
TEST(DocumentFile, BytesNotValidInTheirEncodingAreReadInItAndSayWhere)
{
    const struct {
        QByteArray bytes;
        Encoding encoding;
        const char *invalid;
        qsizetype line;
        QByteArray first;
        qsizetype count;
        QString text; // empty: not compared
    } cases[] = {
        // UTF-8 that declares it, with one Latin-1 byte: the rest reads as UTF-8.
        {"<meta charset=utf-8>\n<p>Gr\xC3\xBC\xC3\x9F\n\xA9 2024</p>", Encoding::Utf8, "UTF-8", 3, "\xA9", 1,
         QStringLiteral("<meta charset=utf-8>\n<p>Grüß\n\uEFA9 2024</p>")},
        // Declaring nothing, with UTF-8 characters; cut off at the end; CR LF and CR end lines too.
        {"<p>\xE2\x82\xAC\r\n\r<p>\xE2\x82", Encoding::Utf8, "UTF-8", 3, "\xE2", 2,
         QStringLiteral("<p>€\r\n\r<p>\uEFE2\uEF82")},
        // Overlong and surrogate forms are not UTF-8.
        {"<p>\xC3\xA9\xC0\xAF\xED\xA0\x80", Encoding::Utf8, "UTF-8", 1, "\xC0", 5, {}},
        {QByteArray("\xEF\xBB\xBF<p>\xE2\x82", 8), Encoding::Utf8Bom, "UTF-8", 1, "\xE2", 2,
         QStringLiteral("<p>\uEFE2\uEF82")},
        {QByteArray("<\0p\0>\0x\0y", 9), Encoding::Utf16Le, "UTF-16", 1, "y", 1, QStringLiteral("<p>x\uEF79")},
        {QByteArray("<\0\n\0\x3D\xD8>\0x\0", 10), Encoding::Utf16Le, "UTF-16", 2, "\x3D\xD8", 1,
         QStringLiteral("<\n\U000F003D>x")},
        {QByteArray("\0<\0p\0 \xDE\x00\0>\0<\0/", 14),
         Encoding::Utf16Be,
         "UTF-16",
         1,
         QByteArray("\xDE\x00", 2),
         1,
         {}},
        {QByteArray("\xFF\xFE<\0p", 5), Encoding::Utf16LeBom, "UTF-16", 1, "p", 1, QStringLiteral("<\uEF70")},
        // A legacy page is valid as such, and so is one that declares Windows-1252 over UTF-8 characters.
        {QByteArray("<p>\xE9</p>"), Encoding::Windows1252, "", 0, "", 0, QStringLiteral("<p>é</p>")},
        {QByteArray("<meta charset=iso-8859-1><p>\xC3\xA9\xE9"), Encoding::Windows1252, "", 0, "", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        Encoding e;
        DocumentFile::Fault fault;
        DocumentFile::EscapePlaces escapes;
        const QString text = DocumentFile::decode(c.bytes, &e, &fault, &escapes);
        EXPECT_EQ(e, c.encoding);
        EXPECT_EQ(fault.encoding, QString::fromLatin1(c.invalid));
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.bytes, c.first);
        EXPECT_EQ(fault.count, c.count);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(qsizetype(escapes.size()), fault.count);
        EXPECT_EQ(DocumentFile::encode(text, e, nullptr, escapes), c.bytes);
    }
}

TEST(DocumentFile, EveryByteValueSurvivesReadAndWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("legacy.html"));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    all += "<p>Caf\xE9</p>";
    writeBytes(path, all);

    const DocumentFile::Content c = DocumentFile::read(path);
    EXPECT_EQ(c.encoding, Encoding::Windows1252);
    const DocumentFile::WriteResult r = DocumentFile::write(path, c.text, c.encoding);
    EXPECT_FALSE(r.encodingChanged);
    EXPECT_EQ(readBytes(path), all);
}

TEST(DocumentFile, BomIsKeptAndNewTextOutsideTheCodePageFallsBackToUtf8)
{
    QTemporaryDir dir;
    const QString bomPath = dir.filePath(QStringLiteral("bom.html"));
    writeBytes(bomPath, "\xEF\xBB\xBF<p>\xC3\xA9</p>");
    DocumentFile::Content c = DocumentFile::read(bomPath);
    DocumentFile::write(bomPath, c.text + QStringLiteral("!"), c.encoding);
    EXPECT_EQ(readBytes(bomPath), QByteArray("\xEF\xBB\xBF<p>\xC3\xA9</p>!"));

    const QString legacy = dir.filePath(QStringLiteral("legacy.html"));
    writeBytes(legacy, "<p>Caf\xE9</p>");
    c = DocumentFile::read(legacy);
    const DocumentFile::WriteResult r = DocumentFile::write(legacy, c.text + QStringLiteral("😀"), c.encoding);
    EXPECT_TRUE(r.encodingChanged);
    EXPECT_EQ(r.written, Encoding::Utf8);
    EXPECT_EQ(readBytes(legacy), QByteArray("<p>Caf\xC3\xA9</p>\xF0\x9F\x98\x80"));
}

// ---- the charset the page declares ----

QByteArray pageBytes(const char *declaration, const char *paragraph)
{
    return QByteArray("<html><head>") + declaration + "<title>t</title></head>\n<body><p>" + paragraph
        + "</p></body></html>\n";
}

// The text of bytes as the program reads them, the encoding it reads them in and the places of the
// characters that stand for bytes not valid in it.
struct Opened {
    QString text;
    Encoding encoding;
    DocumentFile::EscapePlaces escapes;
};
Opened opened(const QByteArray &bytes)
{
    Opened o;
    o.text = DocumentFile::decode(bytes, &o.encoding, nullptr, &o.escapes);
    return o;
}

TEST(DocumentSave, TypedTextKeepsToTheFilesEncodingOrForAsciiToTheDeclaredCharset)
{
    const char *const latin1 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">";
    const char *const cp1252 = "<meta charset=windows-1252>";
    const char *const utf8 = "<meta charset=\"utf-8\">";
    // A page that declares a charset (or none), as an ASCII file or one holding byte E9 ("é" in
    // Windows-1252, not UTF-8); then "é" (fits Windows-1252) or "→" (does not) typed after it.
    const struct {
        const char *name;
        const char *declaration;
        const char *paragraph;
        Encoding readIn;
        const char *typed;
        const char *written; // the paragraph as saved
        Encoding writtenIn;
        int references;
    } cases[] = {
        {"latin1, ASCII, fits", latin1, "cafe", Encoding::Windows1252, "é", "cafe\xE9", Encoding::Windows1252, 0},
        {"latin1, ASCII, does not fit", latin1, "cafe", Encoding::Windows1252, "→", "cafe&#8594;",
         Encoding::Windows1252, 1},
        {"latin1, E9, fits", latin1, "caf\xE9", Encoding::Windows1252, "é", "caf\xE9\xE9", Encoding::Windows1252, 0},
        {"latin1, E9, does not fit", latin1, "caf\xE9", Encoding::Windows1252, "→", "caf\xE9&#8594;",
         Encoding::Windows1252, 1},
        {"latin1, UTF-8 bytes", latin1, "caf\xC3\xA9", Encoding::Utf8, "é", "caf\xC3\xA9\xC3\xA9", Encoding::Utf8, 0},
        {"windows-1252, ASCII, euro fits", cp1252, "cafe", Encoding::Windows1252, "€", "cafe\x80",
         Encoding::Windows1252, 0},
        {"windows-1252, E9, emoji does not fit", cp1252, "caf\xE9", Encoding::Windows1252, "😀", "caf\xE9&#128512;",
         Encoding::Windows1252, 1},
        {"utf-8, ASCII, fits", utf8, "cafe", Encoding::Utf8, "é", "cafe\xC3\xA9", Encoding::Utf8, 0},
        {"utf-8, ASCII, arrow", utf8, "cafe", Encoding::Utf8, "→", "cafe\xE2\x86\x92", Encoding::Utf8, 0},
        // A byte that was never UTF-8 under a UTF-8 declaration stays; what is typed is UTF-8.
        {"utf-8, E9", utf8, "caf\xE9", Encoding::Utf8, "é", "caf\xE9\xC3\xA9", Encoding::Utf8, 0},
        {"none, ASCII, fits", "", "cafe", Encoding::Utf8, "é", "cafe\xC3\xA9", Encoding::Utf8, 0},
        {"none, E9, fits", "", "caf\xE9", Encoding::Windows1252, "é", "caf\xE9\xE9", Encoding::Windows1252, 0},
        {"none, E9, does not fit", "", "caf\xE9", Encoding::Windows1252, "→", "caf\xE9&#8594;", Encoding::Windows1252,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = pageBytes(c.declaration, c.paragraph);
        const auto [text, readIn, escapes] = opened(file);
        EXPECT_EQ(readIn, c.readIn);
        const DocumentFile::Reading was{file, readIn};
        EXPECT_EQ(DocumentFile::planSave(text, escapes, was).bytes, file);

        QString edited = text;
        edited.replace(QStringLiteral("</p>"), QString::fromUtf8(c.typed) + QStringLiteral("</p>"));
        const DocumentFile::SavePlan plan = DocumentFile::planSave(edited, escapes, was);
        EXPECT_TRUE(plan.unwritable.isEmpty());
        EXPECT_FALSE(plan.declaresUtf8);
        EXPECT_EQ(plan.bytes, pageBytes(c.declaration, c.written)) << plan.bytes.toStdString();
        EXPECT_EQ(plan.written, c.writtenIn);
        EXPECT_EQ(plan.references, c.references);
        if (c.references > 0) {
            EXPECT_EQ(plan.firstReferenced, QString::fromUtf8(c.typed));
        }
        // What the file holds reads back as the text the editor keeps (with its references).
        EXPECT_EQ(DocumentFile::decodeAs(plan.bytes, plan.written), plan.text);
    }
}

// Every kind of file, valid or not, saved unedited or with an edit at its start or end: the bytes of the
// saved file, the edit taken out, are the bytes read; a file opens with a fault in exactly the rows that
// are not valid in the encoding they are read in.
TEST(DocumentSave, ASaveChangesNoByteOutsideTheEdit)
{
    struct Kind {
        const char *name;
        QByteArray mark;
        QStringConverter::Encoding unicode;
        Encoding readIn;
    };
    const Kind kinds[] = {
        {"no mark", "", QStringConverter::Utf8, Encoding::Utf8},
        {"UTF-8 mark", "\xEF\xBB\xBF", QStringConverter::Utf8, Encoding::Utf8Bom},
        {"UTF-16 LE mark", "\xFF\xFE", QStringConverter::Utf16LE, Encoding::Utf16LeBom},
        {"UTF-16 BE mark", "\xFE\xFF", QStringConverter::Utf16BE, Encoding::Utf16BeBom},
        {"UTF-16 LE", "", QStringConverter::Utf16LE, Encoding::Utf16Le},
        {"UTF-16 BE", "", QStringConverter::Utf16BE, Encoding::Utf16Be},
    };
    const char *const declarations[] = {"<meta charset=\"utf-8\">", "<meta charset=windows-1252>",
                                        "<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">", ""};
    enum class Fault { None, Middle, End };
    enum class Edit { None, Start, End };
    for (const Kind &kind : kinds) {
        const bool utf16 = kind.unicode != QStringConverter::Utf8;
        const auto encoded = [&](const QString &text) { return QByteArray(QStringEncoder(kind.unicode).encode(text)); };
        // A Latin-1 "é" in UTF-8, a surrogate without its partner in UTF-16; at the end a UTF-8 "€" cut off,
        // or the first byte of the second half of a UTF-16 pair.
        const QByteArray middleFault = utf16 ? encoded(QStringLiteral("\U0001F600")).first(2) : QByteArray("\xE9");
        const QByteArray endFault = utf16 ? encoded(QStringLiteral("\U0001F600")).first(3) : QByteArray("\xE2\x82");
        const QByteArray typed = utf16 ? encoded(QStringLiteral("ß")) : QByteArray("\xC3\x9F");
        for (const char *declaration : declarations) {
            for (const Fault fault : {Fault::None, Fault::Middle, Fault::End}) {
                const QString head = QStringLiteral("<html><head>") + QString::fromLatin1(declaration)
                    + QStringLiteral("<title>Grüße</title></head>\n<body>\n<p>Grüße € 😀</p>\n<p>caf");
                const QString tail = QStringLiteral("</p>\n<p>end</p>\n</body></html>\n");
                const QByteArray file = kind.mark + encoded(head) + (fault == Fault::Middle ? middleFault : "")
                    + encoded(tail) + (fault == Fault::End ? endFault : "");
                // Without a mark, a page that declares Windows-1252 and is not UTF-8 is a legacy page:
                // valid, and typed text is Windows-1252.
                const bool legacy = kind.readIn == Encoding::Utf8 && fault != Fault::None
                    && (QByteArray(declaration).contains("1252") || QByteArray(declaration).contains("8859"));
                const Encoding readIn = legacy ? Encoding::Windows1252 : kind.readIn;
                const bool invalid = fault != Fault::None && !legacy;
                for (const Edit edit : {Edit::None, Edit::Start, Edit::End}) {
                    SCOPED_TRACE(std::string(kind.name) + ", " + declaration + ", fault " + std::to_string(int(fault))
                                 + ", edit " + std::to_string(int(edit)));
                    Encoding e;
                    DocumentFile::Fault found;
                    DocumentFile::EscapePlaces escapes;
                    const QString text = DocumentFile::decode(file, &e, &found, &escapes);
                    ASSERT_EQ(e, readIn);
                    EXPECT_EQ(!found.isValid(), invalid);
                    EXPECT_EQ(escapes.size(), size_t(!invalid ? 0 : fault == Fault::End ? 2 : 1));
                    if (invalid) {
                        EXPECT_EQ(found.line, fault == Fault::Middle ? 4 : 7);
                    }
                    const QString ss = QStringLiteral("ß");
                    const QString edited = edit == Edit::Start ? ss + text : edit == Edit::End ? text + ss : text;
                    if (edit == Edit::Start)
                        std::for_each(escapes.begin(), escapes.end(), [](qsizetype &p) { ++p; });
                    const DocumentFile::SavePlan plan = DocumentFile::planSave(edited, escapes, {file, e});
                    const QByteArray typedBytes = legacy ? QByteArray("\xDF") : typed;
                    QByteArray expected = file;
                    if (edit == Edit::Start) {
                        expected.insert(kind.mark.size(), typedBytes);
                    } else if (edit == Edit::End) {
                        // Half a UTF-16 unit, the last byte, cannot stand before a unit: it becomes the
                        // unit of the character that stands for it.
                        if (utf16 && fault == Fault::End) {
                            const char16_t unit = char16_t(0xEF00 + static_cast<unsigned char>(expected.back()));
                            expected.chop(1);
                            expected += encoded(QString(QChar(unit)));
                        }
                        expected.append(typedBytes);
                    }
                    EXPECT_EQ(plan.bytes.toHex(' '), expected.toHex(' '));
                    EXPECT_EQ(plan.written, readIn);
                    // Read again, the file is the edited text.
                    EXPECT_EQ(DocumentFile::decodeAs(plan.bytes, plan.written), edited);
                }
            }
        }
    }
}

// A page read in Windows-1252 that now declares UTF-8 is written only as the user chooses: all of it as
// UTF-8 (each character once), or its edits in Windows-1252 beside the bytes as they were.
TEST(DocumentSave, APageThatNowDeclaresUtf8IsConvertedOnlyWhenChosen)
{
    const QByteArray file = pageBytes("<meta charset=iso-8859-1>",
                                      "Gr\xFC\xDF"
                                      "e");
    const auto [text, readIn, escapes] = opened(file);
    ASSERT_EQ(readIn, Encoding::Windows1252);
    QString edited = text;
    edited.replace(QStringLiteral("iso-8859-1"), QStringLiteral("utf-8"));
    const DocumentFile::Reading was{file, readIn};
    const DocumentFile::SavePlan asked = DocumentFile::planSave(edited, escapes, was);
    EXPECT_TRUE(asked.declaresUtf8);
    EXPECT_TRUE(asked.bytes.isEmpty());

    const DocumentFile::SavePlan utf8 = DocumentFile::planSave(edited, escapes, was, DocumentFile::Conversion::ToUtf8);
    EXPECT_EQ(utf8.bytes,
              pageBytes("<meta charset=utf-8>",
                        "Gr\xC3\xBC\xC3\x9F"
                        "e"));
    EXPECT_EQ(utf8.written, Encoding::Utf8);

    const DocumentFile::SavePlan kept = DocumentFile::planSave(edited, escapes, was, DocumentFile::Conversion::AsRead);
    EXPECT_EQ(kept.bytes,
              pageBytes("<meta charset=utf-8>",
                        "Gr\xFC\xDF"
                        "e"));
    EXPECT_EQ(kept.written, Encoding::Windows1252);
}

TEST(DocumentSave, AReferenceStandsOnlyWhereThePageReadsItAsTheCharacter)
{
    const QString head = QStringLiteral("<html><head><meta charset=\"ISO-8859-1\"><title>T→</title></head><body>");
    // Text, a title, attribute values (quoted or not) and foreign content take references; a character
    // outside the code page in a script, a style sheet, a comment, a CDATA section or a tag's name does not.
    const struct {
        const char *body;
        const char *written; // nothing: unwritable
    } cases[] = {
        {"<p title=\"a→b\" data-x=→>→😀</p>", "<p title=\"a&#8594;b\" data-x=&#8594;>&#8594;&#128512;</p>"},
        {"<textarea>→</textarea><svg><text>→</text></svg>",
         "<textarea>&#8594;</textarea><svg><text>&#8594;</text></svg>"},
        {"<script>var a = '→';</script>", nullptr},
        {"<style>p::after { content: '→' }</style>", nullptr},
        {"<!-- → -->", nullptr},
        {"<p data-→=1>x</p>", nullptr},
        {"<svg><![CDATA[→]]></svg>", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const QString text = head + QString::fromUtf8(c.body);
        const DocumentFile::SavePlan plan = DocumentFile::planSave(text, {}, {QByteArray(), Encoding::Windows1252});
        if (c.written) {
            EXPECT_TRUE(plan.unwritable.isEmpty());
            EXPECT_EQ(plan.text,
                      QStringLiteral("<html><head><meta charset=\"ISO-8859-1\"><title>T&#8594;</title></head><body>")
                          + QString::fromUtf8(c.written));
            EXPECT_EQ(plan.firstReferenced, QStringLiteral("→"));
        } else {
            EXPECT_EQ(plan.unwritable, QStringLiteral("→"));
            EXPECT_TRUE(plan.bytes.isEmpty());
            EXPECT_EQ(plan.text, text);
        }
    }
}

TEST(DocumentSave, OtherDeclarationsByteOrderMarksAndEveryByteValue)
{
    // A charset this program does not write: bytes read in Windows-1252 stay, ASCII stays ASCII, and
    // every other character typed becomes a reference.
    const char *const latin2 = "<meta charset=\"iso-8859-2\">";
    auto [ascii, asciiIn, asciiEscapes] = opened(pageBytes(latin2, "cafe"));
    EXPECT_EQ(asciiIn, Encoding::Utf8);
    ascii.replace(QStringLiteral("</p>"), QStringLiteral("é</p>"));
    EXPECT_EQ(DocumentFile::planSave(ascii, asciiEscapes, {pageBytes(latin2, "cafe"), asciiIn}).bytes,
              pageBytes(latin2, "cafe&#233;"));
    auto [legacy, legacyIn, legacyEscapes] = opened(pageBytes(latin2, "caf\xE9"));
    legacy.replace(QStringLiteral("</p>"), QStringLiteral("→</p>"));
    EXPECT_EQ(DocumentFile::planSave(legacy, legacyEscapes, {pageBytes(latin2, "caf\xE9"), legacyIn}).bytes,
              pageBytes(latin2, "caf\xE9&#8594;"));

    // A byte-order mark is what browsers go by: UTF-8 whatever the page declares.
    QByteArray marked = "\xEF\xBB\xBF" + pageBytes("<meta charset=ISO-8859-1>", "caf\xC3\xA9");
    auto [bomText, bomIn, bomEscapes] = opened(marked);
    EXPECT_EQ(bomIn, Encoding::Utf8Bom);
    bomText.replace(QStringLiteral("</p>"), QStringLiteral("→</p>"));
    EXPECT_EQ(DocumentFile::planSave(bomText, bomEscapes, {marked, bomIn}).bytes,
              "\xEF\xBB\xBF" + pageBytes("<meta charset=ISO-8859-1>", "caf\xC3\xA9\xE2\x86\x92"));

    // So is a UTF-16 mark: the page is saved in its own byte order with its mark, whatever it declares.
    for (const Encoding utf16 : {Encoding::Utf16LeBom, Encoding::Utf16BeBom}) {
        const QString page = QStringLiteral("<meta charset=windows-1252><p>caf\u00E9 \u2192 \U0001F600</p>");
        const DocumentFile::SavePlan plan = DocumentFile::planSave(page, {}, {QByteArray(), utf16});
        EXPECT_EQ(plan.written, utf16);
        EXPECT_EQ(plan.references, 0);
        Encoding readBack;
        EXPECT_EQ(DocumentFile::decode(plan.bytes, &readBack), page);
        EXPECT_EQ(readBack, utf16);
    }

    // An XML declaration counts when no meta declares a charset; a meta goes before it.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><body>é</body></html>");
    EXPECT_EQ(DocumentFile::planSave(xml, {}, {QByteArray(), Encoding::Utf8}).bytes,
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><body>\xE9</body></html>"));
    EXPECT_EQ(declaredCharset(u"<?xml version=\"1.0\" encoding='utf-8'?><html><head><meta charset=latin1>"),
              QStringLiteral("latin1"));

    // Every byte value survives a read and an unchanged save under a Windows-1252 family declaration.
    QByteArray all = pageBytes(latin2, "");
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    for (const char *declaration : {"<meta charset=iso-8859-1>", "<meta charset=iso-8859-2>", ""}) {
        const QByteArray file = pageBytes(declaration, "") + all;
        const auto [text, readIn, escapes] = opened(file);
        EXPECT_EQ(DocumentFile::planSave(text, escapes, {file, readIn}).bytes, file) << declaration;
    }
}

// The reason a read fails, as the message shows it.
QString readFailure(const QString &path)
{
    try {
        DocumentFile::read(path);
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<read>");
}

TEST(DocumentFile, FailuresThrowWithAReasonAndLeaveTheOldFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.html"));
    EXPECT_EQ(readFailure(missing), QStringLiteral("\"%1\" does not exist.").arg(missing));
    EXPECT_EQ(readFailure(dir.path()),
              QStringLiteral("\"%1\" is a folder, not a file.").arg(QFileInfo(dir.path()).fileName()));
    const QString locked = dir.filePath(QStringLiteral("locked.html"));
    writeBytes(locked, "<p>x</p>");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0200), 0);
    {
        testsupport::PermissionBitsHold hold;
        if (hold.held() || ::geteuid() != 0) {
            EXPECT_EQ(readFailure(locked), QStringLiteral("There is no permission to read \"locked.html\"."));
        }
    }
    // Only regular files are read: a named pipe would block the read until some writer came.
    const QString pipe = dir.filePath(QStringLiteral("pipe.html"));
    testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    for (const QString &path : {pipe, QStringLiteral("/dev/null")}) {
        try {
            DocumentFile::read(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("is not a regular file."))) << e.message().toStdString();
        }
    }

    // A path below a regular file cannot be written, whoever runs the test.
    const QString file = dir.filePath(QStringLiteral("page.html"));
    writeBytes(file, "old");
    try {
        DocumentFile::write(file + QStringLiteral("/inner.html"), QStringLiteral("new"));
        FAIL() << "writing below a file succeeded";
    } catch (const AppError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(readBytes(file), QByteArray("old"));
}

TEST(DocumentFile, TheRecordOfAFileTellsAnotherProgramsChangeFromATouchOrACopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    const QByteArray original = "<p>one</p>\n";
    const auto later = [&path](qint64 seconds) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + seconds, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const auto replaceByRename = [&](const QByteArray &bytes) {
        const QString fresh = dir.filePath(QStringLiteral("fresh.tmp"));
        writeBytes(fresh, bytes);
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    };
    using DocumentFile::DiskChange;
    struct Case {
        const char *what;
        std::function<void()> change;
        DiskChange seen;
    };
    const Case cases[] = {
        {"nothing", [] {}, DiskChange::None},
        {"touched", [&] { later(5); }, DiskChange::None},
        {"replaced by a copy", [&] { replaceByRename(original); }, DiskChange::None},
        {"appended",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("<p>two</p>\n");
         },
         DiskChange::Changed},
        {"replaced by rename", [&] { replaceByRename("<p>ONE</p>\n"); }, DiskChange::Changed},
        // The same file and size, written in place within the clock's grain: its time is as it was.
        {"rewritten, time kept",
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("<p>eno</p>\n");
             f.close();
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         },
         DiskChange::Changed},
        {"deleted", [&] { QFile::remove(path); }, DiskChange::Gone},
        {"made a folder",
         [&] {
             QFile::remove(path);
             QDir().mkdir(path);
         },
         DiskChange::Changed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path).removeRecursively();
        QFile::remove(path);
        writeBytes(path, original);
        const DocumentFile::Content read = DocumentFile::read(path);
        c.change();
        EXPECT_EQ(DocumentFile::changeSince(read.onDisk), c.seen);
        // A record made after a write serves as one made by a read.
        QDir(path).removeRecursively();
        DocumentFile::writeBytes(path, original);
        const DocumentFile::DiskRecord written = DocumentFile::recordOf(path, original);
        EXPECT_EQ(DocumentFile::changeSince(written), DiskChange::None);
        c.change();
        EXPECT_EQ(DocumentFile::changeSince(written), c.seen);
    }
    EXPECT_EQ(DocumentFile::changeSince({}), DiskChange::None) << "nothing recorded, nothing to compare";
}

TEST(DocumentFile, OnlyARegularFileIsWrittenOver)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    const QString real = dir.filePath(QStringLiteral("real.html"));
    writeBytes(real, "old");
    // What a document's path may have become since it was opened. (No system device here: a fault in the
    // check must not cost the machine its /dev/null when the tests run as root.)
    const struct {
        const char *name;
        QString target; // a link to it; empty: the pipe itself
    } cases[] = {
        {"pipe", QString()},
        {"to-pipe.html", pipe},
        {"to-folder.html", dir.path()},
        {"to-nothing.html", dir.filePath(QStringLiteral("nothing.html"))},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        if (!c.target.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.target, path)) << c.name;
        }
        try {
            DocumentFile::write(path, QStringLiteral("new"));
            ADD_FAILURE() << "wrote " << c.name;
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("\"%1\" is not a regular file; it was not replaced.").arg(QLatin1String(c.name)));
        }
        EXPECT_EQ(QFileInfo(path).isSymLink(), !c.target.isEmpty()) << c.name;
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is still a pipe";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nothing.html"))));
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"pipe", "real.html", "to-folder.html", "to-nothing.html", "to-pipe.html"}))
        << "no file left beside";

    // A link to a regular file writes the file it names, and stays a link.
    const QString alias = dir.filePath(QStringLiteral("alias.html"));
    ASSERT_TRUE(QFile::link(real, alias));
    DocumentFile::write(alias, QStringLiteral("new"));
    EXPECT_EQ(readBytes(real), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(alias).isSymLink());
}

TEST(DocumentFile, AWriteThatFailsPartWayKeepsTheOldFileAndGivesTheRealReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    writeBytes(path, "<p>old</p>");
    const QString text(64 * 1024, QLatin1Char('x'));
    {
        testsupport::FileSizeLimit diskFull(16 * 1024); // the file can take only part of the text
        try {
            DocumentFile::write(path, text);
            ADD_FAILURE() << "the write succeeded";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        }
    }
    EXPECT_EQ(readBytes(path), QByteArray("<p>old</p>"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.html")});
}

TEST(DocumentFile, AFolderThatAllowsNoNewFileLeavesTheOldFileAsItWas)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/page.html");
    writeBytes(path, "<p>old</p>");
    // The file itself may be written, the folder may not take a new one.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    testsupport::PermissionBitsHold asUser;
    if (!asUser.held())
        GTEST_SKIP() << "this thread cannot be held to permission bits, so a read-only folder cannot be made";
    {
        // Were the file written in place, a failure part way would leave it cut short.
        testsupport::FileSizeLimit diskFull(16 * 1024);
        try {
            DocumentFile::write(path, QString(64 * 1024, QLatin1Char('x')));
            ADD_FAILURE() << "the write succeeded";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(folder))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Save As"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(readBytes(path), QByteArray("<p>old</p>"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
