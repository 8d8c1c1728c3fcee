#pragma once

#include "app/win_main.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/test_support.h"

#include <QSignalBlocker>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

// A test with a fresh main window, opened as at start-up (its opening sequence run), with scripted prompts
// and a temporary folder for documents. Use openWindow(args) to start it on a command line.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        closeWindow();
        ReadCommandLine::setProcessArguments({});
    }

    // Creates and shows the main window; arguments are the process's command line (program first).
    winMain &openWindow(const QStringList &arguments = {QStringLiteral("zovezur-html-editor")})
    {
        closeWindow();
        ReadCommandLine::setProcessArguments(arguments);
        winMain *w = winMain::instance();
        w->show();
        return *w;
    }

    // Opens the window on a saved document holding text, so every tab can be entered.
    winMain &openSavedWindow(const QString &text, const QString &name = QStringLiteral("page.html"))
    {
        return openWindow({QStringLiteral("zovezur-html-editor"), writeDoc(name, text.toUtf8())});
    }

    void closeWindow()
    {
        if (winMain *w = winMain::existingInstance())
            delete w;
    }

    // Puts text into the window's source editor as a loaded document.
    static SourceEditor *load(winMain &w, const QString &text)
    {
        SourceEditor *editor = w.ScintillaControlMBS1();
        editor->loadDocumentText(text);
        return editor;
    }
    // Shows another tab without running the tab switch (no view is loaded).
    static void showTab(winMain &w, int index)
    {
        const QSignalBlocker block(w.tabPane());
        w.tabPane()->setSelectedIndex(index);
    }
    // The window's focus widget is the control or lies in it.
    static bool focusIn(winMain &w, QWidget *control)
    {
        QWidget *f = w.focusWidget();
        return f && (f == control || control->isAncestorOf(f) || f == control->focusProxy());
    }

    QString docPath(const QString &name) const { return dir.filePath(name); }
    QString writeDoc(const QString &name, const QByteArray &bytes) const;

    QTemporaryDir dir;
    ScopedPrompts prompts;
};

} // namespace testsupport
