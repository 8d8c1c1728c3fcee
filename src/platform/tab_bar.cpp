#include "platform/tab_bar.h"

TabBar::TabBar(QWidget *parent) : QTabBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setExpanding(false);
    setDrawBase(true);
    connect(this, &QTabBar::currentChanged, this, [this](int index) { Q_EMIT selectionChanged(index); });
}
