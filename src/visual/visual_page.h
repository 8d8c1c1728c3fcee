#pragma once

#include "visual/body_recording.h"
#include "visual/write_back/body_write_back.h"
#include "visual/write_back/write_back_starts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class WebView;
class winMain;

// The built-in welcome page of the visual view: an editable division with the id "editor" and the script
// that keeps its change flag (window.editorDirty, resetDirtyFlag()) and turns Tab into four non-breaking
// spaces. Lines joined by CR LF; no line ending after the last.
QString initialVisualPageText();

// Loads the initial editable page into the visual view, from text with no base folder.
void InitializeWYSIWYG(winMain &w);

// The page the visual view shows and all the program keeps of it: the record of its body (BodyRecording),
// the editor's text it was loaded from, where its write-back can start (WriteBackStarts) and what its
// write-backs wrote (WriteBackHistory). Every load of the visual view goes through its ways into the page
// below, and each starts the page's state afresh in one place, so nothing kept of one page reaches the
// write-back of the next; the record follows the view's loads by itself. It is the visual view's child,
// made once before the view's first load (setupViewSwitching).
class VisualPage : public QObject {
    Q_OBJECT
public:
    explicit VisualPage(WebView &view);
    // The visual page of the view; throws AppError when the view has none.
    static VisualPage &of(const WebView &view);

    // ---- the ways into the page ----
    // The initial editable page (initialVisualPageText), from text with no base folder.
    void loadInitialPage();
    // The editable page written at path (makeEditablePageText) for the editor's text of sourceVersion.
    // Both editable pages have the page contract (visualPageContractScript) and the view's editing
    // behaviour (visualEditingScript) put into the view before they load, for every page after them too.
    void loadEditablePage(const QString &path, quint64 sourceVersion);
    // A text as it stands, with no base folder: the editor's text of sourceVersion, or, with none, a page
    // made from elsewhere (a Markdown file's page).
    void loadText(const QString &text, std::optional<quint64> sourceVersion = std::nullopt);
    // Lets the page go, with all that was kept of it: an empty page takes its place.
    void leave();

    // ---- its edits ----
    BodyRecording &recording() { return *m_recording; }
    const BodyRecording &recording() const { return *m_recording; }
    // Once the recorded body is complete: starts working out where write-backs can start, when the
    // editor's text (of sourceVersion; sourceText answers it) is still the one the page was loaded from.
    void prepareWriteBack(quint64 sourceVersion, const std::function<QString()> &sourceText);
    // The starts worked out for the editor's text of sourceVersion and the recorded body as it is now.
    std::vector<AlignmentStart> writeBackStarts(quint64 sourceVersion) const;
    // The replacement that writes the changes the recording answered into the editor's text source (of
    // sourceVersion), from the page's starts and history; the history takes what it writes. The changes
    // go as it returns, and the starts' work lets go of its texts: nothing else then holds the recorded
    // body, which acceptBodyChanges() changes in place.
    BodySourceEdit writeBack(const QString &source, quint64 sourceVersion, BodyChanges &&changes);

private:
    // What every load starts with: the page comes from the editor's text of sourceVersion (none: from
    // elsewhere), with no starts and no history.
    void pageLoading(std::optional<quint64> sourceVersion);

    WebView &m_view;
    BodyRecording *m_recording; // the view's child too
    std::optional<quint64> m_loadedFrom;
    WriteBackStarts m_starts;
    WriteBackHistory m_history;
};

// The visual view runs none of a page's own scripts, its scripts of the program's included. This script,
// run in the program's script world of every page, gives a page that carries one of the program's page
// scripts (the head block's, or the initial page's) what that script would do: the change flag
// window.editorDirty, resetDirtyFlag() (and isDirty() on a document page), the input and paste listeners
// that set the flag, and Tab as four non-breaking spaces. A page without one gets none of it.
QString visualPageContractScript();
