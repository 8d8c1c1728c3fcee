#pragma once

#include <QTabBar>

// The main window's tab bar. Setting SelectedIndex to another tab raises selectionChanged at once, before
// the setter returns; setting the tab already selected raises nothing.
class TabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TabBar(QWidget *parent = nullptr);

    int SelectedIndex() const { return currentIndex(); }
    void setSelectedIndex(int index) { setCurrentIndex(index); }

Q_SIGNALS:
    void selectionChanged(int index);
};
