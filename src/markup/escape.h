#pragma once

#include <QString>
#include <QStringView>

namespace markup {

// Escaping what the user typed into a dialog for the markup the dialog generates.

// An attribute value, to stand between double quotes: '"' as "&quot;", "<" as "&lt;", ">" as "&gt;", and
// "&" as "&amp;" unless it begins a character reference ("&copy;", "&#169;", "&#xA9;"), which is kept so
// that the value reads back from the page exactly as typed.
QString escapeAttributeValue(QStringView value);

// Text content shown as text: "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
QString escapeTextContent(QStringView text);

} // namespace markup
