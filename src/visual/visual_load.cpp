#include "visual/visual_load.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/editable_page.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"
#include "visual/visual_page.h"
#include "visual/visual_scripts.h"

#include <QFileInfo>
#include <QPointF>

#include <memory>
#include <optional>

namespace {

void loadUnchanged(winMain &w)
{
    VisualPage::of(w.visualView()).loadText(w.sourceEditor().documentText(), w.sourceEditor().textVersion());
}

// Clears the change flag of the newly loaded page as its load ends, before any edit can reach it. A reset
// on a clock could come after the user's first keys or a command in a page that loaded quickly and take
// their change mark away: leaving the tab would then drop those edits. A reset sent while the page still
// loads could reach the page it replaces, so it waits for the end of the load.
void resetDirtyFlagOnLoad(winMain &w)
{
    if (WebView *view = w.HTMLViewerWYSIWYG())
        runOnceLoaded(view, resetDirtyFlagScript(), "ResetWYSIWYGDirtyFlag", true);
}

void reloadShowing(winMain &w, const QString &place)
{
    if (!LoadHTMLIntoWYSIWYG(w)) {
        leaveCancelledView(w);
        return;
    }
    runOnceLoaded(&w.visualView(), editCallScript(QStringLiteral("showPlace"), {place}),
                  "Showing the visual view's place again");
}

QString scrollPlace(QPointF at)
{
    return QStringLiteral("{\"x\":%1,\"y\":%2}").arg(at.x()).arg(at.y());
}

} // namespace

void runOnceLoaded(WebView *view, const QString &script, const char *what, bool evenIfFailed)
{
    if (view->isLoaded()) {
        view->runScript(script);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(view, &WebView::pageLoaded, view, [view, script, connection, what, evenIfFailed](bool ok) {
            QObject::disconnect(*connection);
            if (ok || evenIfFailed)
                guarded(what, [&] { view->runScript(script); });
        });
}

void reloadVisualAtPlace(winMain &w)
{
    WebView &view = w.visualView();
    QString place;
    if (!view.pageProcessEnded() && view.isLoaded()) {
        const ScriptReply reply = view.evaluate(answerOf(editCallScript(QStringLiteral("place"))));
        if (reply.kind == ScriptReply::Kind::Value)
            place = reply.text;
    }
    reloadShowing(w, place.isEmpty() ? scrollPlace(view.page()->scrollPosition()) : place);
}

void reloadVisualAtScroll(winMain &w, QPointF at)
{
    reloadShowing(w, scrollPlace(at));
}

bool LoadHTMLIntoWYSIWYG(winMain &w)
{
    const DocumentState &doc = w.document();
    if (doc.currentFile.isEmpty()) {
        Prompts::instance().message(
            QStringLiteral("Please save your HTML file first so images can be displayed properly in WYSIWYG mode."));
        loadUnchanged(w);
        return true;
    }
    const QFileInfo document(doc.currentFile);
    if (!document.exists()) {
        loadUnchanged(w);
        return true;
    }

    try {
        // Temporary pages start with a byte order mark, which the engine honours over any charset the
        // document declares: a page that declares windows-1252 keeps its "é". The text decoded, the page
        // made and written take a large page a tenth of a second each: on a thread of their own, the
        // window waiting.
        SourceEditor &editor = w.sourceEditor();
        const quint64 version = editor.textVersion();
        const auto text = std::make_shared<QString>();
        const std::optional<QString> path = w.visualTempPage().replaceBesideWaiting(
            document.absoluteFilePath(),
            [source = editor.textCopy(), text] {
                *text = source.text();
                return makeEditablePageText(*text);
            },
            QStringLiteral("Loading the page…"));
        if (!path) {
            // Nothing of the page before may reach the document after this.
            VisualPage::of(w.visualView()).leave();
            return false;
        }
        editor.keepTextCopy(*text, version);
        VisualPage::of(w.visualView()).loadEditablePage(*path, version);
        resetDirtyFlagOnLoad(w);
    } catch (...) {
        const QString reason = currentExceptionMessage();
        Prompts::instance().message(QStringLiteral("Error creating WYSIWYG temp file: ") + reason);
        loadUnchanged(w);
    }
    return true;
}
