#include "visual/preview.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"

#include <QFile>
#include <QFileInfo>

void UpdatePreview(winMain &w)
{
    const QString text = w.ScintillaControlMBS1()->documentText();
    WebView *view = w.HTMLViewer1();
    if (w.currentFile.isEmpty() || !QFileInfo::exists(w.currentFile)) {
        view->loadText(text);
        return;
    }
    const QString folder = QFileInfo(w.currentFile).absolutePath();
    try {
        // The previous page goes first; one that cannot be removed stays recorded for the next try.
        if (!w.lastPreviewTempFile.isEmpty() && QFileInfo::exists(w.lastPreviewTempFile)
            && !QFile::remove(w.lastPreviewTempFile))
            throw AppError(QStringLiteral("cannot remove ") + w.lastPreviewTempFile);
        const QString page = writeTempPage(folder, QStringLiteral("temp_preview_"), text);
        view->loadFile(page);
        w.lastPreviewTempFile = page;
    } catch (...) {
        // The text itself, resolved against the document's folder; failing that (a page too large to hand
        // over directly cannot be written there), with no base folder at all.
        try {
            view->loadText(text, folder);
        } catch (...) {
            view->loadText(text);
        }
    }
}
