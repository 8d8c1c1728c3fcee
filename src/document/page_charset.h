#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The charset a page declares for itself: the charset of a meta element, the charset in the content of a
// meta http-equiv Content-Type, the encoding of an XML declaration. Text in, text out; no files here.

// How a browser reads a charset label: UTF-8, Windows-1252 (the labels of ISO-8859-1 and ASCII included,
// as browsers read them) or another encoding.
enum class CharsetFamily { Utf8, Windows1252, Other };
CharsetFamily charsetFamily(QStringView label);

// A charset label the page's head declares: [start, end) of the label; xml for the XML declaration's.
struct CharsetDeclaration {
    qsizetype start = 0;
    qsizetype end = 0;
    bool xml = false;
};
// The declarations before the body, in order (an XML declaration only at the very start).
std::vector<CharsetDeclaration> charsetDeclarations(QStringView text);

// The label the page goes by, as written: its first meta declaration, else its XML declaration; empty
// when it declares none.
QString declaredCharset(QStringView text);

// Makes the charset declarations of a document's head name label's encoding: a declaration that names
// another encoding gets label in its place; the rest of the text stays as it is.
QString declareCharset(const QString &text, const QString &label);
