#pragma once

#include <QString>
#include <QStringList>

// What the form dialog answers when confirmed with OK: the action as typed with the white space at both
// ends removed, the three popups' texts ("GET"/"POST", "on"/"off", the encoding type or empty), the
// "No Validation" box and the kinds of the selected element rows, in row order.
struct FormResult {
    QString action{};
    QString method{};
    QString autocomplete{};
    QString enctype{};
    bool novalidate = false;
    QStringList elements{};
    bool operator==(const FormResult &) const = default;
};

// The form builder's markup, as text: the sample snippet of each form element kind and the whole form for
// the source view (one element a line, CR LF after every line) and for the visual view (one line, each
// element in a paragraph).
//
// A form is described by the form dialog's answer (FormResult): its texts, the novalidate flag and the
// element kinds. A text left empty leaves its attribute out.

// The 21 element kinds, "text" to "hidden", in the order of the dialog's element list.
const QStringList &formElementKinds();

// The source view's snippet of a kind (lower-cased first, nothing trimmed): one to eight lines joined by
// CR LF, later lines indented by 4 or 8 spaces. Any other kind gives <input type="text" name="field" />.
QString BuildFormElement(const QString &kind);
// The visual view's one-line snippet of a kind; the same default.
QString BuildFormElementForWYSIWYG(const QString &kind);

// "<form" with the attributes action, method, autocomplete, novalidate and enctype, in that order (a text
// attribute only when its text is not empty, novalidate bare when true), then ">".
// The values are written as attribute values, escaped.
QString formStartTag(const FormResult &record);

// The source view's form: the start tag on its own line, four spaces and the snippet of each element
// (in list order) on the lines after it, then "</form>"; every line, the last included, ends with CR LF.
QString BuildFormHTML(const FormResult &record);
// The visual view's form on one line: the start tag, each element's snippet in a paragraph of its own
// (a radio group or fieldset stands on its own, since a paragraph cannot hold it), then "</form>".
QString BuildFormHTMLForWYSIWYG(const FormResult &record);
