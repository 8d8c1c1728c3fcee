#include "visual/preview.h"

#include "app/win_main.h"
#include "platform/file_writes.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"

#include <QFileInfo>

void UpdatePreview(winMain &w)
{
    if (shownView(w) == View::Preview)
        loadPreview(w);
    else
        w.previewView().loadText(QString());
}

void loadPreview(winMain &w)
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
        // The text itself, resolved against the document's folder; failing that (a page too large to hand
        // over directly cannot be written there), with no base folder at all.
        try {
            view.loadText(text, folder, copyPermissions(file));
        } catch (...) {
            view.loadText(text, QString(), copyPermissions(file));
        }
    }
}
