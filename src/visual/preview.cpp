#include "visual/preview.h"

#include "app/win_main.h"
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
    if (!w.lastPreviewTempFile.isEmpty() && QFileInfo::exists(w.lastPreviewTempFile))
        QFile::remove(w.lastPreviewTempFile);
    try {
        const QString page = writeTempPage(folder, QStringLiteral("temp_preview_"), text);
        view->loadFile(page);
        w.lastPreviewTempFile = page;
    } catch (...) {
        view->loadText(text, folder);
    }
}
