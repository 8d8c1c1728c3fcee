#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>

class QQuickWidget;

// Repaints of a web view's frame that cover what changed in it, not the whole view. With Qt Quick's
// software scene graph the engine hands every frame over as a new picture of the whole view, so each frame
// (a caret blink, a step of a page's animation) would repaint the whole view and send it to the window
// system. Here the view's own repaint of a new frame is held back, the frame is compared with the one
// before, and only the rows and columns that differ are repainted.
//
// Attached to the widget the engine draws into (the view's focus proxy, a QQuickWidget); with another
// scene graph it does nothing.
class ChangedAreaRepaint : public QObject {
public:
    // Keeps watching view's drawing widget, whichever the engine makes (a new one after a page's process
    // ended, say).
    static void attachTo(QWidget *view);
    // Watches target, when it draws through the software scene graph (once).
    static void watchDrawingWidget(QQuickWidget *target);

    // What the frame before holds that next does not, as a region of next's pixels: rows and columns that
    // differ, bands of rows with the extent of their changes. Images of one size and format.
    static QRegion changedArea(const QImage &before, const QImage &next);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr const char *kName = "changedAreaRepaint";
    explicit ChangedAreaRepaint(QQuickWidget *target);
    void repaintChanges();
    QImage currentFrame();

    QPointer<QQuickWidget> m_target;
    QImage m_shown;            // the frame as the view last repainted it
    bool m_shownValid = false; // false once the view drew a frame this did not compare
    bool m_inFrame = false;    // the view's own turn that may render a frame is under way
    bool m_rendered = false;   // and it rendered one
};
