/*
 * Builds the script texts that the visual toolbar runs in the page. Most builders pass their
 * values as arguments to a named page script, so text from the user is not pasted into script
 * code. Lists, alignment and headings share editCommandScript, which carries both the page's own
 * command and the engine command to fall back on. Scripts without parameters are built at the
 * first call, kept in a static and returned by reference. The two queries are wrapped by answerOf
 * for evaluation, while the commands stay expressions that markChangedScript can wrap.
 */
#include "visual/visual_scripts.h"

#include "platform/page_scripts.h"

#include <QStringList>

#include <algorithm>

// Works in a single pass over the input, so a backslash it adds is never escaped again: a"b
// becomes a\"b.
QString EscapeForJavaScript(const QString &text)
{
    QString out;
    // Room for an eighth more characters, plus 8, avoids most regrowth: 80 characters reserve 98.
    // The string still grows if more are escaped.
    out.reserve(text.size() + text.size() / 8 + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1Char(' '); break;
        default: out += c;
        }
    }
    return out;
}

QString tabsAsBlanks(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

namespace {

// The declarations as one argument, an array of [property, value] arrays.
QJsonValue declarationsArgument(const StyleDeclarations &declarations)
{
    // An array of pairs keeps the order and any repeated property, both of which matter in CSS; a
    // QJsonObject would sort the names and keep one value for each. An empty list gives an empty
    // array.
    QJsonArray pairs;
    for (const auto &[property, value] : declarations)
        pairs.append(QJsonArray{tabsAsBlanks(property), tabsAsBlanks(value)});
    return pairs;
}

} // namespace

const QString &collapseSelectionScript()
{
    static const QString script = pageScriptCall(u"collapse-selection");
    return script;
}

const QString &resetDirtyFlagScript()
{
    static const QString script = pageScriptCall(u"reset-dirty-flag");
    return script;
}

QString markChangedScript(const QString &script)
{
    // The script is handed over as a function, not as its result, so it has not yet run when
    // mark-changed starts. It must therefore be an expression, not a function body such as the
    // queries give.
    return pageScriptCallWith(u"mark-changed", functionAnswering(script));
}

QString editCommandScript(const QString &method, const QJsonArray &arguments, const QString &engineCommand,
                          const QJsonValue &engineValue)
{
    // The method's arguments travel as one nested array. Centring, for example, passes "align",
    // ["center"], "justifyCenter" and null.
    return pageScriptCall(u"edit-command", {method, arguments, engineCommand, engineValue});
}

QString editCallScript(const QString &method, const QJsonArray &arguments, const QJsonValue &otherwise)
{
    // Unlike editCommandScript, this has no engine command behind it; otherwise is simply the
    // answer given when the method cannot be called.
    return pageScriptCall(u"edit-call", {method, arguments, otherwise});
}

QString engineCommandScript(const QString &command, const QJsonValue &value)
{
    return pageScriptCall(u"engine-command", {command, value});
}

QString listCommandScript(const QString &command)
{
    // The one name serves twice, as the argument of the page's "list" method and as the engine
    // command.
    return editCommandScript(QStringLiteral("list"), {command}, command);
}

QString toggleElementScript(const QString &tag, const QString &placeholder, const StyleDeclarations &style)
{
    return pageScriptCall(u"toggle-element", {tag, tabsAsBlanks(placeholder), declarationsArgument(style)});
}

QString toggleSingleNodeScript(const QString &tag, const QString &command, const QString &pageCommand)
{
    // JSON null, not an empty string, tells the page script that there is no page command.
    return pageScriptCall(u"toggle-single-node",
                          {tag, command, pageCommand.isEmpty() ? QJsonValue() : QJsonValue(pageCommand)});
}

QString toggleAlignmentScript(const QString &value)
{
    // The two lists are read by the same row, so their entries must stay in the same order.
    static const QStringList values = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                                       QStringLiteral("justify")};
    static const QStringList commands = {QStringLiteral("justifyLeft"), QStringLiteral("justifyCenter"),
                                         QStringLiteral("justifyRight"), QStringLiteral("justifyFull")};
    const QString lower = value.toLower();
    // indexOf gives -1 for an unknown value, which max raises to row 0, "left". "CENTER" is
    // lowered first and finds row 1.
    const qsizetype row = std::max<qsizetype>(values.indexOf(lower), 0);
    // Passes the list's own spelling, not the caller's, so the page sees one of the four known
    // values.
    return editCommandScript(QStringLiteral("align"), {values[row]}, commands[row]);
}

const QString &colorQueryScript()
{
    static const QString script = answerOf(pageScriptCall(u"color-query"));
    return script;
}

const QString &colorRemovalScript()
{
    static const QString script = pageScriptCall(u"color-removal");
    return script;
}

const QString &listQueryScript()
{
    static const QString script = answerOf(pageScriptCall(u"list-query"));
    return script;
}

QString headingScript(int row)
{
    static const char *const blocks[] = {"div", "h1", "h2", "h3", "h4", "h5", "h6"};
    // This check must come before the array is read. Rows count from 1, so row 3 reads blocks[2],
    // "h2".
    if (row < 1 || row > 7)
        return QString();
    const QString block = QLatin1String(blocks[row - 1]);
    return editCommandScript(QStringLiteral("heading"), {block}, QStringLiteral("formatBlock"), block);
}

QString fontSizeWrapScript(const QString &size)
{
    return pageScriptCall(u"span-style", {QStringLiteral("font-size"), size});
}

const QString &fontSizeClearScript()
{
    // A null value asks for removal. The null after it fills the place where fontFamilyScript
    // names an engine command, so that "common" lands in the fourth place.
    static const QString script = pageScriptCall(
        u"span-style", {QStringLiteral("font-size"), QJsonValue(), QJsonValue(), QStringLiteral("common")});
    return script;
}

QString fontFamilyName(const QString &rowText)
{
    const qsizetype open = rowText.indexOf(QLatin1Char('('));
    // In "Arial (Sans-serif)" the bracket is at 6, and trimming drops the blank before it. A text
    // with no bracket, or one starting with it, is kept whole.
    return open >= 1 ? rowText.left(open).trimmed() : rowText.trimmed();
}

QString fontStackFor(const QString &familyName)
{
    struct Entry {
        const char *name;
        const char *stack;
    };
    static const Entry table[] = {
        {"Arial", "Arial, Helvetica, sans-serif"},
        {"Helvetica", "Helvetica, Arial, sans-serif"},
        {"Times New Roman", "'Times New Roman', Times, serif"},
        {"Georgia", "Georgia, 'Times New Roman', serif"},
        {"Courier New", "'Courier New', Courier, monospace"},
        {"Verdana", "Verdana, Geneva, sans-serif"},
        {"Tahoma", "Tahoma, Geneva, sans-serif"},
        {"Trebuchet MS", "'Trebuchet MS', Arial, sans-serif"},
        {"Impact", "Impact, Arial Black, sans-serif"},
        {"Comic Sans MS", "'Comic Sans MS', cursive"},
        {"Lucida Console", "'Lucida Console', Monaco, monospace"},
        {"Palatino", "Palatino, 'Palatino Linotype', serif"},
    };
    // Case is ignored in the search, but the stack comes back in the table's spelling: "arial"
    // gives "Arial, Helvetica, sans-serif".
    for (const Entry &e : table) {
        if (familyName.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.stack);
    }
    return familyName + QStringLiteral(", sans-serif");
}

QString fontFamilyScript(const QString &stack)
{
    return pageScriptCall(u"span-style",
                          {QStringLiteral("font-family"), tabsAsBlanks(stack), QStringLiteral("fontName")});
}

const QString &fontFamilyClearScript()
{
    // The null value asks for removal, as in fontSizeClearScript, but without the "common"
    // argument.
    static const QString script = pageScriptCall(u"span-style", {QStringLiteral("font-family"), QJsonValue()});
    return script;
}

QString colorText(const QColor &color)
{
    // A colour may be held in another model, such as HSV; converting first makes the three parts
    // below plain RGB values.
    const QColor rgb = color.toRgb();
    // Each part is padded to two hexadecimal digits, so the text is always seven characters long:
    // 255, 128, 0 gives "#ff8000".
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'));
}

QString upperCaseColorText(const QColor &color)
{
    return colorText(color).toUpper();
}

QString textColorScript(const QString &colorText)
{
    return engineCommandScript(QStringLiteral("foreColor"), colorText);
}

QString bodyStyleScript(const StyleDeclarations &declarations)
{
    return pageScriptCall(u"body-style", {declarationsArgument(declarations)});
}

QString setBodyStyleScript(const StyleDeclarations &declarations)
{
    return pageScriptCall(u"set-body-style", {declarationsArgument(declarations)});
}

QString visualNoteText()
{
    return QStringLiteral("When in the WYSIWYG editing tab you need to use the keyboard shortcuts for Cut, Copy, "
                          "and Paste.\r\n\r\nThis is due to security restrictions in the HTML viewer.");
}
