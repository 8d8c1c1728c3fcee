#include "visual/sync.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/body_span.h"

namespace {

const QString kResetScript = QStringLiteral("if (typeof resetDirtyFlag === 'function') resetDirtyFlag();");

struct PageBody {
    bool answered = false;
    std::optional<QString> body; // none: the page has no body
    QString error;
};

PageBody readPageBody(WebView *view)
{
    PageBody result;
    const ScriptReply reply = view->evaluate(QStringLiteral("return document.body ? document.body.innerHTML : null;"));
    switch (reply.kind) {
    case ScriptReply::Kind::Value:
        result.answered = true;
        result.body = reply.text;
        break;
    case ScriptReply::Kind::Null:
    case ScriptReply::Kind::Undefined:
        result.answered = true;
        break;
    case ScriptReply::Kind::Error:
    case ScriptReply::Kind::NoAnswer:
        result.error = reply.text.isEmpty() ? QStringLiteral("the visual view did not answer") : reply.text;
        break;
    }
    return result;
}

} // namespace

QString NormalizeHTMLContent(const QString &html)
{
    const QString trimmed = html.trimmed();
    QString out;
    out.reserve(trimmed.size());
    bool lastWasSpace = false;
    for (const QChar c : trimmed) {
        const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r');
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

QString spliceBodyContent(const QString &source, const QString &pageBody)
{
    const BodySpan span = findBodySpan(source);
    if (span.kind == BodySpan::Kind::Fragment) {
        const QString crlf = QStringLiteral("\r\n");
        return QStringLiteral("<!DOCTYPE html>") + crlf + QStringLiteral("<html>") + crlf + QStringLiteral("<head>") + crlf
            + QStringLiteral("    <title>Document</title>") + crlf + QStringLiteral("</head>") + crlf
            + QStringLiteral("<body>") + crlf + pageBody + crlf + QStringLiteral("</body>") + crlf + QStringLiteral("</html>");
    }
    QString out;
    out.reserve(source.size() - (span.contentEnd - span.contentStart) + pageBody.size());
    out += QStringView(source).left(span.contentStart);
    out += pageBody;
    out += QStringView(source).mid(span.contentEnd);
    return out;
}

SyncResult SyncFromWYSIWYGToHTML(winMain &w)
{
    SyncResult result;
    try {
        WebView *view = w.HTMLViewerWYSIWYG();
        const PageBody page = readPageBody(view);
        if (!page.answered) {
            result.ok = false;
            result.error = page.error;
            return result;
        }
        if (!page.body)
            return result; // nothing to copy
        const std::optional<QString> &loaded = view->bodySnapshot();
        if (loaded && *loaded == *page.body)
            return result; // not edited since it was loaded: the source stays exactly as it is

        SourceEditor *editor = w.ScintillaControlMBS1();
        editor->replaceDocumentText(spliceBodyContent(editor->documentText(), *page.body));
        view->setBodySnapshot(*page.body);
        view->runScript(kResetScript);
        result.changed = true;
    } catch (...) {
        result.ok = false;
        result.error = currentExceptionMessage();
    }
    return result;
}

void reportSyncFailure(const SyncResult &result)
{
    if (!result.ok)
        Prompts::instance().message(QStringLiteral("Error syncing WYSIWYG changes: ") + result.error);
}

bool HasWYSIWYGChanges(winMain &w)
{
    try {
        WebView *view = w.HTMLViewerWYSIWYG();
        const PageBody page = readPageBody(view);
        if (!page.answered)
            return true;
        if (!page.body)
            return false;
        const std::optional<QString> &loaded = view->bodySnapshot();
        return !loaded || *loaded != *page.body;
    } catch (...) {
        return true;
    }
}

void ResetWYSIWYGDirtyFlag(winMain &w)
{
    try {
        w.HTMLViewerWYSIWYG()->runScript(kResetScript);
    } catch (...) {
    }
}
