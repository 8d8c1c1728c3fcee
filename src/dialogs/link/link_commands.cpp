/*
 * Carries out the link commands of the source editor and the visual view. Each command looks for a
 * link at the selection, opens the link dialog with that link or with a new one, and applies the
 * answer: to the text by character positions, to the page by scripts that address a link by its
 * index. LinkInfo carries either kind of location from the search to the change. A cancelled
 * dialog changes nothing.
 */
#include "dialogs/link/link_commands.h"

#include "app/win_main.h"
#include "dialogs/link/link_dialog.h"
#include "markup/escape.h"
#include "platform/page_scripts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/commands/source_text_commands.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"
#include "visual/visual_scripts.h"

#include <QJsonDocument>
#include <QJsonObject>

using markup::escapeTextContent;

namespace {

LinkInfo visualLinkInfo(winMain &w)
{
    const ScriptReply reply = w.visualView().evaluate(visualLinkQueryScript());
    // A failed script, an empty reply and, below, JSON that is not a filled object all come out as
    // "no link here", which makes the command offer a new one.
    if (reply.kind != ScriptReply::Kind::Value || reply.text.isEmpty())
        return LinkInfo();
    const QJsonObject link = QJsonDocument::fromJson(reply.text.toUtf8()).object();
    if (link.isEmpty())
        return LinkInfo();
    LinkInfo info;
    info.isExisting = true;
    info.linkText = link.value(QLatin1String("text")).toString();
    info.url = link.value(QLatin1String("href")).toString();
    info.target = link.value(QLatin1String("target")).toString();
    info.title = link.value(QLatin1String("title")).toString();
    // A missing index becomes -1, which btnWYSIWYGLink_Pressed tests for before it updates or
    // removes a link.
    info.visualIndex = link.value(QLatin1String("index")).toInt(-1);
    return info;
}

// The page's selected text; empty when nothing is selected or the page does not answer.
QString visualSelectedText(winMain &w)
{
    const std::optional<QString> text = w.visualView().evaluateScript(answerOf(pageScriptCall(u"selected-text")));
    return text.value_or(QString());
}

} // namespace

const QString &visualLinkQueryScript()
{
    static const QString script = answerOf(pageScriptCall(u"link-query"));
    return script;
}

QString visualLinkUpdateScript(int index, const QString &url, const QString &target, const QString &title,
                               bool textChanged, const QString &linkText)
{
    // When the text is unchanged, JSON null goes in its place, which stays distinct from a text
    // that was emptied.
    return pageScriptCall(u"link-update",
                          {index, tabsAsBlanks(url), tabsAsBlanks(target), tabsAsBlanks(title),
                           textChanged ? QJsonValue(tabsAsBlanks(linkText)) : QJsonValue()});
}

QString visualCreateLinkScript(const QString &url, const QString &target, const QString &title)
{
    return pageScriptCall(u"create-link", {tabsAsBlanks(url), tabsAsBlanks(target), tabsAsBlanks(title)});
}

QString visualLinkRemoveScript(int index)
{
    return pageScriptCall(u"remove-link", {index});
}

LinkInfo GetExistingLinkInfo(winMain &w)
{
    // The preview has no link to edit, so it yields the default LinkInfo, as does a view where
    // none is found.
    switch (shownView(w)) {
    case View::Source: {
        const SourceEditor &editor = w.sourceEditor();
        return findSourceLink(editor.documentText(), editor.selectionStartIndex(), editor.selectionEndIndex());
    }
    case View::Visual: return visualLinkInfo(w);
    case View::Preview: break;
    }
    return LinkInfo();
}

QString GetCurrentPagePath(const winMain &w)
{
    return w.document().currentFile;
}

namespace {

// The dialog's request for the link found (Remove Link offered), and for a new link with text.
LinkRequest askAbout(const LinkInfo &info, const QString &pagePath)
{
    return LinkRequest{info, pagePath, true};
}

LinkRequest askNew(const QString &text, const QString &pagePath)
{
    return LinkRequest{{text, QStringLiteral("http://"), QString(), QString()}, pagePath, false};
}

} // namespace

// Adds, rewrites or removes a link in the source text. All positions refer to the one copy of the
// text read at the start, so that copy must not go stale before replaceRange is called.
void btnLink_Pressed(winMain &w)
{
    SourceEditor &editor = w.sourceEditor();
    const QString text = editor.documentText();
    int position = editor.selectionStartIndex();
    const int selectionEnd = editor.selectionEndIndex();
    const LinkInfo info = findSourceLink(text, position, selectionEnd);
    // For a found link the whole element is replaced, so the selection's own length plays no part.
    const int selectionLength = info.isExisting ? 0 : selectionEnd - position;
    // A new link at a caret inside a tag goes just after the tag.
    if (!info.isExisting && selectionLength == 0)
        position = int(SourceText::insertionPoint(text, position));

    // With "see docs" and the selection 4 to 8, a new link starts with the text "docs"; at a bare
    // caret it starts with an empty one.
    const std::optional<LinkResult> answer = winLinkDialog::GetLinkInfo(
        info.isExisting ? askAbout(info, GetCurrentPagePath(w))
                        : askNew(text.mid(position, selectionLength), GetCurrentPagePath(w)));
    if (!answer)
        return;

    // The dialog was modal: the text is the one read above, and a found link's span still holds it.
    const int start = static_cast<int>(info.startPos);
    // endPos is the element's last character, while replaceRange takes an end just past it: a span
    // of 10 to 29 becomes 10 and 30, twenty characters.
    const int end = static_cast<int>(info.endPos) + 1;
    // Removing or rewriting leaves the caret where the selection began; only an insertion moves
    // it.
    int caret = position;
    if (answer->removed) {
        if (!info.hasSourceSpan())
            return;
        editor.replaceRange(start, end, linkElementContent(text, info.startPos, info.endPos));
    } else if (info.hasSourceSpan()) {
        const QString element = rewriteLinkElement(text, info.startPos, info.endPos, answer->linkText, answer->url,
                                                   answer->target, answer->title);
        // Confirming without a real change leaves the document untouched.
        if (QStringView(text).mid(start, end - start) != element)
            editor.replaceRange(start, end, element);
    } else {
        // The selected source is already markup, so the link text is passed on unescaped, unlike
        // in the visual command.
        const QString markup = buildLinkMarkup(answer->linkText, answer->url, answer->target, answer->title);
        editor.replaceRange(position, position + selectionLength, markup);
        // Markup of 30 characters inserted at 4 puts the caret at 34, just after the new link.
        caret = position + static_cast<int>(markup.size());
    }
    editor.setSelectionByIndex(caret, caret);
    editor.ensureCursorVisible();
    editor.setFocus();
}

// Does the same for the visual page, picking one of four scripts or insertions. The order of the
// tests matters: removal comes first, then the update of a found link, then wrapping the
// selection, and inserting new markup is what remains.
void btnWYSIWYGLink_Pressed(winMain &w)
{
    const LinkInfo info = GetExistingLinkInfo(w);
    const QString selectedText = info.isExisting ? QString() : visualSelectedText(w);
    const std::optional<LinkResult> answer = winLinkDialog::GetLinkInfo(
        info.isExisting ? askAbout(info, GetCurrentPagePath(w)) : askNew(selectedText, GetCurrentPagePath(w)));
    if (!answer) {
        w.visualView().setFocus();
        return;
    }
    if (answer->removed) {
        if (info.isExisting && info.visualIndex >= 0)
            runVisualCommand(w, visualLinkRemoveScript(info.visualIndex));
        w.visualView().setFocus();
        return;
    }
    if (info.isExisting && info.visualIndex >= 0) {
        // The text counts as changed only if it differs from what the page reported, so editing
        // just the address sends no new text.
        runVisualCommand(w,
                         visualLinkUpdateScript(info.visualIndex, answer->url, answer->target, answer->title,
                                                answer->linkText != info.linkText, answer->linkText));
        w.visualView().setFocus();
        return;
    }
    // If "docs" was selected and the dialog returns "the docs", this test fails and the link is
    // inserted as new markup below.
    if (!selectedText.isEmpty() && answer->linkText == selectedText && !answer->url.isEmpty()) {
        // The selection becomes the link as it stands, its markup and the spaces around it untouched.
        runVisualCommand(w, visualCreateLinkScript(answer->url, answer->target, answer->title));
        w.visualView().setFocus();
        return;
    }
    // The page gives text, and the new link's text is text: it is escaped like the attribute values.
    InsertWYSIWYGHTML(w,
                      buildLinkMarkup(escapeTextContent(answer->linkText), answer->url, answer->target, answer->title));
}

void setupLinkCommands(winMain &w)
{
    // Neither handler keeps state between calls, so each press reads the text or the page afresh.
    w.bindHandlers({
        {"btnLink_Pressed", btnLink_Pressed},
        {"btnWYSIWYGLink_Pressed", btnWYSIWYGLink_Pressed},
    });
}
