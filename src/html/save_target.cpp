/*
 * Prepares the suggested and the chosen path of an export's save dialog.
 */
#include "html/save_target.h"

#include "app/win_main.h"
#include "document/document_state.h"

#include <QDir>
#include <QFileInfo>

QString suggestedSavePath(const winMain &w, const QString &name)
{
    const QString folder = w.document().folder();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

QString withDefaultExtension(const QString &path, const QString &extension)
{
    // The suffix follows the last dot, so "page.v2" gains no ".pdf".
    return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}
