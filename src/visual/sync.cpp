#include "visual/sync.h"

#include "app/win_main.h"
#include "markup/body_span.h"
#include "markup/html_tokens.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/body_write_back.h"
#include "visual/visual_commands.h"
#include "visual/visual_scripts.h"

#include <algorithm>

using markup::BodySpan;
using markup::findBodySpan;
using markup::HtmlToken;
using markup::HtmlTokenizer;
using markup::isHtmlSpace;
using markup::tagNameIs;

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

namespace {

// Whether the text's line ends are CR LF, judged by its first line end from position from on (or, when
// that part has none, the text's first).
bool usesCrLf(const QString &text, int from)
{
    int lf = text.indexOf(QLatin1Char('\n'), from);
    if (lf < 0)
        lf = text.indexOf(QLatin1Char('\n'));
    return lf > 0 && text.at(lf - 1) == QLatin1Char('\r');
}

// The page gives its line ends as LF whatever the document used; a CR LF document keeps CR LF.
QString withDocumentLineEnds(const QString &body, bool crlf)
{
    if (!crlf || !body.contains(QLatin1Char('\n')))
        return body;
    QString out;
    out.reserve(body.size() + body.count(QLatin1Char('\n')));
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\n') && (i == 0 || body.at(i - 1) != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += c;
    }
    return out;
}

} // namespace

QString spliceBodyContent(const QString &source, const QString &pageBodyAsServed)
{
    const BodySpan span = findBodySpan(source);
    const QString pageBody = withDocumentLineEnds(pageBodyAsServed, usesCrLf(source, span.contentStart));
    // What follows the body: the parser puts its text and elements into the body, so the page body holds
    // them already; its landmarks, comments and white space stay where they are.
    QString tail;
    bool tailHasContent = false;
    const QStringView after = QStringView(source).sliced(span.contentEnd);
    HtmlTokenizer tokenizer(after);
    HtmlToken t;
    while (tokenizer.next(t)) {
        const QStringView piece = after.sliced(t.start, t.end - t.start);
        const bool landmark = t.kind == HtmlToken::Kind::Comment
            || (t.isTag()
                && (tagNameIs(after, t, "body") || tagNameIs(after, t, "html") || tagNameIs(after, t, "head")))
            || (t.kind == HtmlToken::Kind::Text && t.textKind == HtmlToken::TextKind::Data
                && std::all_of(piece.begin(), piece.end(), isHtmlSpace));
        if (landmark)
            tail += piece;
        else if (t.kind == HtmlToken::Kind::Text || t.kind == HtmlToken::Kind::StartTag)
            tailHasContent = true;
    }
    const qsizetype replaceEnd = tailHasContent ? source.size() : span.contentEnd;
    QString out;
    out.reserve(source.size() + pageBody.size());
    out += QStringView(source).left(span.contentStart);
    out += pageBody;
    if (tailHasContent)
        out += tail;
    else
        out += QStringView(source).sliced(replaceEnd);
    return out;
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
            result.error = page.error.isEmpty() ? QStringLiteral("the visual view did not answer") : page.error;
            return result;
        }
        if (!page.hasBody || !page.changed)
            return result; // not edited since it was loaded: the source stays exactly as it is

        // Only what changed is written back, as one replacement: the source keeps its own markup
        // everywhere else.
        SourceEditor *editor = w.ScintillaControlMBS1();
        const BodySourceEdit edit =
            writeBackBodyChange(editor->documentText(), page.recorded, BodyChange{page.common, page.tail, page.middle});
        page = BodyChanges(); // the view's copy of the body is then changed in place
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
