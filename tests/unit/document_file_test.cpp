#include "document/document_file.h"
#include "platform/errors.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using DocumentFile::Encoding;

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

TEST(DocumentFile, DecodesByEncoding)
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
    };
    for (const Case &c : cases) {
        Encoding e;
        EXPECT_EQ(DocumentFile::decode(c.bytes, &e), c.text);
        EXPECT_EQ(e, c.encoding);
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

TEST(DocumentFile, FailuresThrowWithAReasonAndLeaveTheOldFile)
{
    QTemporaryDir dir;
    EXPECT_THROW(DocumentFile::read(dir.filePath(QStringLiteral("missing.html"))), AppError);
    EXPECT_THROW(DocumentFile::read(dir.path()), AppError);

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

} // namespace
