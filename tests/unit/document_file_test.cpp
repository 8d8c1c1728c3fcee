#include "document/document_file.h"
#include "platform/errors.h"
#include "support/file_size_limit.h"
#include "support/named_pipe.h"
#include "support/permission_bits.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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
        // A multi-byte sequence cut off by the end of the file is not UTF-8: the last byte is a legacy character.
        {"<p>caf\xE9", Encoding::Windows1252, QStringLiteral("<p>caf\u00E9")},
        {"<p>caf\xC3", Encoding::Windows1252, QStringLiteral("<p>caf\u00C3")},
        {"\xEF\xBB\xBF<p>\xE2\x82", Encoding::Windows1252, QStringLiteral("\u00EF\u00BB\u00BF<p>\u00E2\u201A")},
    };
    for (const Case &c : cases) {
        Encoding e;
        const QString text = DocumentFile::decode(c.bytes, &e);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(e, c.encoding);
        EXPECT_EQ(DocumentFile::encode(text, e), c.bytes) << c.bytes.toHex().toStdString();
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
