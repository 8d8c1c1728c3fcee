#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

// The page body's style in the page's style element: the first style element that applies on screen (with
// or without attributes; one whose type is not CSS, or whose media are neither all nor screen, is
// passed over), read as a browser reads the markup. A style left without its end tag runs to "</head>",
// else to the body's start tag, else to the end. The body rule is the first top-level rule whose selector
// list holds the selector "body" itself.
namespace markup {

// Sets the declaration "property: value;" in the body rule, so that it takes effect: a declaration of the
// property is replaced where it stands, unless a later declaration of the rule would override it (the same
// property again, or a shorthand of it such as background for background-color); then it moves to the
// rule's end. A style element without a body rule gets one at its end. A page without a style element
// gets one before "</head>", holding a body rule of the declaration alone. Nothing when the text stays the
// same (no style element and no "</head>"). Every line written ends with lineEnd, the document's line end.
std::optional<QString> UpdateBodyStyle(const QString &text, const QString &property, const QString &value,
                                       const QString &lineEnd);
// Several declarations, in order, in one pass over the document.
std::optional<QString> UpdateBodyStyle(const QString &text, const QList<std::pair<QString, QString>> &declarations,
                                       const QString &lineEnd);

// The value the body rule gives property (its last declaration there), trimmed; empty when there is none.
QString ExtractCSSProperty(QStringView text, QStringView property);
// The body rule's declarations in order: each property's name and its value, trimmed.
QList<std::pair<QString, QString>> BodyRuleDeclarations(QStringView text);

// Sets the text alignment in the style attribute of markup, or wraps markup in an aligned division.
QString UpdateElementStyle(const QString &markup, const QString &alignment);
// A CSS declaration list without its text-align declarations, joined with "; " and without a final ";".
QString RemoveTextAlign(const QString &styleValue);

} // namespace markup
