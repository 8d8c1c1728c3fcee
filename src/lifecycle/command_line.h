#pragma once

#include <QString>
#include <QStringList>

class winMain;

namespace ReadCommandLine {
// The program's arguments: element 0 the program, element 1 (when present) the file to open.
QStringList &args();
// Fills args() from the process's arguments. The system hands them over already split and unquoted, so
// a file name with spaces or quotes arrives whole.
void CommandLineLoad();
// Replaces the process's arguments that CommandLineLoad reads (for tests); an empty list restores them.
void setProcessArguments(const QStringList &arguments);
// Splits a command line given as one string at spaces outside double quotes; quotes stay in the tokens.
QStringList SplitPreservingQuotes(const QString &commandLine);
// Drops one leading and one trailing double quote, where present.
QString StripQuotes(const QString &token);
} // namespace ReadCommandLine

// Loads the file named on the command line into the editor (a relative path from the current folder). A file
// that cannot be opened or read (missing, a folder, not readable) shows "Error loading file: " and the
// reason, and the new document stays as it was.
void LoadFromCommandLine(winMain &w, const QString &path);
