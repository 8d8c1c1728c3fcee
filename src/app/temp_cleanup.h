#pragma once

#include <QString>

class winMain;

// Whether a file name is that of a temporary page: "temp_preview_" or "temp_wysiwyg_" at the start and
// ".html" at the end, letter case ignored.
bool IsTempPageName(const QString &name);

// Removes the temporary pages in the open document's folder: every regular file there whose name is a
// temporary page's, whichever document wrote it. Links are neither followed nor removed, subfolders are not
// entered. Nothing happens for a never-saved document or one whose file is gone. A page that cannot be
// removed is written to the debug log and the others are still removed.
void CleanupTempFiles(winMain &w);
// The same sweep for one folder.
void CleanupTempPagesIn(const QString &folder);

// Called before the document is bound to newFile (empty: to no file, as by New). When that moves it out of
// its folder, the temporary pages left there are removed, since nothing would sweep that folder later.
void LeaveDocumentFolder(winMain &w, const QString &newFile);
