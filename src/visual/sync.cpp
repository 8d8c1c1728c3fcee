#include "visual/sync.h"

#include "app/win_main.h"
#include "markup/body_style.h"
#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/visual_commands.h"
#include "visual/visual_page.h"
#include "visual/visual_scripts.h"
#include "visual/write_back/body_tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The body-style steps of the visual page (BG Color, BG Clear) still in effect reach the source as the
// body rule of the page's style element. The page keeps what was last written of them: the span of the
// source they took, as it was before the first of them (base) and as written (text). Each copy writes that
// span again from its base with every step in effect, so that a step the page's Undo took back goes from
// the source as well. False when the page gave no answer.
bool copyBodyStyleSteps(winMain &w, WebView &view, bool *changed)
{
    const ScriptReply reply = view.evaluate(answerOf(editCallScript(QStringLiteral("bodyStyleState"))));
    if (!reply.answered())
        return false;
    if (reply.kind != ScriptReply::Kind::Value)
        return true;
    const QJsonObject state = QJsonDocument::fromJson(reply.text.toUtf8()).object();
    const QJsonArray steps = state.value(QLatin1String("steps")).toArray();
    const QJsonObject written = state.value(QLatin1String("written")).toObject();
    if (steps.isEmpty() && written.isEmpty())
        return true;

    SourceEditor &editor = w.sourceEditor();
    const QString source = editor.documentText();
    // The source as it was before the steps: the written span back to its base, when it still stands.
    qsizetype from = written.value(QLatin1String("from")).toInteger(-1);
    QString base = written.value(QLatin1String("base")).toString();
    QString text = written.value(QLatin1String("text")).toString();
    const bool wrote =
        from >= 0 && from + text.size() <= source.size() && QStringView(source).sliced(from, text.size()) == text;
    if (!wrote) {
        from = 0;
        base.clear();
        text.clear();
    }
    const QString before = source.left(from) + base + source.mid(from + text.size());

    QList<std::pair<QString, QString>> declarations;
    for (const QJsonValue &step : steps)
        for (const QJsonValue &d : step.toArray())
            declarations.append({d.toArray().at(0).toString(), d.toArray().at(1).toString()});
    QString after = before;
    if (!declarations.isEmpty())
        if (const auto updated = markup::UpdateBodyStyle(before, declarations, editor.lineEnd()))
            after = *updated;

    const auto forget = [&view] { view.runScript(editCallScript(QStringLiteral("bodyStyleWritten"), {QJsonValue()})); };
    if (after == before) {
        // Nothing in effect (or nothing that changes the rule): the span goes back to its base.
        if (wrote && text != base) {
            editor.replaceRange(int(from), int(from + text.size()), base);
            *changed = true;
        }
        forget();
        return true;
    }
    // The span to write, in the text before the steps: where the new text differs from it, and the span
    // written last time.
    const qsizetype prefix = bodywriteback::commonStart(before, after);
    const qsizetype suffix = bodywriteback::commonEnd(before, after, std::min(before.size(), after.size()) - prefix);
    qsizetype start = prefix, end = before.size() - suffix;
    if (wrote) {
        start = std::min(start, from);
        end = std::max(end, from + base.size());
    }
    const qsizetype tail = before.size() - end;
    const QString newBase = before.mid(start, end - start);
    const QString newText = after.mid(start, after.size() - tail - start);
    // In the source now, the span from start holds the text written last time in place of its base.
    const qsizetype nowEnd = end + (text.size() - base.size());
    if (QStringView(source).sliced(start, nowEnd - start) != newText) {
        editor.replaceRange(int(start), int(nowEnd), newText);
        *changed = true;
    }
    QJsonObject record;
    record.insert(QLatin1String("from"), start);
    record.insert(QLatin1String("base"), newBase);
    record.insert(QLatin1String("text"), newText);
    view.runScript(editCallScript(QStringLiteral("bodyStyleWritten"), {record}));
    return true;
}

} // namespace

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
        WebView &view = w.visualView();
        VisualPage &visualPage = VisualPage::of(view);
        // The page notes its own changes: an unedited page answers at once and nothing is read.
        BodyChanges page = visualPage.recording().bodyChanges();
        if (!page.answered) {
            result.ok = false;
            result.pageGone = view.pageProcessEnded();
            result.error = result.pageGone
                ? QStringLiteral("the page's process ended: edits made in the page since they were last copied "
                                 "are lost")
                : page.error.isEmpty() ? QStringLiteral("the visual view did not answer")
                                       : page.error;
            return result;
        }
        if (page.hasBody && page.changed) {
            // Only what changed is written back, as one undo step: the source keeps its own markup
            // everywhere else.
            SourceEditor &editor = w.sourceEditor();
            const BodySourceEdit edit =
                visualPage.writeBack(editor.documentText(), editor.textVersion(), std::move(page));
            if (!edit.parts.empty()) {
                std::vector<SourceEditor::Replacement> parts;
                parts.reserve(edit.parts.size());
                for (const BodySourceEdit::Part &part : edit.parts)
                    parts.push_back({int(part.from), int(part.to), part.text});
                editor.replaceRanges(parts);
            } else if (!edit.isEmpty()) {
                editor.replaceRange(int(edit.from), int(edit.to), edit.text);
            }
            visualPage.recording().acceptBodyChanges();
            view.runScript(resetDirtyFlagScript());
            result.changed = !edit.isEmpty();
        }
        // An unedited page leaves the source exactly as it is; the body's own style is copied on its own.
        if (!copyBodyStyleSteps(w, view, &result.changed)) {
            result.ok = false;
            result.pageGone = view.pageProcessEnded();
            result.error = QStringLiteral("the visual view did not answer");
        }
    } catch (...) {
        result.ok = false;
        result.error = currentExceptionMessage();
    }
    return result;
}

void prepareVisualWriteBack(winMain &w)
{
    if (WebView *view = w.HTMLViewerWYSIWYG()) {
        const SourceEditor &editor = w.sourceEditor();
        VisualPage::of(*view).prepareWriteBack(editor.textVersion(), [&editor] { return editor.documentText(); });
    }
}

void reportSyncFailure(const SyncResult &result)
{
    if (!result.ok)
        Prompts::instance().message(QStringLiteral("Error syncing WYSIWYG changes: ") + result.error);
}

void setVisualBodyStyle(winMain &w, const QList<std::pair<QString, QString>> &declarations)
{
    // A page without the editing script (the first, blank page) shows the style, and the source takes it
    // at once.
    const ScriptReply reply = w.visualView().evaluate(answerOf(markChangedScript(setBodyStyleScript(declarations))));
    if (reply.kind != ScriptReply::Kind::Value || reply.text != QLatin1String("true")) {
        SourceEditor &editor = w.sourceEditor();
        const QString source = editor.documentText();
        if (const auto updated = markup::UpdateBodyStyle(source, declarations, editor.lineEnd()))
            editor.replaceDocumentText(source, *updated);
    }
}

bool HasWYSIWYGChanges(winMain &w)
{
    try {
        WebView &view = w.visualView();
        if (VisualPage::of(view).recording().hasBodyChanges().value_or(true))
            return true;
        // The body's own style (BG Color) changes apart from its content.
        const ScriptReply style =
            view.evaluate(answerOf(editCallScript(QStringLiteral("bodyStyleChanged"), {}, false)));
        return !style.answered() || style.text == QLatin1String("true");
    } catch (...) {
        return true;
    }
}

void ResetWYSIWYGDirtyFlag(winMain &w)
{
    try {
        w.visualView().runScript(resetDirtyFlagScript());
    } catch (...) {
    }
}
