#include "app/saving.h"

#include "app/document_file.h"
#include "app/document_state.h"
#include "app/file_types.h"
#include "app/temp_cleanup.h"
#include "app/win_main.h"
#include "app/window_title.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "visual/preview.h"
#include "visual/sync.h"
#include "visual/wysiwyg_load.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSaveError = QStringLiteral("Error saving file: ");

// Asks for the file to save to and binds the document to it. False when the user cancelled.
bool chooseFile(winMain &w)
{
    QString suggested = QStringLiteral("document.html");
    if (w.currentFileIsMarkdownSource) {
        // Beside the Markdown file, under its name with the HTML extension.
        const QFileInfo md(QDir::fromNativeSeparators(w.currentFile));
        suggested = QDir(md.absolutePath()).filePath(md.completeBaseName() + QStringLiteral(".html"));
    }
    const QString filter = FileTypeGroup1::filter({FileTypeGroup1::HTML(), FileTypeGroup1::Any()});
    const QString chosen = Prompts::instance().saveFileName(QStringLiteral("Save HTML File"), filter, suggested);
    if (chosen.isEmpty())
        return false;
    LeaveDocumentFolder(w, chosen);
    setDocumentFile(w, chosen, w.currentFileEncoding);
    w.setWindowTitle(QStringLiteral("Zovezur HTML Editor - ") + w.currentFileName);
    return true;
}
} // namespace

bool SaveDocument(winMain &w, bool saveAs)
{
    if (saveAs || w.currentFile.isEmpty() || w.currentFileIsMarkdownSource) {
        if (!chooseFile(w))
            return false;
    }

    const QString text = w.ScintillaControlMBS1()->documentText();
    DocumentFile::WriteResult written;
    try {
        written = DocumentFile::write(QDir::fromNativeSeparators(w.currentFile), text, w.currentFileEncoding);
    } catch (...) {
        Prompts::instance().message(kSaveError + currentExceptionMessage());
        return false;
    }
    w.currentFileEncoding = written.written;
    if (written.encodingChanged)
        Prompts::instance().message(QStringLiteral(
            "The document now holds characters that its Windows-1252 encoding cannot store, so it was saved "
            "as UTF-8."));

    // The file is written: a view that cannot be refreshed is reported as such, not as a failed save.
    guarded("Refreshing the view after saving", [&] {
        switch (w.tabPane()->SelectedIndex()) {
        case 2: UpdatePreview(w); break;
        case 1: LoadHTMLIntoWYSIWYG(w); break;
        default: break;
        }
    });
    return true;
}

bool SaveDocumentWithSync(winMain &w, bool saveAs)
{
    if (w.tabPane()->SelectedIndex() == 1) {
        const SyncResult sync = SyncFromWYSIWYGToHTML(w);
        if (!sync.ok) {
            // Saving now would write text without the page's edits: report the failed copy and keep the
            // document unsaved.
            reportSyncFailure(sync);
            return false;
        }
    }
    return SaveDocument(w, saveAs);
}

bool FileSave_Action(winMain &w)
{
    SaveDocumentWithSync(w, false);
    UpdateWindowTitle(w);
    return true;
}

bool FileSaveAs_Action(winMain &w)
{
    SaveDocumentWithSync(w, true);
    UpdateWindowTitle(w);
    return true;
}
