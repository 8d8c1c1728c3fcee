#include "app/change_tests.h"

#include "app/win_main.h"
#include "document/document_file.h"
#include "document/new_document.h"
#include "platform/source_editor.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

bool neverSavedTextChanged(const QString &text)
{
    return !text.trimmed().isEmpty() && text != NewDocumentTemplate();
}

namespace {

// Whether nothing is at the document's path any more (a stat, no read).
bool fileGone(const DocumentState &doc)
{
    struct stat status {};
    return ::stat(QFile::encodeName(doc.path()).constData(), &status) != 0 && errno == ENOENT;
}

bool textChanged(winMain &w, bool cached)
{
    const DocumentState &doc = w.document();
    SourceEditor &editor = w.sourceEditor();
    if (doc.currentFile.isEmpty())
        return neverSavedTextChanged(editor.documentText());
    const OpenDocument &owner = w.openDocument();
    // The editor's text is read where the editor keeps it, as UTF-8: no copy of a large document is made.
    return cached ? owner.textDiffersCached(editor.bytesFrom(0), editor.textVersion())
                  : owner.textDiffers(editor.bytesFrom(0));
}

bool hasChanges(winMain &w, bool cached)
{
    try {
        if (textChanged(w, cached))
            return true;
        const DocumentState &doc = w.document();
        // A file deleted since: the text is nowhere but in the editor.
        return !doc.currentFile.isEmpty() && !doc.currentFileIsMarkdownSource && fileGone(doc);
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

bool textChangedSinceReadOrWritten(winMain &w)
{
    try {
        return textChanged(w, true);
    } catch (...) {
        return true;
    }
}

FileOnDisk documentFileOnDisk(const winMain &w)
{
    const DocumentState &doc = w.document();
    if (doc.currentFile.isEmpty() || doc.currentFileIsMarkdownSource)
        return FileOnDisk::AsRecorded;
    const DocumentFile::DiskRecord &record = w.openDocument().onDisk();
    if (record.path.isEmpty())
        return fileGone(doc) ? FileOnDisk::Gone : FileOnDisk::AsRecorded;
    switch (DocumentFile::changeSince(record)) {
    case DocumentFile::DiskChange::None: return FileOnDisk::AsRecorded;
    case DocumentFile::DiskChange::Changed: return FileOnDisk::ChangedByAnother;
    case DocumentFile::DiskChange::Gone: return FileOnDisk::Gone;
    }
    return FileOnDisk::ChangedByAnother;
}
