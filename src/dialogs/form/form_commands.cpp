#include "dialogs/form/form_commands.h"

#include "app/win_main.h"
#include "dialogs/form/form_dialog.h"
#include "dialogs/form/form_markup.h"
#include "platform/prompts.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"
#include "visual/visual_scripts.h"

namespace {

bool cancelled(const QVariantMap &info)
{
    return info.value(QStringLiteral("cancelled"), true).toBool();
}

// The page's insertHTML merges a fragment's first and last blocks into a paragraph the caret stands in:
// the form would lose its start, its end or both. So the caret first gets an empty block of its own.
void insertIntoPage(winMain &w, const QString &markup)
{
    RunWYSIWYGCommand(w, insertBlockScript(markup));
    w.visualView().setFocus();
}

} // namespace

QString insertBlockScript(const QString &markup)
{
    static const QString head = QStringLiteral(
        "var selection = window.getSelection();"
        "if (selection.rangeCount === 0) return;"
        "if (!selection.isCollapsed) document.execCommand('delete', false, null);"
        "function isHost(e) { return !(e.parentElement && e.parentElement.isContentEditable); }"
        // The innermost block the caret stands in, inside the editing host.
        "function blockAtCaret() {"
        "  for (var node = selection.anchorNode; node; node = node.parentNode) {"
        "    if (node.nodeType !== 1) continue;"
        "    if (!node.isContentEditable || isHost(node)) return null;"
        "    if (getComputedStyle(node).display.indexOf('inline') !== 0) return node;"
        "  }"
        "  return null;"
        "}"
        // Whether the part of block before (or after) the caret shows nothing.
        "function emptySide(block, before) {"
        "  var range = document.createRange();"
        "  range.selectNodeContents(block);"
        "  var caret = selection.getRangeAt(0);"
        "  if (before) range.setEnd(caret.startContainer, caret.startOffset);"
        "  else range.setStart(caret.startContainer, caret.startOffset);"
        "  var part = range.cloneContents();"
        "  if (part.textContent.replace(/[ \\t\\r\\n]/g, '') !== '') return false;"
        "  return !part.querySelector(':not(br)');"
        "}"
        "function charAt(delta) {"
        "  var node = selection.anchorNode, at = selection.anchorOffset + delta;"
        "  return node.nodeType === 3 && at >= 0 && at < node.data.length ? node.data.charAt(at) : '';"
        "}"
        // A split turns a space at the cut into a no-break space; a space it was stays one.
        "function restoreSpace(block, atEnd) {"
        "  if (!block) return;"
        "  var walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT), node, text = null;"
        "  while ((node = walker.nextNode())) { if (!text || atEnd) text = node; if (!atEnd) break; }"
        "  if (!text) return;"
        "  var i = atEnd ? text.data.length - 1 : 0;"
        "  if (text.data.charAt(i) === '\\u00a0') text.replaceData(i, 1, ' ');"
        "}"
        "var block = blockAtCaret(), before = null, after = null, spaceBefore = false, spaceAfter = false;"
        // Text straight in the editing host: its line becomes a paragraph first.
        "if (!block) { document.execCommand('formatBlock', false, 'p'); block = blockAtCaret(); }"
        "if (block) {"
        "  spaceBefore = charAt(-1) === ' ';"
        "  spaceAfter = charAt(0) === ' ';"
        "  var atStart = emptySide(block, true), atEnd = emptySide(block, false);"
        "  if (!atStart || !atEnd) {"
        "    if (!atStart) document.execCommand('insertParagraph', false, null);"
        "    if (!atEnd) {"
        // The caret now starts the block that holds the rest: a new empty block goes before it.
        "      var rest = blockAtCaret();"
        "      document.execCommand('insertParagraph', false, null);"
        "      var empty = rest && rest.previousElementSibling;"
        "      if (empty) selection.setBaseAndExtent(empty, 0, empty, 0);"
        "    }"
        "    var inserted = blockAtCaret();"
        "    if (inserted) {"
        "      before = inserted.previousElementSibling;"
        "      after = inserted.nextElementSibling;"
        // The split's halves both keep the block's id; the form's neighbours keep it only once.
        "      if (before && after && after.id && after.id === before.id) after.removeAttribute('id');"
        "      if (/^(H[1-6]|PRE|ADDRESS|DIV)$/.test(inserted.tagName))"
        "        document.execCommand('formatBlock', false, 'p');"
        "    }"
        "  }"
        "}"
        "document.execCommand('insertHTML', false, '");
    static const QString tail = QStringLiteral(
        "');"
        "if (spaceBefore) restoreSpace(before, true);"
        "if (spaceAfter) restoreSpace(after, false);");
    return head + EscapeForJavaScript(markup) + tail;
}

void btnForm_Pressed(winMain &w)
{
    // The Preview tab cannot take a form: said before the dialog is shown, not after.
    if (shownView(w) == View::Preview) {
        Prompts::instance().message(QStringLiteral("Please switch to the Editor or WYSIWYG tab to insert forms."));
        return;
    }
    const QVariantMap info = winFormDialog::GetFormInfo();
    if (cancelled(info))
        return;
    const QString markup = BuildFormHTML(info);
    switch (shownView(w)) {
    case View::Source: InsertText(w, markup); break;
    case View::Visual: insertIntoPage(w, markup); break;
    case View::Preview: break;
    }
}

void btnWYSIWYGForm_Pressed(winMain &w)
{
    const QVariantMap info = winFormDialog::GetFormInfo();
    if (cancelled(info)) {
        w.visualView().setFocus();
        return;
    }
    insertIntoPage(w, BuildFormHTMLForWYSIWYG(info));
}

void setupFormCommands(winMain &w)
{
    w.bindHandlers({
        {"btnForm_Pressed", btnForm_Pressed},
        {"btnWYSIWYGForm_Pressed", btnWYSIWYGForm_Pressed},
    });
}
