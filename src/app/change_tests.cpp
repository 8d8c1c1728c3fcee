#include "app/change_tests.h"

#include "app/win_main.h"
#include "document/document_file.h"
#include "document/new_document.h"
#include "platform/source_editor.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>
#include <time.h>

bool neverSavedTextChanged(const QString &text)
{
    return !text.trimmed().isEmpty() && text != NewDocumentTemplate();
}

namespace {
// What the title's change test last read of the document's file: the file's identity and times, and a hash
// of its text as Load reads it, in UTF-8 as the editor holds it. The title is set on every tab switch;
// reading and decoding a large file each time cost a large page a noticeable part of a second. Any write
// to the file changes its change time, so a file that matches its stat record still holds the text that
// was hashed. The file system keeps times in coarse steps, so a write in the same step as the one before it
// could keep the change time: a file changed in the last seconds is read again each time, and recorded only
// once it has been still for a while.
constexpr int kStillSeconds = 2;
struct ReadFileRecord {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};
    qsizetype textSize = -1;
    size_t textHash = 0;
    // The editor text last compared with it, by its version, and the answer.
    quint64 comparedVersion = 0;
    bool comparedChanged = true;
};

ReadFileRecord &lastReadFile()
{
    static ReadFileRecord record;
    return record;
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const ReadFileRecord &r, const QString &path, const struct stat &now)
{
    return r.path == path && r.device == now.st_dev && r.inode == now.st_ino && r.size == now.st_size
        && sameTime(r.modified, now.st_mtim) && sameTime(r.changed, now.st_ctim);
}

// The quick answer: from the recorded hash while the file is as it was when it was last read. The editor's
// text is read where the editor keeps it, as UTF-8: no copy of a large document is made for it.
bool quickChanges(const SourceEditor &editor, const QString &path)
{
    struct stat before {};
    if (::stat(QFile::encodeName(path).constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return true;
    ReadFileRecord &record = lastReadFile();
    if (!sameFile(record, path, before)) {
        record = ReadFileRecord();
        const QByteArray fileText = DocumentFile::read(path).text.toUtf8();
        struct stat after {};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const bool still = now.tv_sec - before.st_ctim.tv_sec > kStillSeconds;
        if (still && ::stat(QFile::encodeName(path).constData(), &after) == 0
            && sameFile(
                ReadFileRecord{path, before.st_dev, before.st_ino, before.st_size, before.st_mtim, before.st_ctim},
                path, after)) {
            record = ReadFileRecord{path,          after.st_dev,  after.st_ino,    after.st_size,
                                    after.st_mtim, after.st_ctim, fileText.size(), qHash(fileText)};
        }
        return editor.bytesFrom(0) != QByteArrayView(fileText);
    }
    // The length first: it needs no access to the text, which moves the editor's gap after an edit.
    if (editor.byteLength() != record.textSize)
        return true;
    if (record.comparedVersion != editor.textVersion()) {
        record.comparedChanged = qHash(editor.bytesFrom(0)) != record.textHash;
        record.comparedVersion = editor.textVersion();
    }
    return record.comparedChanged;
}

bool hasChanges(winMain &w, bool quick)
{
    try {
        const DocumentState &doc = w.document();
        if (doc.currentFile.isEmpty())
            return neverSavedTextChanged(w.sourceEditor().documentText());
        if (doc.currentFileIsMarkdownSource)
            return true;
        const QString path = doc.path();
        if (!QFileInfo::exists(path))
            return true;
        if (quick)
            return quickChanges(w.sourceEditor(), path);
        // The file is read as Load reads it, so a legacy page compares equal to the text it opened as.
        const QString fileText = DocumentFile::read(path).text;
        return w.sourceEditor().documentText() != fileText;
    } catch (...) {
        return true;
    }
}
} // namespace

bool HasUnsavedChanges(winMain &w)
{
    return hasChanges(w, false);
}

bool HasUnsavedChangesQuick(winMain &w)
{
    return hasChanges(w, true);
}
