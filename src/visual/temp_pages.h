#pragma once

#include <QString>

#include <functional>
#include <optional>

class winMain;

// The temporary pages the two web views show: written beside the document so that its relative links
// resolve, named prefix + microsecond clock + ".html". This file is the one place that knows their names.

class TempPage {
public:
    enum class Kind { Visual, Preview };

    explicit TempPage(Kind kind) : m_kind(kind) {}

    // "temp_wysiwyg_" or "temp_preview_".
    static QString prefix(Kind kind);
    // A new page name of that kind: prefix + microsecond clock + ".html".
    static QString newName(Kind kind);

    // The native path of the page last written; empty when there is none.
    const QString &path() const { return m_path; }

    // Replaces the page beside the document (a file path): removes the one written before (a link is
    // removed, not followed), then writes text (UTF-8, with a byte order mark) as a new page in the
    // document's folder and answers its native path. The page is a new file (nothing already at its name is
    // followed or overwritten) with the document's own read and write bits, so that the copy of a private
    // document is as private. The page written before is kept when it has since become the document
    // (saved under its name). Throws AppError when the old page cannot be removed (it stays recorded for
    // the next try) or the new one cannot be written (the old one is gone then and nothing is recorded).
    QString replaceBeside(const QString &document, const QString &text);
    // The same with the page's text made and written on a thread of its own while the window waits
    // (Wait::runBeside, showing progressText): pageText runs there, on what it captured. Answers the new
    // page's path; nullopt when the user cancelled the wait or the program is quitting, and then no new page
    // is left behind (the one written before is gone). Throws as replaceBeside does, and what pageText
    // throws.
    std::optional<QString> replaceBesideWaiting(const QString &document, std::function<QString()> pageText,
                                                const QString &progressText);
    // Removes the page last written, by its recorded name (a link is removed, not followed), unless it has
    // since become the document (a file path; empty for none), and forgets it. A page that cannot be
    // removed is written to the debug log and stays recorded for the next try.
    void remove(const QString &document);

private:
    // Removes the page written before (see replaceBeside) and answers the path of the next one.
    QString newPathBeside(const QString &documentFile);

    Kind m_kind;
    QString m_path;
};

// Whether a file name is that of a temporary page, exactly as the pages are named: "temp_preview_" or
// "temp_wysiwyg_", one or more digits 0-9, ".html".
bool isTempPageName(const QString &name);

// Removes the temporary pages this window wrote, the preview's and then the visual view's, by the names
// recorded when they were written (TempPage::remove): nothing else in their folder is touched, whatever
// its name, and the open document is kept even when it is one of them.
void CleanupTempFiles(winMain &w);

// Called before the document is bound to newFile (empty: to no file, as by New). When that moves it out of
// its folder, the temporary pages written there are removed: the views write their next pages beside the
// document's new file.
void leaveDocumentFolder(winMain &w, const QString &newFile);
