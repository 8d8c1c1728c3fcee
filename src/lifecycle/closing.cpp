#include "lifecycle/closing.h"

#include "app/change_tests.h"
#include "app/child_processes.h"
#include "app/win_main.h"
#include "lifecycle/saving.h"
#include "platform/page_server.h"
#include "platform/prompts.h"
#include "visual/sync.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"

#include <QDir>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> wayOutInstalled{false};

// The close check let the window go: in the program, the way out begins.
bool letGo(winMain &w)
{
    CleanupTempFiles(w);
    if (wayOutInstalled)
        WayOut::begin(0);
    return true;
}

const QString kLostExplanation = QStringLiteral("Your changes will be lost if you don't save them.");
const QString kChangedByAnother = QStringLiteral(
    "The file was changed by another program since it was opened or saved, and you have changes of your "
    "own.\n\nSave As saves your changes in another file and keeps the other program's file as it is. Discard "
    "throws away your changes and keeps the other program's file. Cancel keeps your changes here, unsaved.");

// Asks whether to save the document's changes first. True when the caller may go on: "Don't Save", or
// "Save" and the save completed; false for Cancel or a save that did not complete.
bool saveChangesFirst(winMain &w, const QString &question)
{
    switch (Prompts::instance().savePrompt(question, kLostExplanation)) {
    case Prompts::SaveAnswer::Save: return SaveDocumentWithSync(w, false);
    case Prompts::SaveAnswer::Cancel: return false;
    case Prompts::SaveAnswer::DontSave: return true;
    }
    return false;
}

// The document has changes and another program changed its file too: a Save would write over the other
// program's text, so it is not offered. Save As (the file dialog comes first), Discard, or Cancel, the
// default.
bool saveAsOrDiscardFirst(winMain &w)
{
    switch (Prompts::instance().choice(
        kChangedByAnother, {QStringLiteral("Save &As"), QStringLiteral("&Discard"), QStringLiteral("Cancel")})) {
    case 0: return SaveDocumentWithSync(w, true);
    case 1: return true;
    default: return false;
    }
}

// Before the document goes (closed or replaced): true when it may. With no changes of the user's nothing is
// asked, whatever another program did to the file.
bool mayLetDocumentGo(winMain &w, const QString &question)
{
    if (!documentHasChanges(w))
        return true;
    if (documentFileOnDisk(w) == FileOnDisk::ChangedByAnother)
        return saveAsOrDiscardFirst(w);
    return saveChangesFirst(w, question);
}

} // namespace

bool documentHasChanges(winMain &w)
{
    if (shownView(w) == View::Visual) {
        // The page's edits, and also edits made in the source before the visual tab was entered.
        return HasWYSIWYGChanges(w) || HasUnsavedChanges(w);
    }
    return HasUnsavedChanges(w);
}

bool closeDocumentCheck(winMain &w)
{
    if (!mayLetDocumentGo(w, QStringLiteral("You have unsaved changes. Do you want to save before closing?")))
        return false;
    return letGo(w);
}

bool ShowSaveDialog(winMain &w)
{
    if (!saveChangesFirst(w, QStringLiteral("You have unsaved changes. Do you want to save before closing?")))
        return false;
    return letGo(w);
}

bool mayReplaceDocument(winMain &w)
{
    return mayLetDocumentGo(w, QStringLiteral("You have unsaved changes. Do you want to save them first?"));
}

void WayOut::install()
{
    wayOutInstalled = true;
}

void WayOut::begin(int code)
{
    static std::atomic<bool> begun{false};
    if (begun.exchange(true))
        return;
    // What the cut needs is made now: from the bound on, no Qt and no lock of the program's own, whatever the
    // other threads hold.
    const std::string tempFolder = QFile::encodeName(QDir::tempPath()).toStdString();
    const std::string said = "The program had not ended " + std::to_string(kBoundMs)
        + " ms after its end began: it ends now, with the threads that held it up\n";
    std::thread([code, tempFolder, said] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kBoundMs));
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said.data(), said.size());
        endChildProcesses(100);
        PageServer::removeOwnPrivateFolders(tempFolder);
        ::_exit(code);
    }).detach();
}
