#include "visual/wysiwyg_load.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/editable_page.h"
#include "visual/temp_pages.h"
#include "visual/wysiwyg_page.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

WebView *visualView(winMain &w)
{
    WebView *view = w.HTMLViewerWYSIWYG();
    if (!view)
        throw AppError(QStringLiteral("The visual view is missing."));
    return view;
}

SourceEditor *sourceEditor(winMain &w)
{
    SourceEditor *editor = w.ScintillaControlMBS1();
    if (!editor)
        throw AppError(QStringLiteral("The source editor is missing."));
    return editor;
}

void loadUnchanged(winMain &w)
{
    const QString text = sourceEditor(w)->documentText();
    visualView(w)->loadText(text);
}

// Clears the change flag of the newly loaded page 200 ms after the load was started, and not before that
// page has finished loading: a reset sent while it still loads could reach the page it replaces.
void resetDirtyFlagLater(winMain &w)
{
    QTimer::singleShot(200, &w, [window = QPointer<winMain>(&w)] {
        guarded("ResetWYSIWYGDirtyFlag", [&] {
            WebView *view = window ? window->HTMLViewerWYSIWYG() : nullptr;
            if (!view)
                return;
            const QString reset = QStringLiteral("if (typeof resetDirtyFlag === 'function') resetDirtyFlag();");
            if (view->isLoaded()) {
                view->runScript(reset);
                return;
            }
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(view, &WebView::pageLoaded, view, [view, reset, connection](bool) {
                QObject::disconnect(*connection);
                view->runScript(reset);
            });
        });
    });
}

} // namespace

void LoadHTMLIntoWYSIWYG(winMain &w)
{
    if (w.currentFile.isEmpty()) {
        Prompts::instance().message(
            QStringLiteral("Please save your HTML file first so images can be displayed properly in WYSIWYG mode."));
        loadUnchanged(w);
        return;
    }
    const QFileInfo document(w.currentFile);
    if (!document.exists()) {
        loadUnchanged(w);
        return;
    }
    const QString folder = document.absolutePath();

    try {
        if (!w.lastWYSIWYGTempFile.isEmpty()) {
            const QFileInfo old(w.lastWYSIWYGTempFile);
            if (old.exists() || old.isSymLink()) {
                QFile oldFile(w.lastWYSIWYGTempFile);
                if (!oldFile.remove())
                    throw AppError(oldFile.errorString());
            }
        }
        // Temporary pages start with a byte order mark, which the engine honours over any charset the
        // document declares: a page that declares windows-1252 keeps its "é".
        const QString page = MakeEditablePageText(sourceEditor(w)->documentText());
        const QString path = writeTempPage(folder, QStringLiteral("temp_wysiwyg_"), page);
        installVisualPageContract(*visualView(w));
        visualView(w)->loadFile(path);
        w.lastWYSIWYGTempFile = path;
        resetDirtyFlagLater(w);
    } catch (...) {
        const QString reason = currentExceptionMessage();
        Prompts::instance().message(QStringLiteral("Error creating WYSIWYG temp file: ") + reason);
        loadUnchanged(w);
    }
}
