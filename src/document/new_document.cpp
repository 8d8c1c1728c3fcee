/*
 * Holds the starter HTML page as one constant string, which each caller gets by reference.
 */
#include "document/new_document.h"

#include <QStringList>

const QString &NewDocumentTemplate()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and later calls cost nothing. The lines are joined with CR LF and none follows
    // "</html>". An exact comparison with this text therefore also depends on line ends and on
    // spaces, such as the one after "body {".
    static const QString text =
        QStringList{
            QStringLiteral("<!DOCTYPE html>"),
            QStringLiteral("<html lang=\"en\">"),
            QStringLiteral("<head>"),
            QStringLiteral("    <meta charset=\"UTF-8\">"),
            QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"),
            QStringLiteral("    <title>New Document</title>"),
            QStringLiteral("    <style>"),
            QStringLiteral("        body { "),
            QStringLiteral("            font-family: Arial, Helvetica, sans-serif;"),
            QStringLiteral("            margin: 20px;"),
            QStringLiteral("            line-height: 1.6;"),
            QStringLiteral("            max-width: 1200px;"),
            QStringLiteral("            margin: 0 auto;"),
            QStringLiteral("            padding: 20px;"),
            QStringLiteral("        }"),
            QStringLiteral("    </style>"),
            QStringLiteral("</head>"),
            QStringLiteral("<body>"),
            QStringLiteral("    <main>"),
            QStringLiteral("        Start typing your HTML here..."),
            QStringLiteral("    </main>"),
            QStringLiteral("</body>"),
            QStringLiteral("</html>"),
        }
            .join(QStringLiteral("\r\n"));
    return text;
}
