#include "dialogs/link/link_commands.h"

#include "app/win_main.h"
#include "dialogs/link/link_dialog.h"
#include "markup/escape.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"
#include "visual/visual_scripts.h"

#include <QJsonDocument>
#include <QJsonObject>

using markup::escapeTextContent;

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + EscapeForJavaScript(text) + QLatin1Char('\'');
}

LinkInfo visualLinkInfo(winMain &w)
{
    WebView *view = w.HTMLViewerWYSIWYG();
    if (!view)
        return LinkInfo();
    const ScriptReply reply = view->evaluate(visualLinkQueryScript());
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
    info.visualIndex = link.value(QLatin1String("index")).toInt(-1);
    return info;
}

// The page's selected text; empty when nothing is selected or the page does not answer.
QString visualSelectedText(winMain &w)
{
    const std::optional<QString> text =
        w.visualView().evaluateScript(QStringLiteral("return window.getSelection().toString();"));
    return text.value_or(QString());
}

} // namespace

const QString &visualLinkQueryScript()
{
    static const QString script =
        QStringLiteral("var selection = window.getSelection();"
                       "var element = selection.anchorNode;"
                       "while (element && element.nodeType !== 1) element = element.parentNode;"
                       "while (element && element.nodeName.toLowerCase() !== 'a') element = element.parentElement;"
                       "if (!element) return '';"
                       "var links = document.getElementsByTagName('a');"
                       "var index = -1;"
                       "for (var i = 0; i < links.length; ++i) { if (links[i] === element) { index = i; break; } }"
                       "return JSON.stringify({text: element.textContent, href: element.getAttribute('href') || '',"
                       " target: element.getAttribute('target') || '', title: element.getAttribute('title') || '',"
                       " index: index});");
    return script;
}

QString visualLinkUpdateScript(int index, const QString &url, const QString &target, const QString &title,
                               bool textChanged, const QString &linkText)
{
    QString script =
        QStringLiteral("var a = document.getElementsByTagName('a')[%1];"
                       "if (!a) return;"
                       "function put(name, value, keepEmpty) {"
                       "  if (value === '' && !keepEmpty) { if (a.hasAttribute(name)) a.removeAttribute(name); }"
                       "  else if (a.getAttribute(name) !== value) a.setAttribute(name, value);"
                       "}")
            .arg(index);
    script += QStringLiteral("put('href', ") + quoted(url) + QStringLiteral(", true);");
    script += QStringLiteral("put('target', ") + quoted(target) + QStringLiteral(", false);");
    script += QStringLiteral("put('title', ") + quoted(title) + QStringLiteral(", false);");
    if (textChanged)
        script += QStringLiteral("a.textContent = ") + quoted(linkText) + QLatin1Char(';');
    return script;
}

QString visualCreateLinkScript(const QString &url, const QString &target, const QString &title)
{
    // The page's createLink command links the selection in place; the new links (several when the selection
    // spans blocks) then take the target and title.
    return QStringLiteral("var url = ") + quoted(url)
        + QStringLiteral(";"
                         "if (!document.execCommand('createLink', false, url)) return;"
                         "var selection = window.getSelection();"
                         "if (selection.rangeCount === 0) return;"
                         "var range = selection.getRangeAt(0);"
                         "var links = document.getElementsByTagName('a');"
                         "for (var i = 0; i < links.length; ++i) {"
                         "  var a = links[i];"
                         "  if (a.getAttribute('href') !== url || !range.intersectsNode(a)) continue;")
        + (target.isEmpty() ? QString()
                            : QStringLiteral("a.setAttribute('target', ") + quoted(target) + QStringLiteral(");"))
        + (title.isEmpty() ? QString()
                           : QStringLiteral("a.setAttribute('title', ") + quoted(title) + QStringLiteral(");"))
        + QStringLiteral("}");
}

QString visualLinkRemoveScript(int index)
{
    // The page's own unlink command on a selection of the whole element, so that it is one undoable edit.
    return QStringLiteral("var a = document.getElementsByTagName('a')[%1];"
                          "if (!a) return;"
                          "var range = document.createRange();"
                          "range.selectNode(a);"
                          "var selection = window.getSelection();"
                          "selection.removeAllRanges();"
                          "selection.addRange(range);"
                          "document.execCommand('unlink', false, null);")
        .arg(index);
}

LinkInfo GetExistingLinkInfo(winMain &w)
{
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

void btnLink_Pressed(winMain &w)
{
    SourceEditor &editor = w.sourceEditor();
    const QString text = editor.documentText();
    const int position = editor.selectionStartIndex();
    const int selectionEnd = editor.selectionEndIndex();
    const LinkInfo info = findSourceLink(text, position, selectionEnd);
    const int selectionLength = info.isExisting ? 0 : selectionEnd - position;

    const std::optional<LinkResult> answer = winLinkDialog::GetLinkInfo(
        info.isExisting ? askAbout(info, GetCurrentPagePath(w))
                        : askNew(text.mid(position, selectionLength), GetCurrentPagePath(w)));
    if (!answer)
        return;

    // The dialog was modal: the text is the one read above, and a found link's span still holds it.
    const int start = static_cast<int>(info.startPos);
    const int end = static_cast<int>(info.endPos) + 1;
    int caret = position;
    if (answer->removed) {
        if (!info.hasSourceSpan())
            return;
        editor.replaceRange(start, end, linkElementContent(text, info.startPos, info.endPos));
    } else if (info.hasSourceSpan()) {
        const QString element = rewriteLinkElement(text, info.startPos, info.endPos, answer->linkText, answer->url,
                                                   answer->target, answer->title);
        if (QStringView(text).mid(start, end - start) != element)
            editor.replaceRange(start, end, element);
    } else {
        const QString markup = buildLinkMarkup(answer->linkText, answer->url, answer->target, answer->title);
        editor.replaceRange(position, position + selectionLength, markup);
        caret = position + static_cast<int>(markup.size());
    }
    editor.setSelectionByIndex(caret, caret);
    editor.ensureCursorVisible();
    editor.setFocus();
}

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
        runVisualCommand(w,
                         visualLinkUpdateScript(info.visualIndex, answer->url, answer->target, answer->title,
                                                answer->linkText != info.linkText, answer->linkText));
        w.visualView().setFocus();
        return;
    }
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
    w.bindHandlers({
        {"btnLink_Pressed", btnLink_Pressed},
        {"btnWYSIWYGLink_Pressed", btnWYSIWYGLink_Pressed},
    });
}
