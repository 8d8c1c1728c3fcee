/*
 * Holds captions and a starting index until the first show, then builds the tabs in one pass, with
 * m_building keeping currentChanged from being passed on while they are added. After that, index
 * changes go straight to QTabBar.
 */
#include "platform/tab_bar.h"

#include <QWheelEvent>

TabBar::TabBar(QWidget *parent) : QTabBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setExpanding(false);
    setDrawBase(true);
    setMovable(false);
    setUsesScrollButtons(true);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_building)
            Q_EMIT selectionChanged(index);
    });
}

void TabBar::setSelectedIndex(int index)
{
    if (m_opened)
        setCurrentIndex(index);
    else
        m_initialIndex = index;
}

void TabBar::open()
{
    if (m_opened)
        return;
    m_opened = true;

    // Adding the first tab selects it; that is not yet the bar's selection, so it raises nothing.
    m_building = true;
    QString captions = m_initialValue;
    captions.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty string would still give one blank tab. "A\r\nB\n" gives three tabs, the
    // last without a caption.
    if (!captions.isEmpty()) {
        for (const QString &line : captions.split(QLatin1Char('\n')))
            addTab(line.trimmed());
    }
    m_building = false;

    Q_EMIT opening();

    if (count() == 0)
        return;
    // With three tabs and an initial index of 5, the current tab stays and is announced by hand.
    if (m_initialIndex >= 0 && m_initialIndex < count() && m_initialIndex != currentIndex())
        setCurrentIndex(m_initialIndex); // raises selectionChanged
    else
        Q_EMIT selectionChanged(currentIndex());
}

void TabBar::showEvent(QShowEvent *event)
{
    open();
    QTabBar::showEvent(event);
}

void TabBar::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
