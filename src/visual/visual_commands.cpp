#include "visual/visual_commands.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/prompts.h"
#include "platform/web_view.h"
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

// Evaluates a query script (a function body that answers) and answers its text.
QString queryPage(winMain &w, const QString &script)
{
    const ScriptReply reply = w.visualView().evaluate(script);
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
        runVisualCommand(w, script);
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
        runVisualCommand(w, fontSizeClearScript());
    else
        runVisualCommand(w, fontSizeWrapScript(text));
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
        runVisualCommand(w, fontFamilyClearScript());
    } else {
        const QString stack = fontStackFor(fontFamilyName(text));
        runVisualCommand(w, fontFamilyScript(stack));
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
        setVisualBodyStyle(w, {{QStringLiteral("background-color"), upperCaseColorText(*chosen)}});
    focusView(w);
}

void btnWYSIWYGBGClear_Pressed(winMain &w)
{
    // The document's own background goes too, as one step of the page's Undo.
    setVisualBodyStyle(w,
                       {{QStringLiteral("background"), QStringLiteral("none")},
                        {QStringLiteral("background-color"), QStringLiteral("transparent")}});
    focusView(w);
}

} // namespace

void runVisualCommand(winMain &w, const QString &script)
{
    // A command that failed in the page is told as every other failed command is.
    w.visualView().runScriptReplying(answerOf(markChangedScript(script)), [](const ScriptReply &reply) {
        if (reply.kind == ScriptReply::Kind::Error)
            guarded("runVisualCommand", [&reply] { throw AppError(reply.text); });
    });
}

void ExecuteWYSIWYGAndCollapse(winMain &w, const QString &script)
{
    runVisualCommand(w, script);
    w.visualView().runScript(collapseSelectionScript());
    focusView(w);
}

namespace {

// Calls the page's insert of the editing script with the markup; a page without it gets the engine's own
// insertHTML.
QString insertScript(const QString &markup, const QString &insert)
{
    return pageScriptCall(u"insert-markup", {insert, tabsAsBlanks(markup)});
}

} // namespace

QString insertInlineScript(const QString &markup)
{
    return insertScript(markup, QStringLiteral("insertInline"));
}

void InsertWYSIWYGHTML(winMain &w, const QString &markup)
{
    runVisualCommand(w, insertInlineScript(markup));
    focusView(w);
}

QString insertBlockScript(const QString &markup)
{
    return insertScript(markup, QStringLiteral("insertBlock"));
}

void insertVisualBlock(winMain &w, const QString &markup)
{
    runVisualCommand(w, insertBlockScript(markup));
    focusView(w);
}

void ToggleWYSIWYGElement(winMain &w, const QString &tag, const QString &placeholder, const StyleDeclarations &style)
{
    ExecuteWYSIWYGAndCollapse(w, toggleElementScript(tag, placeholder, style));
}

void ToggleWYSIWYGSingleNode(winMain &w, const QString &tag, const QString &command)
{
    // The page's own rule command: a rule splits a paragraph (the new half without id), stands at the caret
    // in a term or item without splitting it, is a line break in a listing, and goes as one page Undo step.
    const bool rule = tag.compare(QLatin1String("hr"), Qt::CaseInsensitive) == 0;
    ExecuteWYSIWYGAndCollapse(w, toggleSingleNodeScript(tag, command, rule ? QStringLiteral("rule") : QString()));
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
    // Indent and Outdent are the page's own steps (ownStep): the engine's would split every block around the
    // paragraph. Bold is too, in a block that is bold of itself, where the engine's would write a span of
    // normal weight.
    const struct {
        const char *handler;
        const char *command;
        bool ownStep;
    } direct[] = {
        {"btnWYSIWYGBold_Pressed", "bold", true},
        {"btnWYSIWYGItalic_Pressed", "italic", false},
        {"btnWYSIWYGUnderline_Pressed", "underline", false},
        {"btnWYSIWYGStrikethrough_Pressed", "strikeThrough", false},
        {"btnWYSIWYGIndent_Pressed", "indent", true},
        {"btnWYSIWYGOutdent_Pressed", "outdent", true},
        {"btnWYSIWYGSuperscript_Pressed", "superscript", false},
        {"btnWYSIWYGSubscript_Pressed", "subscript", false},
    };
    std::vector<winMain::HandlerBinding> bindings;
    for (const auto &d : direct) {
        const QString command = QLatin1String(d.command);
        const QString script = d.ownStep ? editCommandScript(command, {}, command) : engineCommandScript(command);
        bindings.emplace_back(d.handler, [script](winMain &m) {
            runVisualCommand(m, script);
            focusView(m);
        });
    }

    const struct {
        const char *handler;
        const char *tag;
        const char *placeholder;
        StyleDeclarations style;
    } elements[] = {
        {"btnWYSIWYGSpan_Pressed",
         "span",
         "Highlighted text",
         {{"background-color", "#ffff99"}, {"padding", "2px 4px"}}},
        {"btnWYSIWYGDiv_Pressed",
         "div",
         "DIV Container - Click to edit",
         {{"border", "1px dashed #ccc"}, {"padding", "10px"}, {"margin", "5px 0"}, {"background-color", "#f9f9f9"}}},
        {"btnWYSIWYGSection_Pressed",
         "section",
         "<h3>Section Title</h3><p>Section content goes here...</p>",
         {{"border", "2px solid #4a90e2"},
          {"border-radius", "5px"},
          {"padding", "15px"},
          {"margin", "10px 0"},
          {"background-color", "#f0f8ff"}}},
        {"btnWYSIWYGBlockquote_Pressed",
         "blockquote",
         "This is a quote or citation...",
         {{"border-left", "4px solid #ddd"},
          {"padding-left", "20px"},
          {"margin", "10px 0"},
          {"font-style", "italic"},
          {"color", "#666"}}},
        {"btnWYSIWYGParagraph_Pressed", "p", "New paragraph...", {}},
    };
    for (const auto &e : elements) {
        const QString tag = QString::fromLatin1(e.tag);
        const QString placeholder = QString::fromLatin1(e.placeholder);
        const StyleDeclarations style = e.style;
        bindings.emplace_back(
            e.handler, [tag, placeholder, style](winMain &m) { ToggleWYSIWYGElement(m, tag, placeholder, style); });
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

    bindings.insert(
        bindings.end(),
        {
            {"btnWYSIWYGHR_Pressed",
             [](winMain &m) {
                 ToggleWYSIWYGSingleNode(m, QStringLiteral("hr"), QStringLiteral("insertHorizontalRule"));
             }},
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
