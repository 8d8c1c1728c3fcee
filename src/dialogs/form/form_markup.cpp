/*
 * Turns the form dialog's answer into HTML text in two layouts, one spread over lines for the
 * source view and one without line breaks for the visual view. A constant table pairs each element
 * kind with a snippet for each layout. The element builders look a kind up there and fall back to
 * a plain text field, and the whole-form builders set those snippets between a shared start tag
 * and the closing tag. The list of kinds is derived from the same table, so the table's order
 * decides which kind a row of the dialog stands for.
 */
#include "dialogs/form/form_markup.h"

#include "markup/escape.h"

#include <QStringList>

using markup::escapeAttributeValue;

namespace {

// The two snippets of a kind are separate texts and may differ in content, not only in layout:
// "radio" has three options in its source snippet and two in its visual one. A change to one has
// to be weighed for the other.
struct Snippets {
    // Must be lower case, since snippetsOf lower-cases only the name it is asked for.
    const char *kind;
    // The first line has no indent of its own, because BuildFormHTML writes the four spaces before
    // it; the later lines carry theirs in the text.
    const char *source; // lines joined by "\n"; written with CR LF
    // Must hold no line break: it is returned as it stands, without the conversion the source
    // snippet gets.
    const char *visual;
};

// Each kind with its two snippets, in the order of the dialog's element list.
const Snippets kSnippets[] = {
    {"text",
     "<label for=\"textfield\">Text Field:</label>\n"
     "    <input type=\"text\" id=\"textfield\" name=\"textfield\" />",
     "<label for=\"textfield\">Text Field:</label> <input type=\"text\" id=\"textfield\" name=\"textfield\" />"},
    {"email",
     "<label for=\"email\">Email:</label>\n"
     "    <input type=\"email\" id=\"email\" name=\"email\" required />",
     "<label for=\"email\">Email:</label> <input type=\"email\" id=\"email\" name=\"email\" required />"},
    {"password",
     "<label for=\"password\">Password:</label>\n"
     "    <input type=\"password\" id=\"password\" name=\"password\" required />",
     "<label for=\"password\">Password:</label> <input type=\"password\" id=\"password\" name=\"password\" required "
     "/>"},
    {"number",
     "<label for=\"number\">Number:</label>\n"
     "    <input type=\"number\" id=\"number\" name=\"number\" min=\"0\" max=\"100\" />",
     "<label for=\"number\">Number:</label> <input type=\"number\" id=\"number\" name=\"number\" min=\"0\" max=\"100\" "
     "/>"},
    {"date",
     "<label for=\"date\">Date:</label>\n"
     "    <input type=\"date\" id=\"date\" name=\"date\" />",
     "<label for=\"date\">Date:</label> <input type=\"date\" id=\"date\" name=\"date\" />"},
    {"color",
     "<label for=\"color\">Color:</label>\n"
     "    <input type=\"color\" id=\"color\" name=\"color\" value=\"#000000\" />",
     "<label for=\"color\">Color:</label> <input type=\"color\" id=\"color\" name=\"color\" value=\"#000000\" />"},
    {"range",
     "<label for=\"range\">Range:</label>\n"
     "    <input type=\"range\" id=\"range\" name=\"range\" min=\"0\" max=\"100\" value=\"50\" />",
     "<label for=\"range\">Range:</label> <input type=\"range\" id=\"range\" name=\"range\" min=\"0\" max=\"100\" "
     "value=\"50\" />"},
    {"checkbox", "<label><input type=\"checkbox\" name=\"checkbox\" value=\"1\" /> Checkbox Option</label>",
     "<label><input type=\"checkbox\" name=\"checkbox\" value=\"1\" /> Checkbox Option</label>"},
    {"radio",
     "<fieldset>\n"
     "        <legend>Radio Options:</legend>\n"
     "        <label><input type=\"radio\" name=\"radio\" value=\"option1\" /> Option 1</label><br />\n"
     "        <label><input type=\"radio\" name=\"radio\" value=\"option2\" /> Option 2</label><br />\n"
     "        <label><input type=\"radio\" name=\"radio\" value=\"option3\" /> Option 3</label>\n"
     "    </fieldset>",
     "<fieldset><legend>Radio Options:</legend>"
     "<label><input type=\"radio\" name=\"radio\" value=\"option1\" /> Option 1</label>"
     "<label><input type=\"radio\" name=\"radio\" value=\"option2\" /> Option 2</label></fieldset>"},
    {"file",
     "<label for=\"file\">File Upload:</label>\n"
     "    <input type=\"file\" id=\"file\" name=\"file\" accept=\"*/*\" />",
     "<label for=\"file\">File Upload:</label> <input type=\"file\" id=\"file\" name=\"file\" accept=\"*/*\" />"},
    {"textarea",
     "<label for=\"textarea\">Message:</label>\n"
     "    <textarea id=\"textarea\" name=\"textarea\" rows=\"4\" cols=\"50\" placeholder=\"Enter your message "
     "here...\"></textarea>",
     "<label for=\"textarea\">Message:</label> <textarea id=\"textarea\" name=\"textarea\" rows=\"4\" cols=\"50\" "
     "placeholder=\"Enter your message here...\"></textarea>"},
    {"select",
     "<label for=\"select\">Select Option:</label>\n"
     "    <select id=\"select\" name=\"select\">\n"
     "        <option value=\"\">Choose an option</option>\n"
     "        <option value=\"option1\">Option 1</option>\n"
     "        <option value=\"option2\">Option 2</option>\n"
     "        <option value=\"option3\">Option 3</option>\n"
     "    </select>",
     "<label for=\"select\">Select Option:</label> <select id=\"select\" name=\"select\">"
     "<option value=\"\">Choose an option</option><option value=\"option1\">Option 1</option>"
     "<option value=\"option2\">Option 2</option></select>"},
    {"datalist",
     "<label for=\"datalist\">Datalist Input:</label>\n"
     "    <input list=\"browsers\" id=\"datalist\" name=\"datalist\" />\n"
     "    <datalist id=\"browsers\">\n"
     "        <option value=\"Chrome\">\n"
     "        <option value=\"Firefox\">\n"
     "        <option value=\"Safari\">\n"
     "        <option value=\"Edge\">\n"
     "    </datalist>",
     "<label for=\"datalist\">Datalist Input:</label> <input list=\"browsers\" id=\"datalist\" name=\"datalist\" />"
     "<datalist id=\"browsers\"><option value=\"Chrome\"><option value=\"Firefox\"><option value=\"Safari\">"
     "</datalist>"},
    {"fieldset",
     "<fieldset>\n"
     "        <legend>Group Title</legend>\n"
     "        <label for=\"field1\">Field 1:</label>\n"
     "        <input type=\"text\" id=\"field1\" name=\"field1\" /><br />\n"
     "        <label for=\"field2\">Field 2:</label>\n"
     "        <input type=\"text\" id=\"field2\" name=\"field2\" />\n"
     "    </fieldset>",
     "<fieldset><legend>Group Title</legend><label for=\"field1\">Field 1:</label> "
     "<input type=\"text\" id=\"field1\" name=\"field1\" /></fieldset>"},
    {"meter",
     "<label for=\"meter\">Progress Meter:</label>\n"
     "    <meter id=\"meter\" value=\"0.6\" min=\"0\" max=\"1\">60%</meter>",
     "<label for=\"meter\">Progress Meter:</label> <meter id=\"meter\" value=\"0.6\" min=\"0\" max=\"1\">60%</meter>"},
    {"progress",
     "<label for=\"progress\">Progress Bar:</label>\n"
     "    <progress id=\"progress\" value=\"70\" max=\"100\">70%</progress>",
     "<label for=\"progress\">Progress Bar:</label> <progress id=\"progress\" value=\"70\" max=\"100\">70%</progress>"},
    {"output",
     "<label for=\"output\">Output:</label>\n"
     "    <output id=\"output\" name=\"output\" for=\"range\">50</output>",
     "<label for=\"output\">Output:</label> <output id=\"output\" name=\"output\" for=\"range\">50</output>"},
    {"submit", "<input type=\"submit\" value=\"Submit\" />", "<input type=\"submit\" value=\"Submit\" />"},
    {"reset", "<input type=\"reset\" value=\"Reset\" />", "<input type=\"reset\" value=\"Reset\" />"},
    {"button", "<button type=\"button\">Click Me</button>", "<button type=\"button\">Click Me</button>"},
    {"hidden", "<input type=\"hidden\" name=\"hidden\" value=\"hiddenvalue\" />",
     "<input type=\"hidden\" name=\"hidden\" value=\"hiddenvalue\" />"},
};

// Serves both layouts, as it is a single line and needs no line-end conversion. It differs from
// the "text" row, which also has a label and an id.
const char kDefaultSnippet[] = "<input type=\"text\" name=\"field\" />";

// The answer points into the constant table, so it stays valid for the whole run and the caller
// must not free it. Null means an unknown kind, which both element builders turn into the default
// snippet.
const Snippets *snippetsOf(const QString &kind)
{
    // "Email" therefore finds the "email" row, while "email " with a space at its end finds none.
    const QString name = kind.toLower();
    for (const Snippets &s : kSnippets)
        if (name == QLatin1String(s.kind))
            return &s;
    return nullptr;
}

// The attribute key="value" of a text, or nothing when the text is empty.
QString textAttribute(const char *key, const QString &value)
{
    if (value.isEmpty())
        return QString();
    // The leading space lets the caller append the result directly: "method" and "POST" give one
    // space, then method="POST". Only the value is escaped, so key has to be a plain attribute
    // name.
    return QLatin1Char(' ') + QLatin1String(key) + QStringLiteral("=\"") + escapeAttributeValue(value)
        + QLatin1Char('"');
}

// The kinds whose visual snippet is a group: a paragraph cannot hold it.
bool isGroupSnippet(const QString &kind)
{
    // Lower-cased as in snippetsOf, so that "Radio" is treated as a group as well as found in the
    // table. An HTML parser closes an open paragraph when a fieldset starts, so a wrapped group
    // would leave empty paragraphs around it. A new kind whose visual snippet starts with such a
    // block element belongs in this test too.
    const QString name = kind.toLower();
    return name == QLatin1String("radio") || name == QLatin1String("fieldset");
}

} // namespace

// The dialog uses a row's position as an index here: row 8, "Radio Buttons", gives "radio".
// Adding, removing or moving a row of kSnippets needs the same change in the dialog's row texts.
const QStringList &formElementKinds()
{
    // Built once, on the first call; later calls return a reference to the same list, which
    // callers may keep.
    static const QStringList kinds = [] {
        QStringList list;
        for (const Snippets &s : kSnippets)
            list << QLatin1String(s.kind);
        return list;
    }();
    return kinds;
}

QString BuildFormElement(const QString &kind)
{
    const Snippets *s = snippetsOf(kind);
    if (!s)
        return QLatin1String(kDefaultSnippet);
    // The replacement works on a new string, so the table keeps its bare "\n". The "text" snippet
    // becomes two lines with one CR LF between them and none at the end; BuildFormHTML adds the
    // last one.
    return QLatin1String(s->source).toString().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString BuildFormElementForWYSIWYG(const QString &kind)
{
    const Snippets *s = snippetsOf(kind);
    return QLatin1String(s ? s->visual : kDefaultSnippet);
}

// Shared by both layouts, so it adds no line end itself. With action and enctype empty, method
// "GET", autocomplete "off" and novalidate true it gives <form method="GET" autocomplete="off"
// novalidate>; with all texts empty and the flag false, just <form>.
QString formStartTag(const FormResult &record)
{
    QString tag = QStringLiteral("<form");
    tag += textAttribute("action", record.action);
    tag += textAttribute("method", record.method);
    tag += textAttribute("autocomplete", record.autocomplete);
    // A boolean attribute counts as set by its mere presence, whatever its value, so false has to
    // leave it out instead of writing novalidate="false".
    if (record.novalidate)
        tag += QStringLiteral(" novalidate");
    tag += textAttribute("enctype", record.enctype);
    tag += QLatin1Char('>');
    return tag;
}

QString BuildFormHTML(const FormResult &record)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString html = formStartTag(record) + lineEnd;
    // The four spaces go before the first line only, which matches the indents stored in the
    // table: for "radio" the opening and closing fieldset tags both stand at 4 and the lines
    // between them at 8.
    for (const QString &kind : record.elements)
        html += QStringLiteral("    ") + BuildFormElement(kind) + lineEnd;
    html += QStringLiteral("</form>") + lineEnd;
    return html;
}

// The kinds "email" and "radio" give the start tag, the e-mail field inside <p> and </p>, the bare
// fieldset and the closing tag, with nothing between them. An unknown kind is no group, so its
// default field gets a paragraph as well. Without elements the closing tag directly follows the
// start tag.
QString BuildFormHTMLForWYSIWYG(const FormResult &record)
{
    QString html = formStartTag(record);
    for (const QString &kind : record.elements) {
        if (isGroupSnippet(kind))
            html += BuildFormElementForWYSIWYG(kind);
        else
            html += QStringLiteral("<p>") + BuildFormElementForWYSIWYG(kind) + QStringLiteral("</p>");
    }
    html += QStringLiteral("</form>");
    return html;
}
