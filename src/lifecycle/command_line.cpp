/*
 * Keeps the argument list the program reads and opens a file given by path as the document. args()
 * stays empty until CommandLineLoad runs, so that call comes first. The two quote helpers work
 * only on the string passed to them and take no part in filling the list.
 */
#include "lifecycle/command_line.h"

#include "lifecycle/loading.h"
#include "platform/errors.h"
#include "platform/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ReadCommandLine {

QStringList &args()
{
    static QStringList a;
    return a;
}

namespace {
QStringList &argumentOverride()
{
    static QStringList a;
    return a;
}
} // namespace

void setProcessArguments(const QStringList &arguments)
{
    argumentOverride() = arguments;
}

void CommandLineLoad()
{
    args() = argumentOverride().isEmpty() ? QCoreApplication::arguments() : argumentOverride();
}

// For example, a "b c" d gives three tokens, the middle one still quoted. Runs of spaces make no
// empty tokens, and an unclosed quote takes in the rest of the string.
QStringList SplitPreservingQuotes(const QString &commandLine)
{
    QStringList result;
    QString token;
    bool inQuotes = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            token += c;
            inQuotes = !inQuotes;
        } else if (c != QLatin1Char(' ') || inQuotes) {
            token += c;
        } else if (!token.isEmpty()) {
            result << token;
            token.clear();
        }
    }
    if (!token.isEmpty())
        result << token;
    return result;
}

QString StripQuotes(const QString &token)
{
    QString t = token;
    if (t.startsWith(QLatin1Char('"')))
        t.remove(0, 1);
    // Tested after the first removal, so a token that is a single quote ends up empty.
    if (t.endsWith(QLatin1Char('"')))
        t.chop(1);
    return t;
}

} // namespace ReadCommandLine

void LoadFromCommandLine(winMain &w, const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(QDir::current(), path);
    // A file that cannot be opened (missing, a folder, not readable) is named with the reason; the new
    // document stays open.
    try {
        openHtml(w, info.absoluteFilePath());
    } catch (...) {
        Prompts::instance().message(QStringLiteral("Error loading file: ") + currentExceptionMessage());
    }
}
