#include "app/change_tests.h"

#include "app/win_main.h"
#include "document/document_file.h"
#include "document/new_document.h"
#include "platform/source_editor.h"

#include <QDir>
#include <QFileInfo>

bool NeverSavedTextChanged(const QString &text)
{
    return !text.trimmed().isEmpty() && text != NewDocumentTemplate();
}

namespace {
bool hasChanges(winMain &w, bool quick)
{
    try {
        const QString text = w.sourceEditor().documentText();
        const DocumentState &doc = w.document();
        if (doc.currentFile.isEmpty())
            return NeverSavedTextChanged(text);
        if (doc.currentFileIsMarkdownSource)
            return true;
        const QString path = QDir::fromNativeSeparators(doc.currentFile);
        if (!QFileInfo::exists(path))
            return true;
        // The file is read as Load reads it, so a legacy page compares equal to the text it opened as.
        const QString fileText = DocumentFile::read(path).text;
        if (quick && qAbs(text.size() - fileText.size()) > 20)
            return true;
        return text != fileText;
    } catch (...) {
        return true;
    }
}
} // namespace

bool HasUnsavedChanges(winMain &w)
{
    return hasChanges(w, false);
}

bool HasUnsavedChangesQuick(winMain &w)
{
    return hasChanges(w, true);
}
