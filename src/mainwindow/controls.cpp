#include "mainwindow/controls.h"

#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

void createControls(winMain &w)
{
    auto *central = new QWidget(&w);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *tabs = new TabBar(central);
    tabs->setObjectName(QStringLiteral("tabPane"));
    tabs->addTab(QStringLiteral("Edit"));
    tabs->addTab(QStringLiteral("WYSIWYG"));
    tabs->addTab(QStringLiteral("Preview"));
    layout->addWidget(tabs);
    w.addControl(tabs);

    auto *pages = new QStackedWidget(central);
    pages->setObjectName(QStringLiteral("PagePanel1"));
    layout->addWidget(pages, 1);
    w.addControl(pages);

    auto *editor = new SourceEditor();
    editor->setObjectName(QStringLiteral("ScintillaControlMBS1"));
    auto *visual = new WebView();
    visual->setObjectName(QStringLiteral("HTMLViewerWYSIWYG"));
    visual->setLargeTextFilePrefix(QStringLiteral("temp_wysiwyg_"));
    auto *preview = new WebView();
    preview->setObjectName(QStringLiteral("HTMLViewer1"));
    pages->addWidget(editor);
    pages->addWidget(visual);
    pages->addWidget(preview);
    w.addControl(editor);
    w.addControl(visual);
    w.addControl(preview);

    QObject::connect(tabs, &TabBar::selectionChanged, &w,
                     [&w](int) { w.invokeHandler(QStringLiteral("tabPane_SelectionChanged")); });
    w.setCentralWidget(central);
}

void applyOpeningViewHeights(winMain &)
{
}
