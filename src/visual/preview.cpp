#include "visual/preview.h"

#include "app/win_main.h"
#include "platform/file_writes.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"

#include <QFileInfo>

void UpdatePreview(winMain &w)
{
    const QString text = w.sourceEditor().documentText();
    WebView &view = w.previewView();
    const QString file = w.document().currentFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        view.loadText(text);
        return;
    }
    const QString folder = QFileInfo(file).absolutePath();
    try {
        view.loadFile(w.previewTempPage().replaceBeside(file, text));
    } catch (...) {
        view.loadText(text, folder, copyPermissions(file));
    }
}
