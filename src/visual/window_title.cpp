/*
 * Builds the main window's title from the document's state. The full form extends the short one,
 * so both spell the program and file name alike. UpdateWindowTitle gathers the shown view, the
 * file and the unsaved state and passes them on.
 */
#include "visual/window_title.h"

#include "app/change_tests.h"
#include "app/win_main.h"
#include "visual/view_switching.h"

QString composeWindowTitle(const QString &currentFileName)
{
    const QString program = QStringLiteral("Zovezur HTML Editor");
    return currentFileName.isEmpty() ? program : program + QStringLiteral(" - ") + currentFileName;
}

QString composeWindowTitle(const QString &currentFile, const QString &currentFileName, int tabIndex, bool changed)
{
    QString mode;
    switch (tabIndex) {
    case 0: mode = QStringLiteral("Edit"); break;
    case 1: mode = QStringLiteral("WYSIWYG"); break;
    case 2: mode = QStringLiteral("Preview"); break;
    // Any other index leaves mode empty, and the title then shows "[]".
    default: break;
    }
    // A document without a path is marked even when unchanged: with tab 0 its title ends in
    // "[Edit]  *".
    const QString marker = (changed || currentFile.isEmpty()) ? QStringLiteral("  *") : QString();
    const QString name = currentFile.isEmpty() ? QString() : currentFileName;
    return composeWindowTitle(name) + QStringLiteral("   [") + mode + QStringLiteral("]") + marker;
}

void UpdateWindowTitle(winMain &w)
{
    const int tab = static_cast<int>(shownView(w));
    const DocumentState &doc = w.document();
    // A page converted from Markdown is saved nowhere yet, as a never-saved document.
    const bool changed = HasUnsavedChangesQuick(w) || doc.currentFileIsMarkdownSource;
    w.setWindowTitle(composeWindowTitle(doc.currentFile, doc.currentFileName, tab, changed));
}

void setShortWindowTitle(winMain &w)
{
    w.setWindowTitle(composeWindowTitle(w.document().currentFileName));
}
