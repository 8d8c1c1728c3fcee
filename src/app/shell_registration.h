#pragma once

#include <QString>

class winMain;

// Registers the program as a file-manager verb ("Zovezur HTML Editor") for every file, with the running
// program's own path as the command. An access failure shows the administrator-rights message.
void RegisterZovezurHTMLEditor();
// The command written for the verb: the program's path in quotes, a space, "%1" in quotes.
QString shellVerbCommand(const QString &programPath);
// Binds the File menu's registration item.
void setupShellRegistration(winMain &w);
