// The temporary pages beside the document: their permission bits, never writing through what stands at their
// name, and the start-up sweep of folders left by processes that ended.

#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/page_server.h"
#include "support/test_support.h"
#include "visual/temp_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

// The file's permission bits as the system holds them (not as Qt reads them for this user).
int modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Sets the process's umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(TempPages, APageHasItsDocumentsPermissionBitsWhateverTheUmask)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("page.html"));
    writeBytes(doc, "<p>private</p>");
    const struct {
        int documentMode;
        int pageMode;
        mode_t umask;
    } cases[] = {
        {0600, 0600, 022},                    // private stays private
        {0640, 0640, 022}, {0644, 0644, 077}, // a page the document's readers may read, as they may the document
        {0755, 0644, 022},                    // never executable
        {0666, 0666, 022},
    };
    TempPage page(TempPage::Kind::Preview);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.documentMode);
        ASSERT_EQ(::chmod(QFile::encodeName(doc).constData(), c.documentMode), 0);
        Umask mask(c.umask);
        const QString path = QDir::fromNativeSeparators(page.replaceBeside(doc, QStringLiteral("<p>x</p>")));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(doc).absolutePath());
        EXPECT_EQ(modeOf(path), c.pageMode);
    }
}

// A page made and written on a thread while the window waits is the page replaceBeside writes, and replaces
// the one before it; cancelled, even once it was written, it is left nowhere and not recorded.
TEST(TempPages, APageWrittenWhileTheWindowWaitsIsLeftNowhereWhenCancelled)
{
    testsupport::ScopedPrompts prompts;
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("page.html"));
    writeBytes(doc, "<p>doc</p>");
    const auto pages = [&] { return QDir(dir.path()).entryList({QStringLiteral("temp_preview_*.html")}, QDir::Files); };
    TempPage page(TempPage::Kind::Preview);
    const QString first = page.replaceBeside(doc, QStringLiteral("<p>one</p>"));
    const std::optional<QString> second = page.replaceBesideWaiting(
        doc, [] { return QStringLiteral("<p>\u00e9 two</p>"); }, QStringLiteral("Writing…"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(page.path(), *second);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(readBytes(*second), QByteArray("\xEF\xBB\xBF<p>\xC3\xA9 two</p>"));
    EXPECT_EQ(pages().size(), 1);

    // A key shows the wait's prompt; the page is made once it shows, and Cancel pressed once it is written.
    std::atomic<bool> shown{false};
    prompts->onProgress = [&](const QString &) {
        shown = true;
        return !pages().isEmpty();
    };
    QObject receiver;
    QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    const std::optional<QString> cancelled = page.replaceBesideWaiting(
        doc,
        [&shown] {
            while (!shown)
                QThread::msleep(1);
            return QStringLiteral("<p>three</p>");
        },
        QStringLiteral("Writing…"));
    prompts->onProgress = {};
    EXPECT_EQ(prompts->progressShown, QStringList{QStringLiteral("Writing…")});
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_EQ(pages(), QStringList());
    EXPECT_TRUE(page.path().isEmpty());
}

TEST(TempPages, ANewFileIsNeverWrittenThroughWhatIsAlreadyAtItsName)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.html"));
    writeBytes(target, "mine");
    const QString existing = dir.filePath(QStringLiteral("existing.html"));
    writeBytes(existing, "there");
    const QString link = dir.filePath(QStringLiteral("link.html"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.html"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere.html")), dangling));

    for (const QString &path : {existing, link, dangling})
        EXPECT_THROW(writeNewFile(path, "page", QFileDevice::ReadOwner | QFileDevice::WriteOwner), AppError)
            << path.toStdString();
    EXPECT_EQ(readBytes(target), QByteArray("mine"));
    EXPECT_EQ(readBytes(existing), QByteArray("there"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere.html"))));

    const QString fresh = dir.filePath(QStringLiteral("fresh.html"));
    writeNewFile(fresh, "page", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(fresh), QByteArray("page"));
    EXPECT_EQ(modeOf(fresh), 0600);
}

TEST(TempPages, StartUpRemovesThePrivateFoldersOfProcessesThatEnded)
{
    QTemporaryDir temp, outside;
    // The id of a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted());
    const QString gone = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished());
    const QString alive = QString::number(QCoreApplication::applicationPid());
    const auto folder = [&](const QString &name) {
        const QString path = temp.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/inner")));
        writeBytes(path + QStringLiteral("/inner/page_1.html"), "page");
        return path;
    };
    const QString left = folder(QStringLiteral("zovezur-view-") + gone + QStringLiteral("-Ab12Cd"));
    const QStringList kept = {
        folder(QStringLiteral("zovezur-view-") + alive + QStringLiteral("-Ef34Gh")), // this process's own
        folder(QStringLiteral("zovezur-view-1-Ij56Kl")),                             // a process that runs
        folder(QStringLiteral("zovezur-view-Mn78Op")),                               // named otherwise
        folder(QStringLiteral("zovezur-view-") + gone),
        folder(QStringLiteral("other-") + gone + QStringLiteral("-Qr90St")),
    };
    writeBytes(outside.filePath(QStringLiteral("keep.html")), "keep");
    const QString link = temp.filePath(QStringLiteral("zovezur-view-") + gone + QStringLiteral("-link"));
    ASSERT_TRUE(QFile::link(outside.path(), link));
    writeBytes(temp.filePath(QStringLiteral("zovezur-view-") + gone + QStringLiteral("-file")), "a file");

    PageServer::removeAbandonedPrivateFolders(temp.path());
    EXPECT_FALSE(QFileInfo::exists(left));
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/inner/page_1.html"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(outside.filePath(QStringLiteral("keep.html"))), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(QStringLiteral("zovezur-view-") + gone + QStringLiteral("-file"))));
}

} // namespace
