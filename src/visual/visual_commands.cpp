#include "visual/visual_commands.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/sync.h"
#include "visual/visual_scripts.h"

#include <QComboBox>
#include <QTimer>

namespace {

void focusView(winMain &w)
{
    w.visualView().setFocus();
}

// A popup's selection changes while its list is still open, and closing the list hands the focus back to
// the popup: the view takes it again once that is done.
void focusViewAfterPopup(winMain &w)
{
    WebView *view = &w.visualView();
    view->setFocus();
    QTimer::singleShot(0, view, [view] { view->setFocus(); });
}

// Evaluates a query script (a function expression called at once) and answers its text.
QString queryPage(winMain &w, const QString &script)
{
    const ScriptReply reply = w.visualView().evaluate(QStringLiteral("return ") + script + QStringLiteral(";"));
    if (!reply.answered())
        throw AppError(QStringLiteral("The visual view did not answer: ") + reply.text);
    return reply.text;
}

// The popups rest on their title row: after a choice the handler puts its popup back there, guarded so
// that the selection change this raises does nothing.
void resetPopup(winMain &w, QComboBox &box)
{
    w.setUpdatingPopupSelection(true);
    box.setCurrentIndex(0);
    w.setUpdatingPopupSelection(false);
}

void finishPopupCommand(winMain &w, QComboBox &box)
{
    w.visualView().runScript(collapseSelectionScript());
    resetPopup(w, box);
    focusViewAfterPopup(w);
}

void popWYSIWYGHeading_SelectionChanged(winMain &w)
{
    if (w.updatingPopupSelection())
        return;
    QComboBox &box = w.requiredControl<QComboBox>(QStringLiteral("popWYSIWYGHeading"));
    const int row = box.currentIndex();
    if (row == 0) {
        focusViewAfterPopup(w);
        return;
    }
    const QString script = headingScript(row);
    if (!script.isEmpty())
        RunWYSIWYGCommand(w, script);
    finishPopupCommand(w, box);
}

void popWYSIWYGFontSize_SelectionChanged(winMain &w)
{
    if (w.updatingPopupSelection())
        return;
    QComboBox &box = w.requiredControl<QComboBox>(QStringLiteral("popWYSIWYGFontSize"));
    if (box.currentIndex() < 0) {
        focusViewAfterPopup(w);
        return;
    }
    const QString text = box.currentText();
    if (text.compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0) {
        focusViewAfterPopup(w);
        return;
    }
    if (text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
        RunWYSIWYGCommand(w, fontSizeClearScript());
    else
        RunWYSIWYGCommand(w, fontSizeWrapScript(text));
    finishPopupCommand(w, box);
}

void popWYSIWYGFontFamily_SelectionChanged(winMain &w)
{
    if (w.updatingPopupSelection())
        return;
    QComboBox &box = w.requiredControl<QComboBox>(QStringLiteral("popWYSIWYGFontFamily"));
    if (box.currentIndex() < 0) {
        focusViewAfterPopup(w);
        return;
    }
    const QString text = box.currentText();
    if (text.compare(QLatin1String("Font Family"), Qt::CaseInsensitive) == 0) {
        focusViewAfterPopup(w);
        return;
    }
    if (text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        RunWYSIWYGCommand(w, fontFamilyClearScript());
    } else {
        const QString stack = fontStackFor(fontFamilyName(text));
        RunWYSIWYGCommand(w, fontFamilyScript(EscapeForJavaScript(stack)));
    }
    finishPopupCommand(w, box);
}

void btnWYSIWYGColor_Pressed(winMain &w)
{
    if (WYSIWYGSelectionHasColorStyle(w)) {
        RemoveNearestWYSIWYGColor(w);
        return;
    }
    const std::optional<QColor> chosen =
        Prompts::instance().chooseColor(QColor(255, 255, 255), QStringLiteral("Select Text Color"));
    if (!chosen || !chosen->isValid()) {
        focusView(w);
        return;
    }
    ExecuteWYSIWYGAndCollapse(w, textColorScript(colorText(*chosen)));
}

void btnWYSIWYGBGColor_Pressed(winMain &w)
{
    const std::optional<QColor> chosen =
        Prompts::instance().chooseColor(QColor(255, 255, 255), QStringLiteral("Select Background Color"));
    if (chosen && chosen->isValid())
        SetWYSIWYGBodyStyle(w, {{QStringLiteral("background-color"), upperCaseColorText(*chosen)}});
    focusView(w);
}

void btnWYSIWYGBGClear_Pressed(winMain &w)
{
    RunWYSIWYGCommand(w, backgroundClearScript());
    // The document's own background goes too, as one undo step.
    UpdateBodyStyle(w, {{QStringLiteral("background"), QStringLiteral("none")},
                        {QStringLiteral("background-color"), QStringLiteral("transparent")}});
    focusView(w);
}

} // namespace

void RunWYSIWYGCommand(winMain &w, const QString &script)
{
    w.visualView().runScript(markChangedScript(script));
}

void ExecuteWYSIWYGAndCollapse(winMain &w, const QString &script)
{
    RunWYSIWYGCommand(w, script);
    w.visualView().runScript(collapseSelectionScript());
    focusView(w);
}

void InsertWYSIWYGHTML(winMain &w, const QString &markup)
{
    RunWYSIWYGCommand(w, QStringLiteral("document.execCommand('insertHTML', false, '") + EscapeForJavaScript(markup)
                             + QStringLiteral("');"));
    focusView(w);
}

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

void InsertWYSIWYGBlock(winMain &w, const QString &markup)
{
    RunWYSIWYGCommand(w, insertBlockScript(markup));
    focusView(w);
}

void ToggleWYSIWYGElement(winMain &w, const QString &tag, const QString &placeholder, const QString &styleScript)
{
    ExecuteWYSIWYGAndCollapse(w, toggleElementScript(tag, placeholder, styleScript));
}

void ToggleWYSIWYGSingleNode(winMain &w, const QString &tag, const QString &command)
{
    ExecuteWYSIWYGAndCollapse(w, toggleSingleNodeScript(tag, command));
}

void ToggleWYSIWYGAlignment(winMain &w, const QString &value)
{
    ExecuteWYSIWYGAndCollapse(w, toggleAlignmentScript(value));
}

bool WYSIWYGSelectionHasColorStyle(winMain &w)
{
    return queryPage(w, colorQueryScript()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void RemoveNearestWYSIWYGColor(winMain &w)
{
    ExecuteWYSIWYGAndCollapse(w, colorRemovalScript());
}

QString WYSIWYGSelectionListTag(winMain &w)
{
    return queryPage(w, listQueryScript());
}

void setupVisualCommands(winMain &w)
{
    // The direct formatting buttons: one editing command each; the selection stays as the command leaves it.
    const struct {
        const char *handler;
        const char *command;
    } direct[] = {
        {"btnWYSIWYGBold_Pressed", "bold"},
        {"btnWYSIWYGItalic_Pressed", "italic"},
        {"btnWYSIWYGUnderline_Pressed", "underline"},
        {"btnWYSIWYGStrikethrough_Pressed", "strikeThrough"},
        {"btnWYSIWYGIndent_Pressed", "indent"},
        {"btnWYSIWYGOutdent_Pressed", "outdent"},
        {"btnWYSIWYGSuperscript_Pressed", "superscript"},
        {"btnWYSIWYGSubscript_Pressed", "subscript"},
    };
    std::vector<winMain::HandlerBinding> bindings;
    for (const auto &d : direct) {
        const QString script = QStringLiteral("document.execCommand('%1', false, null);").arg(QLatin1String(d.command));
        bindings.emplace_back(d.handler, [script](winMain &m) {
            RunWYSIWYGCommand(m, script);
            focusView(m);
        });
    }

    const struct {
        const char *handler;
        const char *tag;
        const char *placeholder;
        const char *style;
    } elements[] = {
        {"btnWYSIWYGSpan_Pressed", "span", "Highlighted text",
         "newElement.style.backgroundColor = '#ffff99'; newElement.style.padding = '2px 4px';"},
        {"btnWYSIWYGDiv_Pressed", "div", "DIV Container - Click to edit",
         "newElement.style.border = '1px dashed #ccc'; newElement.style.padding = '10px'; "
         "newElement.style.margin = '5px 0'; newElement.style.backgroundColor = '#f9f9f9';"},
        {"btnWYSIWYGSection_Pressed", "section", "<h3>Section Title</h3><p>Section content goes here...</p>",
         "newElement.style.border = '2px solid #4a90e2'; newElement.style.borderRadius = '5px'; "
         "newElement.style.padding = '15px'; newElement.style.margin = '10px 0'; "
         "newElement.style.backgroundColor = '#f0f8ff';"},
        {"btnWYSIWYGBlockquote_Pressed", "blockquote", "This is a quote or citation...",
         "newElement.style.borderLeft = '4px solid #ddd'; newElement.style.paddingLeft = '20px'; "
         "newElement.style.margin = '10px 0'; newElement.style.fontStyle = 'italic'; "
         "newElement.style.color = '#666';"},
        {"btnWYSIWYGParagraph_Pressed", "p", "New paragraph...", ""},
    };
    for (const auto &e : elements) {
        const QString tag = QString::fromLatin1(e.tag);
        const QString placeholder = QString::fromLatin1(e.placeholder);
        const QString style = QString::fromLatin1(e.style);
        bindings.emplace_back(e.handler, [tag, placeholder, style](winMain &m) {
            ToggleWYSIWYGElement(m, tag, placeholder, style);
        });
    }

    const struct {
        const char *handler;
        const char *value;
    } alignments[] = {
        {"btnWYSIWYGAlignLeft_Pressed", "left"},
        {"btnWYSIWYGAlignCenter_Pressed", "center"},
        {"btnWYSIWYGAlignRight_Pressed", "right"},
        {"btnWYSIWYGAlignJustify_Pressed", "justify"},
    };
    for (const auto &a : alignments) {
        const QString value = QString::fromLatin1(a.value);
        bindings.emplace_back(a.handler, [value](winMain &m) { ToggleWYSIWYGAlignment(m, value); });
    }

    bindings.insert(bindings.end(), {
        {"btnWYSIWYGHR_Pressed",
         [](winMain &m) { ToggleWYSIWYGSingleNode(m, QStringLiteral("hr"), QStringLiteral("insertHorizontalRule")); }},
        {"btnWYSIWYGBR_Pressed",
         [](winMain &m) { ToggleWYSIWYGSingleNode(m, QStringLiteral("br"), QStringLiteral("insertLineBreak")); }},
        {"popWYSIWYGHeading_SelectionChanged", popWYSIWYGHeading_SelectionChanged},
        {"popWYSIWYGFontSize_SelectionChanged", popWYSIWYGFontSize_SelectionChanged},
        {"popWYSIWYGFontFamily_SelectionChanged", popWYSIWYGFontFamily_SelectionChanged},
        {"btnWYSIWYGColor_Pressed", btnWYSIWYGColor_Pressed},
        {"btnWYSIWYGBGColor_Pressed", btnWYSIWYGBGColor_Pressed},
        {"btnWYSIWYGBGClear_Pressed", btnWYSIWYGBGClear_Pressed},
    });
    w.bindHandlers(bindings);

    w.bindMenuActions({
        {"HelpWYSIWYGNote",
         [](winMain &) {
             Prompts::instance().message(visualNoteText());
             return true;
         }},
    });
}
