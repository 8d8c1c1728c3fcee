#include "app/temp_cleanup.h"

#include "app/document_state.h"
#include "app/win_main.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool IsTempPageName(const QString &name)
{
    return (name.startsWith(QLatin1String("temp_preview_"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1String("temp_wysiwyg_"), Qt::CaseInsensitive))
        && name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

void CleanupTempPagesIn(const QString &folder)
{
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !folderInfo.isDir())
        return;
    // The listing is read whole before anything is removed, so no entry is skipped or seen twice.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    // Preview pages first, then the visual view's.
    for (const QLatin1String prefix : {QLatin1String("temp_preview_"), QLatin1String("temp_wysiwyg_")}) {
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            if (!name.startsWith(prefix, Qt::CaseInsensitive) || !IsTempPageName(name))
                continue;
            // Checked again at its turn: only a regular file, never a link, and only if it is still there.
            const QFileInfo now(entry.absoluteFilePath());
            if (now.isSymLink() || !now.isFile())
                continue;
            QFile file(now.absoluteFilePath());
            if (!file.remove())
                qDebug().noquote() << QStringLiteral("Could not delete ")
                        + QDir::toNativeSeparators(now.absoluteFilePath()) + QStringLiteral(": ") + file.errorString();
        }
    }
}

void CleanupTempFiles(winMain &w)
{
    if (w.currentFile.isEmpty())
        return;
    // A document that is gone leaves no folder of its own to sweep.
    if (!QFileInfo::exists(QDir::fromNativeSeparators(w.currentFile)))
        return;
    CleanupTempPagesIn(documentFolder(w.currentFile));
}

void LeaveDocumentFolder(winMain &w, const QString &newFile)
{
    if (w.currentFile.isEmpty())
        return;
    const QString oldFolder = documentFolder(w.currentFile);
    const QString newFolder = newFile.isEmpty() ? QString() : documentFolder(newFile);
    if (QDir::cleanPath(oldFolder) == QDir::cleanPath(newFolder))
        return;
    CleanupTempFiles(w);
}
