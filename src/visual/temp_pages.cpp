#include "visual/temp_pages.h"

#include "app/win_main.h"
#include "document/document_state.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/waiting.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {
const QLatin1String kVisualPrefix("temp_wysiwyg_");
const QLatin1String kPreviewPrefix("temp_preview_");

// Whether the two paths name the same file, links followed (its device and inode are the same); false
// when either cannot be read.
bool sameFile(const QString &a, const QString &b)
{
    struct stat x {
    }, y{};
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0
        && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}
// How long a page is made and written before the wait's progress prompt shows (at once on the user's input).
constexpr int kProgressDelayMs = 500;

// A byte-order mark makes the engine read the page as UTF-8 whatever charset the document declares: the
// text in the editor is Unicode, and that is what gets written.
QByteArray pageBytes(const QString &text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.toUtf8() : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
} // namespace

QString TempPage::prefix(Kind kind)
{
    return kind == Kind::Visual ? kVisualPrefix : kPreviewPrefix;
}

QString TempPage::newName(Kind kind)
{
    return prefix(kind) + QString::number(microsecondClock()) + QStringLiteral(".html");
}

QString TempPage::newPathBeside(const QString &documentFile)
{
    if (!m_path.isEmpty()) {
        const QFileInfo old(m_path);
        // The page written before may have become the document since (saved under its name): it stays then.
        if ((old.exists() || old.isSymLink()) && !sameFile(m_path, documentFile)) {
            QFile oldFile(m_path);
            if (!oldFile.remove())
                throw AppError(oldFile.errorString());
        }
        m_path.clear();
    }
    return QDir(QFileInfo(documentFile).absolutePath()).filePath(newName(m_kind));
}

QString TempPage::replaceBeside(const QString &document, const QString &text)
{
    const QString documentFile = documentPath(document);
    const QString path = newPathBeside(documentFile);
    writeNewFile(path, pageBytes(text), copyPermissions(documentFile));
    m_path = QDir::toNativeSeparators(path);
    return m_path;
}

std::optional<QString> TempPage::replaceBesideWaiting(const QString &document, std::function<QString()> pageText,
                                                      const QString &progressText)
{
    const QString documentFile = documentPath(document);
    // Shared with the thread, which goes on after a cancelled wait. It holds the lock while it writes, and
    // writes nothing once the page is abandoned; a page it wrote before that is removed here.
    struct Write {
        QMutex mutex;
        bool abandoned = false;
        bool written = false;
    };
    const auto write = std::make_shared<Write>();
    const QString path = newPathBeside(documentFile);
    const QFileDevice::Permissions permissions = copyPermissions(documentFile);
    const bool ended = Wait::runBeside(
        [write, path, permissions, pageText = std::move(pageText)] {
            const QByteArray bytes = pageBytes(pageText());
            const QMutexLocker lock(&write->mutex);
            if (write->abandoned)
                return;
            writeNewFile(path, bytes, permissions);
            write->written = true;
        },
        progressText, kProgressDelayMs);
    if (!ended) {
        // A write under way ends first: at most the writing of the file itself.
        const QMutexLocker lock(&write->mutex);
        write->abandoned = true;
        if (write->written)
            QFile::remove(path);
        return std::nullopt;
    }
    m_path = QDir::toNativeSeparators(path);
    return m_path;
}

void TempPage::remove(const QString &document)
{
    if (m_path.isEmpty())
        return;
    const QFileInfo page(m_path);
    const bool becameTheDocument = !document.isEmpty() && sameFile(m_path, documentPath(document));
    if ((page.exists() || page.isSymLink()) && !becameTheDocument) {
        QFile file(m_path);
        if (!file.remove()) {
            qDebug().noquote() << QStringLiteral("Could not delete ") + m_path + QStringLiteral(": ")
                    + file.errorString();
            return;
        }
    }
    m_path.clear();
}

bool isTempPageName(const QString &name)
{
    // Exactly as the pages are named when written; other names that merely look alike are the user's.
    if (!name.endsWith(QLatin1String(".html")))
        return false;
    for (const QLatin1String prefix : {kPreviewPrefix, kVisualPrefix}) {
        if (!name.startsWith(prefix))
            continue;
        const QStringView digits = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - 5);
        return !digits.isEmpty()
            && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    }
    return false;
}

void CleanupTempFiles(winMain &w)
{
    const QString document = w.document().path();
    w.previewTempPage().remove(document);
    w.visualTempPage().remove(document);
}

void leaveDocumentFolder(winMain &w, const QString &newFile)
{
    const DocumentState &doc = w.document();
    if (doc.currentFile.isEmpty())
        return;
    const QString oldFolder = doc.folder();
    const QString newFolder = newFile.isEmpty() ? QString() : documentFolder(newFile);
    if (QDir::cleanPath(oldFolder) == QDir::cleanPath(newFolder))
        return;
    CleanupTempFiles(w);
}
