#include "visual/view_switching.h"

#include "app/win_main.h"
#include "app/window_title.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "visual/preview.h"

#include <QStackedWidget>

void setupViewSwitching(winMain &w)
{
    w.setHandler(QStringLiteral("tabPane_SelectionChanged"), [&w] {
        const int index = w.tabPane()->SelectedIndex();
        w.PagePanel1()->setCurrentIndex(index);
        if (index == 2)
            UpdatePreview(w);
        if (index == 0)
            w.ScintillaControlMBS1()->setFocus();
        UpdateWindowTitle(w);
        w.lastTabIndex = index;
    });
}
