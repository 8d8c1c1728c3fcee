#include "lifecycle/saving.h"

#include "app/change_tests.h"
#include "app/win_main.h"
#include "document/document_file.h"
#include "document/file_types.h"
#include "lifecycle/charset_saving.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"
#include "visual/window_title.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSaveError = QStringLiteral("Error saving file: ");
const QString kChangedByAnother = QStringLiteral(
    "The file was changed by another program since it was opened or saved.\n\nOverwrite writes your text over "
    "the other program's file: its changes are lost. Save As saves your text in another file and keeps the "
    "other program's file as it is. Cancel saves nothing.");

enum class OutsideChange { Overwrite, SaveAs, Cancel };

// Before the bound file is written over: when another program has changed it since the document was read
// from it or last saved to it, the user decides; Cancel is the default. A file that is gone is simply
// written again.
OutsideChange askAboutOutsideChange(const winMain &w)
{
    if (documentFileOnDisk(w) != FileOnDisk::ChangedByAnother)
        return OutsideChange::Overwrite;
    switch (Prompts::instance().choice(
        kChangedByAnother, {QStringLiteral("&Overwrite"), QStringLiteral("Save &As"), QStringLiteral("Cancel")})) {
    case 0: return OutsideChange::Overwrite;
    case 1: return OutsideChange::SaveAs;
    default: return OutsideChange::Cancel;
    }
}

// Asks for the file to save to and binds the document to it. False when the user cancelled.
bool chooseFile(winMain &w)
{
    const DocumentState &doc = w.document();
    QString suggested = QStringLiteral("document.html");
    if (doc.currentFileIsMarkdownSource) {
        // Beside the Markdown file, under its name with the HTML extension.
        const QFileInfo md(doc.path());
        suggested = QDir(md.absolutePath()).filePath(md.completeBaseName() + QStringLiteral(".html"));
    }
    const QString filter = FileTypeGroup1::filter({FileTypeGroup1::HTML(), FileTypeGroup1::Any()});
    const QString chosen = Prompts::instance().saveFileName(QStringLiteral("Save HTML File"), filter, suggested);
    if (chosen.isEmpty())
        return false;
    leaveDocumentFolder(w, chosen);
    // The same file again keeps what is known of it; another file is another document.
    if (doc.currentFileIsMarkdownSource || doc.currentFile.isEmpty()
        || QFileInfo(chosen).absoluteFilePath() != QFileInfo(doc.path()).absoluteFilePath())
        w.openDocument().boundTo(chosen);
    setShortWindowTitle(w);
    return true;
}
} // namespace

bool SaveDocument(winMain &w, bool saveAs)
{
    const DocumentState &doc = w.document();
    const QString folderBefore = doc.currentFile.isEmpty() ? QString() : doc.folder();
    if (saveAs || doc.currentFile.isEmpty() || doc.currentFileIsMarkdownSource) {
        if (!chooseFile(w))
            return false;
    } else {
        // A file chosen in the dialog was confirmed there; the bound file is checked first.
        switch (askAboutOutsideChange(w)) {
        case OutsideChange::Overwrite: break;
        case OutsideChange::Cancel: return false;
        case OutsideChange::SaveAs:
            if (!chooseFile(w))
                return false;
            break;
        }
    }

    OpenDocument &owner = w.openDocument();
    SourceEditor &editor = w.sourceEditor();
    // The bytes of what the user did not touch stay as they were read (a question may come first: its
    // Cancel saves nothing).
    const std::optional<DocumentFile::SavePlan> plan =
        planDocumentSave(editor.documentText(), editor.escapePlaces(), owner.reading());
    if (!plan)
        return false;
    try {
        DocumentFile::writeBytes(doc.path(), plan->bytes);
    } catch (...) {
        Prompts::instance().message(kSaveError + currentExceptionMessage());
        return false;
    }
    finishDocumentSave(w, *plan);
    owner.written(plan->bytes, plan->written, editor.bytesFrom(0));

    // The file is written: a view that cannot be refreshed is reported as such, not as a failed save.
    guarded("Refreshing the view after saving", [&] { refreshAfterSave(w, folderBefore); });
    return true;
}

bool SaveDocumentWithSync(winMain &w, bool saveAs)
{
    // Saving without the page's edits would write an older text: a failed copy keeps the document unsaved.
    if (!commitVisualEdits(w))
        return false;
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
