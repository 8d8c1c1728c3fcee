#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// Which edges of a control keep their distance to the same edge of its container when the container is
// resized. Locked left and right, the control widens with the container; locked right only, it moves
// with the right edge; locked left (or neither), it keeps its left position. The same holds vertically.
struct EdgeLocks {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
    bool operator==(const EdgeLocks &) const = default;
};

// Places the children of one container by their design geometry and edge locks. The geometry is given
// for the container's design size; as the container is resized, each child follows its locked edges.
class Anchoring : public QObject {
    Q_OBJECT
public:
    // The anchoring of container, created with designSize on first use (a later designSize is ignored).
    static Anchoring *of(QWidget *container, const QSize &designSize);
    // The anchoring of child's container, or nullptr when child is not anchored.
    static Anchoring *forChild(const QWidget *child);

    QSize designSize() const { return m_designSize; }

    // Puts child (a child of the container) at rect, in the container's coordinates at its design size.
    void place(QWidget *child, const QRect &rect, EdgeLocks locks);
    // Sets child's height. A control locked at the bottom takes the distance to the container's bottom
    // that the new height gives at the design size, and keeps that distance from then on.
    void setHeight(QWidget *child, int height);

    QRect designGeometry(const QWidget *child) const;

    // Where rect, laid out for the design size with locks, lies in a container of size containerSize.
    static QRect follow(const QRect &rect, EdgeLocks locks, const QSize &designSize, const QSize &containerSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Anchoring(QWidget *container, const QSize &designSize);
    void apply(QWidget *child);

    struct Entry {
        QPointer<QWidget> widget;
        QRect design;
        EdgeLocks locks;
    };
    QWidget *m_container;
    QSize m_designSize;
    QSize m_size; // the container's size as last laid out (the design size until its first resize)
    QHash<const QWidget *, Entry> m_entries;
};
