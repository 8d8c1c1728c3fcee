/*
 * Gives the toolbar's buttons and popups their actions on the source text. setupSourceCommands
 * gathers handlers under names made of the control and its event, and hands them to the window in
 * one go. A handler may first query the selection or ask the user, then calls a command from
 * source_commands.h, which does the editing. Popup handlers end in finishPopup, which resets the
 * popup under the window's updatingPopupSelection flag; the page background handlers edit the body
 * rule first and then refresh the visual view.
 */
#include "source/commands/source_commands_setup.h"

#include "app/win_main.h"
#include "markup/escape.h"
#include "platform/input_request.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "source/commands/source_commands.h"
#include "visual/background_refresh.h"
#include "visual/view_switching.h"
#include "visual/visual_load.h"
#include "visual/visual_scripts.h"

#include <QComboBox>

using markup::escapeAttributeValue;

namespace {

// An argument that is no number becomes -1, which the row checks of all three popup handlers
// reject.
int rowOf(const QVariant &arg)
{
    bool ok = false;
    const int row = arg.toInt(&ok);
    return ok ? row : -1;
}

// After a popup's command: the selection collapses onto its start, the popup shows its title row again
// (its own selection event meanwhile does nothing) and the editor has the focus.
void finishPopup(winMain &w, QComboBox &popup)
{
    SourceEditor &editor = w.sourceEditor();
    const int start = editor.selectionStartIndex();
    // A command that changed the text has already collapsed the selection; this covers the one
    // that found nothing to do and left it standing.
    editor.setSelectionByIndex(start, start);
    editor.ensureCursorVisible();
    // Setting the index can raise the same selection event again, and the handlers return at once
    // while the flag is up. It must be lowered straight afterwards, or the user's next choice
    // would be ignored.
    w.setUpdatingPopupSelection(true);
    popup.setCurrentIndex(0);
    w.setUpdatingPopupSelection(false);
    editor.setFocus();
}

// The last step of the page background commands: the visual view shows the new background.
void refreshVisualBackground(winMain &w)
{
    // The visual view is loaded again from the source, so the body rule must already be written
    // when this runs. A load that answers false leads out of the view through leaveCancelledView.
    // In any other view only the background is updated.
    if (shownView(w) == View::Visual) {
        if (!LoadHTMLIntoWYSIWYG(w))
            leaveCancelledView(w);
    } else
        UpdateWYSIWYGBackground(w);
}

void popHeading_SelectionChanged(winMain &w, int row)
{
    // Row 0 is the title and -1 stands for an unusable argument; neither is a command.
    if (w.updatingPopupSelection() || row < 1)
        return;
    QComboBox &popup = w.requiredControl<QComboBox>(QStringLiteral("popHeading"));
    // Row 1 removes the heading, and the rows after it are levels shifted by one: row 2 gives
    // level 1, row 7 gives level 6.
    if (row == 1)
        RemoveHeadingFromSelection(w);
    else
        ToggleHeadingText(w, row - 1);
    finishPopup(w, popup);
}

void popFontSize_SelectionChanged(winMain &w, int row)
{
    if (w.updatingPopupSelection() || row < 0)
        return;
    // Rows are told apart by their text, not their number, so sizes can be added or reordered
    // freely. The title and None texts must keep matching the comparisons below, or they would be
    // applied as a font size.
    QComboBox &popup = w.requiredControl<QComboBox>(QStringLiteral("popFontSize"));
    if (row >= popup.count())
        return;
    const QString text = popup.itemText(row);
    if (text.compare(u"Size", Qt::CaseInsensitive) == 0)
        return;
    if (text.compare(u"None", Qt::CaseInsensitive) == 0)
        ToggleStyleSpanText(w, QStringLiteral("font-size"), QString());
    else
        ToggleStyleSpanText(w, QStringLiteral("font-size"), text);
    // Only reached after a command; choosing the title row returns earlier and leaves the
    // selection alone.
    finishPopup(w, popup);
}

void popFontFamily_SelectionChanged(winMain &w, int row)
{
    if (w.updatingPopupSelection() || row < 0)
        return;
    QComboBox &popup = w.requiredControl<QComboBox>(QStringLiteral("popFontFamily"));
    if (row >= popup.count())
        return;
    const QString text = popup.itemText(row);
    if (text.compare(u"Font Family", Qt::CaseInsensitive) == 0)
        return;
    // None passes an empty value to remove the property. Any other row's text is first turned into
    // a family name and then into the font stack that is written to the style.
    if (text.compare(u"None", Qt::CaseInsensitive) == 0)
        ToggleStyleSpanText(w, QStringLiteral("font-family"), QString());
    else
        ToggleStyleSpanText(w, QStringLiteral("font-family"), fontStackFor(fontFamilyName(text)));
    finishPopup(w, popup);
}

void btnColor_Pressed(winMain &w)
{
    // Works as a toggle: when the selection already has a colour span, the press removes it and no
    // dialog appears. Choosing a different colour therefore takes a second press.
    if (SelectionHasStyleSpanText(w, QStringLiteral("color"))) {
        ToggleStyleSpanText(w, QStringLiteral("color"), QString());
        return;
    }
    const auto color = Prompts::instance().chooseColor(QColor(255, 255, 255), QStringLiteral("Select Text Color"));
    // No colour means the dialog was cancelled, and the document stays untouched.
    if (!color)
        return;
    ToggleStyleSpanText(w, QStringLiteral("color"), upperCaseColorText(*color));
}

void btnBlockquote_Pressed(winMain &w)
{
    // The removal is tried before the question, so the user is asked for a citation only when a
    // new element will be made.
    if (SelectionHasElementText(w, QStringLiteral("blockquote"), QStringLiteral("</blockquote>"))) {
        RemoveNearestTagText(w, QStringLiteral("blockquote"), QStringLiteral("</blockquote>"));
        return;
    }
    // A blank answer (OK takes one here) gives the plain element; a cancel inserts nothing.
    const std::optional<InputResult> asked = Prompts::showDialog(
        InputRequest{.prompt = QStringLiteral("Add citation source? (Optional - leave blank for plain blockquote):"),
                     .title = QStringLiteral("Blockquote Citation"),
                     .defaultAnswer = QString(),
                     .blankAllowed = true});
    if (!asked)
        return;
    // Trimming only decides whether the answer is blank; the text is written as typed. It has to
    // be escaped because it lands inside a quoted attribute, where a quote mark would end the
    // value early.
    const QString &cite = asked->text;
    if (!cite.trimmed().isEmpty())
        WrapText(w, QStringLiteral("<blockquote cite=\"") + escapeAttributeValue(cite) + QStringLiteral("\">"),
                 QStringLiteral("</blockquote>"));
    else
        WrapText(w, QStringLiteral("<blockquote>"), QStringLiteral("</blockquote>"));
}

void btnSection_Pressed(winMain &w)
{
    if (SelectionHasElementText(w, QStringLiteral("section"), QStringLiteral("</section>"))) {
        RemoveNearestTagText(w, QStringLiteral("section"), QStringLiteral("</section>"));
        return;
    }
    // A blank answer (OK takes one here) gives the plain element; a cancel inserts nothing.
    const std::optional<InputResult> asked = Prompts::showDialog(
        InputRequest{.prompt = QStringLiteral("Add id or class? (Optional - leave blank for plain section):"),
                     .title = QStringLiteral("Section Options"),
                     .defaultAnswer = QString(),
                     .blankAllowed = true});
    if (!asked)
        return;
    // The first character picks the attribute and is dropped: "#intro" gives the id intro and
    // ".wide" the class wide. An answer without either mark, such as "wide", is taken whole as the
    // class. The empty check comes first, so a blank answer never yields an empty attribute.
    const QString &answer = asked->text;
    QString opening;
    if (answer.trimmed().isEmpty())
        opening = QStringLiteral("<section>");
    else if (answer.startsWith(u'#'))
        opening = QStringLiteral("<section id=\"") + escapeAttributeValue(answer.mid(1)) + QStringLiteral("\">");
    else if (answer.startsWith(u'.'))
        opening = QStringLiteral("<section class=\"") + escapeAttributeValue(answer.mid(1)) + QStringLiteral("\">");
    else
        opening = QStringLiteral("<section class=\"") + escapeAttributeValue(answer) + QStringLiteral("\">");
    WrapText(w, opening, QStringLiteral("</section>"));
}

void btnBGColor_Pressed(winMain &w)
{
    const auto color =
        Prompts::instance().chooseColor(QColor(255, 255, 255), QStringLiteral("Select Background Color"));
    if (!color)
        return;
    // Written before the refresh, which shows what the source holds by then. A cancelled dialog
    // has returned above, so it causes neither an edit nor a reload.
    UpdateBodyStyle(w, QStringLiteral("background-color"), upperCaseColorText(*color));
    refreshVisualBackground(w);
}

void btnBGClear_Pressed(winMain &w)
{
    // Both declarations go in one call and so form one undo step. The order matters, since the
    // background shorthand also resets the colour: the later background-color has the last word.
    // BodyBackground::colour then finds "transparent" and answers empty, so an image set
    // afterwards brings no old colour back.
    UpdateBodyStyle(w,
                    {{QStringLiteral("background"), QStringLiteral("none")},
                     {QStringLiteral("background-color"), QStringLiteral("transparent")}});
    refreshVisualBackground(w);
}

} // namespace

// The handlers get the window as a parameter when they run instead of capturing w, so they hold no
// reference to it.
void setupSourceCommands(winMain &w)
{
    std::vector<winMain::HandlerBinding> bindings;

    // Inline tags that toggle on the selection itself.
    const struct {
        const char *button;
        const char *opening;
        const char *closing;
    } wraps[] = {
        {"btnBold", "<strong>", "</strong>"},  {"btnItalic", "<em>", "</em>"},
        {"btnUnderline", "<u>", "</u>"},       {"btnStrikethrough", "<s>", "</s>"},
        {"btnSuperscript", "<sup>", "</sup>"}, {"btnSubscript", "<sub>", "</sub>"},
    };
    // Each name is the button's name plus "_Pressed", as in btnBold_Pressed. The tags are captured
    // by value because the handlers run long after this loop's variables are gone.
    for (const auto &b : wraps) {
        const QString opening = QString::fromLatin1(b.opening), closing = QString::fromLatin1(b.closing);
        bindings.emplace_back(QString::fromLatin1(b.button) + QStringLiteral("_Pressed"),
                              [opening, closing](winMain &m) { ToggleWrapText(m, opening, closing); });
    }

    // Elements that toggle around the selection.
    const struct {
        const char *button;
        const char *name;
    } elements[] = {{"btnParagraph", "p"}, {"btnDiv", "div"}, {"btnSpan", "span"}};
    for (const auto &b : elements) {
        const QString name = QString::fromLatin1(b.name);
        bindings.emplace_back(QString::fromLatin1(b.button) + QStringLiteral("_Pressed"), [name](winMain &m) {
            // Both tags are built from the one element name, so they cannot disagree: "div" gives
            // its opening and closing tag.
            ToggleElementText(m, name, u'<' + name + u'>', QStringLiteral("</") + name + u'>');
        });
    }

    const struct {
        const char *button;
        const char *value;
    } alignments[] = {{"btnAlignLeft", "left"},
                      {"btnAlignCenter", "center"},
                      {"btnAlignRight", "right"},
                      {"btnAlignJustify", "justify"}};
    for (const auto &b : alignments) {
        const QString value = QString::fromLatin1(b.value);
        // The value is passed twice, once alone for the text function to work with and once inside
        // the ready-made opening tag. For btnAlignCenter both say center, and the property name in
        // the tag must stay the same as the one passed.
        bindings.emplace_back(QString::fromLatin1(b.button) + QStringLiteral("_Pressed"), [value](winMain &m) {
            ToggleStyledElementText(m, QStringLiteral("div"), QStringLiteral("text-align"), value,
                                    QStringLiteral("<div style=\"text-align: ") + value + QStringLiteral("\">"),
                                    QStringLiteral("</div>"));
        });
    }

    // Handlers that fit none of the tables above. Those for buttons take only the window; those
    // for popups also take the event's argument, which rowOf turns into a row number.
    bindings.insert(
        bindings.end(),
        {
            {"btnBR_Pressed", [](winMain &m) { ToggleInsertedTagText(m, QStringLiteral("<br>")); }},
            {"btnHR_Pressed", [](winMain &m) { ToggleInsertedTagText(m, QStringLiteral("<hr>")); }},
            {"btnIndent_Pressed",
             [](winMain &m) { WrapText(m, QStringLiteral("<blockquote>"), QStringLiteral("</blockquote>")); }},
            {"btnOutdent_Pressed",
             [](winMain &m) {
                 // The counterpart of btnIndent, which wraps and never toggles. Both must name the
                 // same plain blockquote tags for the one to find what the other wrote.
                 RemoveNearestWrapperText(m, QStringLiteral("<blockquote>"), QStringLiteral("</blockquote>"));
             }},
            {"btnColor_Pressed", btnColor_Pressed},
            {"btnBlockquote_Pressed", btnBlockquote_Pressed},
            {"btnSection_Pressed", btnSection_Pressed},
            {"btnBGColor_Pressed", btnBGColor_Pressed},
            {"btnBGClear_Pressed", btnBGClear_Pressed},
            {"popHeading_SelectionChanged",
             [](winMain &m, const QVariant &row) { popHeading_SelectionChanged(m, rowOf(row)); }},
            {"popFontSize_SelectionChanged",
             [](winMain &m, const QVariant &row) { popFontSize_SelectionChanged(m, rowOf(row)); }},
            {"popFontFamily_SelectionChanged",
             [](winMain &m, const QVariant &row) { popFontFamily_SelectionChanged(m, rowOf(row)); }},
        });
    // Binding comes last, once the list is complete, as a single call covers every handler.
    w.bindHandlers(bindings);
}
