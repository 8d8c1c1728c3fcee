#pragma once

#include <QString>
#include <QVariantMap>

// The form builder's markup, as text: the sample snippet of each form element kind and the whole form for
// the source view (one element a line, CR LF after every line) and for the visual view (one line, each
// element in a paragraph).
//
// A form is described by the form record (what winFormDialog::GetFormInfo answers), a QVariantMap with the
// keys "cancelled", "action", "method", "autocomplete", "enctype" (texts), "novalidate" (a Boolean) and
// "elements" (a list of kind names). The builders read all but "cancelled"; a missing key leaves its
// attribute (or the elements) out.

// The 21 element kinds, "text" to "hidden", in the order of the dialog's element list.
const QStringList &formElementKinds();

// The source view's snippet of a kind (lower-cased first, nothing trimmed): one to eight lines joined by
// CR LF, later lines indented by 4 or 8 spaces. Any other kind gives <input type="text" name="field" />.
QString BuildFormElement(const QString &kind);
// The visual view's one-line snippet of a kind; the same default.
QString BuildFormElementForWYSIWYG(const QString &kind);

// "<form" with the attributes action, method, autocomplete, novalidate and enctype, in that order, for each
// key present (a text attribute only when its text is not empty, novalidate bare when true), then ">".
// The values are written as attribute values, escaped.
QString formStartTag(const QVariantMap &record);

// The source view's form: the start tag on its own line, four spaces and the snippet of each element
// (in list order) on the lines after it, then "</form>"; every line, the last included, ends with CR LF.
QString BuildFormHTML(const QVariantMap &record);
// The visual view's form on one line: the start tag, each element's snippet in a paragraph of its own
// (a radio group or fieldset stands on its own, since a paragraph cannot hold it), then "</form>".
QString BuildFormHTMLForWYSIWYG(const QVariantMap &record);
