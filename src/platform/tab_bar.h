#pragma once

#include <QStringList>
#include <QTabBar>

// The main window's tab bar. Its tabs are built from initialValue (one caption per line) when the bar
// opens, on its first show: then it raises opening, and then it applies its initial selection, which
// raises selectionChanged once (from no tab to the initial tab). From then on, setting SelectedIndex to
// another tab, or the user picking one, raises selectionChanged at once, before the setter returns;
// setting the tab already selected raises nothing. The bar never takes the keyboard focus, its tabs
// cannot be dragged into another order and the mouse wheel does not scroll them; when the tabs do not
// fit, arrow buttons appear at its ends.
class TabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TabBar(QWidget *parent = nullptr);

    // The tabs' captions, one per line (CR LF, CR or LF between them); read when the bar opens.
    QString initialValue() const { return m_initialValue; }
    void setInitialValue(const QString &captions) { m_initialValue = captions; }

    // The selected tab. Before the bar opens: the tab that opening will select.
    int SelectedIndex() const { return m_opened ? currentIndex() : m_initialIndex; }
    void setSelectedIndex(int index);

    // Opens the bar now if it has not opened yet (its first show does this).
    void open();

Q_SIGNALS:
    // Raised after the tabs are built and before the initial selection is applied.
    void opening();
    void selectionChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QString m_initialValue;
    int m_initialIndex = 0;
    bool m_opened = false;
    bool m_building = false;
};
