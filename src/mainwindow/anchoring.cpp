/*
 * Keeps child widgets in step with their container's size, according to the edges each is locked
 * to. place() records a design rectangle, and a resize event on the container recomputes every
 * recorded child from it. Because the sum starts from the design values, not the current geometry,
 * repeated resizes add up no error.
 */
#include "mainwindow/anchoring.h"

#include <QEvent>
#include <QWidget>

namespace {
const char *const kObjectName = "anchoring";
}

// Until the first resize event the container counts as having its design size, so children placed
// before then get their design rectangles unchanged.
Anchoring::Anchoring(QWidget *container, const QSize &designSize)
    : QObject(container), m_container(container), m_designSize(designSize), m_size(designSize)
{
    setObjectName(QLatin1String(kObjectName));
    container->installEventFilter(this);
}

Anchoring *Anchoring::of(QWidget *container, const QSize &designSize)
{
    if (Anchoring *existing = container->findChild<Anchoring *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
        return existing;
    // The container owns the new object as its parent; later calls find it by name and ignore
    // their designSize.
    return new Anchoring(container, designSize);
}

Anchoring *Anchoring::forChild(const QWidget *child)
{
    QWidget *container = child ? child->parentWidget() : nullptr;
    if (!container)
        return nullptr;
    auto *anchoring = container->findChild<Anchoring *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
    return anchoring && anchoring->m_entries.contains(child) ? anchoring : nullptr;
}

void Anchoring::place(QWidget *child, const QRect &rect, EdgeLocks locks)
{
    Q_ASSERT(child->parentWidget() == m_container);
    m_entries.insert(child, Entry{child, rect, locks});
    apply(child);
}

void Anchoring::setHeight(QWidget *child, int height)
{
    auto it = m_entries.find(child);
    if (it == m_entries.end())
        return;
    // This is the height at design size: a child locked at top and bottom still gets the
    // container's growth added.
    it->design.setHeight(height);
    apply(child);
}

QRect Anchoring::designGeometry(const QWidget *child) const
{
    return m_entries.value(child).design;
}

QRect Anchoring::follow(const QRect &rect, EdgeLocks locks, const QSize &designSize, const QSize &containerSize)
{
    // With a design width of 400 and a container of 500, dw is 100: a child at left 10, 80 wide,
    // becomes 180 wide when locked on both sides, or moves to 110 when locked only on the right.
    const int dw = containerSize.width() - designSize.width();
    const int dh = containerSize.height() - designSize.height();
    QRect r = rect;
    if (locks.right) {
        if (locks.left)
            r.setWidth(rect.width() + dw);
        else
            r.moveLeft(rect.left() + dw);
    }
    if (locks.bottom) {
        if (locks.top)
            r.setHeight(rect.height() + dh);
        else
            r.moveTop(rect.top() + dh);
    }
    return r;
}

void Anchoring::apply(QWidget *child)
{
    const Entry entry = m_entries.value(child);
    if (entry.widget)
        entry.widget->setGeometry(follow(entry.design, entry.locks, m_designSize, m_size));
}

bool Anchoring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize) {
        m_size = m_container->size();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!it->widget) {
                // erase() returns the next entry, so this branch must skip the increment below.
                it = m_entries.erase(it);
                continue;
            }
            apply(it->widget);
            ++it;
        }
    }
    return QObject::eventFilter(watched, event);
}
