#include "visual/sync.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/body_write_back.h"
#include "visual/visual_commands.h"
#include "visual/visual_scripts.h"

QString NormalizeHTMLContent(const QString &html)
{
    const QString trimmed = html.trimmed();
    QString out;
    out.reserve(trimmed.size());
    bool lastWasSpace = false;
    for (const QChar c : trimmed) {
        const bool space =
            c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
        if (space) {
            if (!lastWasSpace)
                out += QLatin1Char(' ');
            lastWasSpace = true;
        } else {
            out += c;
            lastWasSpace = false;
        }
    }
    for (const char *attr : {" contenteditable='true'", " contenteditable=\"true\"", " id='editor'", " id=\"editor\""})
        out.remove(QLatin1String(attr), Qt::CaseInsensitive);
    return out.trimmed();
}

SyncResult SyncFromWYSIWYGToHTML(winMain &w)
{
    SyncResult result;
    try {
        WebView *view = w.HTMLViewerWYSIWYG();
        // The page notes its own changes: an unedited page answers at once and nothing is read.
        BodyChanges page = view->bodyChanges();
        if (!page.answered) {
            result.ok = false;
            result.pageGone = view->pageProcessEnded();
            result.error = result.pageGone
                ? QStringLiteral("the page's process ended: edits made in the page since they were last copied "
                                 "are lost")
                : page.error.isEmpty() ? QStringLiteral("the visual view did not answer")
                                       : page.error;
            return result;
        }
        if (!page.hasBody || !page.changed)
            return result; // not edited since it was loaded: the source stays exactly as it is

        // Only what changed is written back, as one replacement: the source keeps its own markup
        // everywhere else.
        SourceEditor *editor = w.ScintillaControlMBS1();
        const BodySourceEdit edit =
            writeBackBodyChange(editor->documentText(), page.recorded, BodyChange{page.common, page.tail, page.middle},
                                w.writeBackStarts().startsFor(editor->textVersion(), view->recordedVersion()));
        // The view's copy of the body is then changed in place: nothing else may hold it.
        page = BodyChanges();
        w.writeBackStarts().release();
        if (!edit.isEmpty())
            editor->replaceRange(int(edit.from), int(edit.to), edit.text);
        view->acceptBodyChanges();
        view->runScript(resetDirtyFlagScript());
        result.changed = !edit.isEmpty();
    } catch (...) {
        result.ok = false;
        result.error = currentExceptionMessage();
    }
    return result;
}

void prepareVisualWriteBack(winMain &w)
{
    if (WebView *view = w.HTMLViewerWYSIWYG())
        w.writeBackStarts().prepare(w.sourceEditor(), *view);
}

void reportSyncFailure(const SyncResult &result)
{
    if (!result.ok)
        Prompts::instance().message(QStringLiteral("Error syncing WYSIWYG changes: ") + result.error);
}

void setVisualBodyStyle(winMain &w, const QList<std::pair<QString, QString>> &declarations)
{
    runVisualCommand(w, bodyStyleScript(declarations));
    UpdateBodyStyle(w, declarations);
}

bool HasWYSIWYGChanges(winMain &w)
{
    try {
        return w.HTMLViewerWYSIWYG()->hasBodyChanges().value_or(true);
    } catch (...) {
        return true;
    }
}

void ResetWYSIWYGDirtyFlag(winMain &w)
{
    try {
        w.HTMLViewerWYSIWYG()->runScript(resetDirtyFlagScript());
    } catch (...) {
    }
}
