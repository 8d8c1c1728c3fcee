#include "app/change_tests.h"

#include "app/document_file.h"
#include "app/new_document.h"
#include "app/win_main.h"
#include "platform/source_editor.h"

#include <QFileInfo>

namespace {
bool differsFromSaved(winMain &w)
{
    const QString text = w.ScintillaControlMBS1()->documentText();
    if (w.currentFile.isEmpty())
        return !text.trimmed().isEmpty() && text != NewDocumentTemplate();
    try {
        if (!QFileInfo(w.currentFile).isFile())
            return true;
        return DocumentFile::read(w.currentFile).text != text;
    } catch (...) {
        return true;
    }
}
} // namespace

bool HasUnsavedChangesQuick(winMain &w)
{
    return differsFromSaved(w);
}

bool HasUnsavedChanges(winMain &w)
{
    return differsFromSaved(w);
}
