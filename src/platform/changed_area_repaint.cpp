#include "platform/changed_area_repaint.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cstring>

namespace {

// A paint device that only notes the picture a widget draws: the QQuickWidget of the software scene graph
// paints by drawing its frame, an image it keeps, and the copy handed over shares that image's pixels.
class FrameCatch : public QPaintDevice {
public:
    explicit FrameCatch(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QImage frame() const { return m_engine.frame; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawImage(const QRectF &, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
        {
            if (frame.isNull())
                frame = image;
        }
        Type type() const override { return User; }
        QImage frame;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// The widgets the engine draws into, as they come.
class DrawingWidgetWatch : public QObject {
public:
    static constexpr const char *kName = "drawingWidgetWatch";
    explicit DrawingWidgetWatch(QWidget *view) : QObject(view)
    {
        setObjectName(QLatin1String(kName));
        view->installEventFilter(this);
        for (QQuickWidget *child : view->findChildren<QQuickWidget *>(Qt::FindDirectChildrenOnly))
            attach(child);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Added as it is made, before it is a QQuickWidget: looked at once the event is over.
        if (event->type() == QEvent::ChildAdded) {
            const QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
            QMetaObject::invokeMethod(
                this, [child] { attach(qobject_cast<QQuickWidget *>(child.data())); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void attach(QQuickWidget *target) { ChangedAreaRepaint::watchDrawingWidget(target); }
};

} // namespace

void ChangedAreaRepaint::attachTo(QWidget *view)
{
    if (!view->findChild<QObject *>(QLatin1String(DrawingWidgetWatch::kName), Qt::FindDirectChildrenOnly))
        new DrawingWidgetWatch(view);
}

void ChangedAreaRepaint::watchDrawingWidget(QQuickWidget *target)
{
    if (!target || target->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        return;
    QQuickWindow *window = target->quickWindow();
    const QSGRendererInterface *renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software)
        return;
    new ChangedAreaRepaint(target);
}

ChangedAreaRepaint::ChangedAreaRepaint(QQuickWidget *target) : QObject(target), m_target(target)
{
    setObjectName(QLatin1String(kName));
    target->installEventFilter(this);
    // Emitted as the frame has been drawn into the widget's picture, just before the widget asks to repaint
    // all of what the frame covers: that repaint is held back (updates off for a moment) when the turn is one
    // this wraps, and the changes are repainted instead once it is over.
    connect(
        target->quickWindow(), &QQuickWindow::afterRendering, this,
        [this] {
            if (!m_inFrame) {
                m_shownValid = false;
                return;
            }
            if (!m_rendered && !m_target->testAttribute(Qt::WA_UpdatesDisabled)) {
                m_rendered = true;
                m_target->setAttribute(Qt::WA_UpdatesDisabled, true);
            }
        },
        Qt::DirectConnection);
}

bool ChangedAreaRepaint::eventFilter(QObject *watched, QEvent *event)
{
    // The widget renders a frame from its timer, a moment after the engine asked for one.
    if (watched != m_target || event->type() != QEvent::Timer || m_inFrame)
        return false;
    m_inFrame = true;
    m_rendered = false;
    static_cast<QObject *>(m_target.data())->event(event);
    m_inFrame = false;
    if (m_rendered && m_target) {
        // Set here, and only by this: the widget's updates were on before.
        m_target->setAttribute(Qt::WA_UpdatesDisabled, false);
        repaintChanges();
    }
    return true;
}

QImage ChangedAreaRepaint::currentFrame()
{
    FrameCatch target(m_target->size());
    // A corner is enough for the widget to hand over its picture; it draws nothing here.
    m_target->render(&target, QPoint(), QRegion(0, 0, 1, 1), QWidget::RenderFlags());
    return target.frame();
}

void ChangedAreaRepaint::repaintChanges()
{
    QImage frame = currentFrame();
    if (frame.isNull() || frame.depth() != 32) {
        m_shownValid = false;
        m_target->update();
        return;
    }
    QRegion changed;
    if (!m_shownValid || m_shown.size() != frame.size() || m_shown.format() != frame.format()) {
        changed = QRegion(frame.rect());
        m_shown = frame.copy();
        m_shownValid = true;
    } else {
        changed = changedArea(m_shown, frame);
        for (const QRect &r : changed) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(m_shown.scanLine(y) + r.left() * 4, frame.constScanLine(y) + r.left() * 4,
                            size_t(r.width()) * 4);
        }
    }
    const qreal ratio = frame.devicePixelRatio();
    // Let go of the widget's picture before it draws the next frame into it (else it would copy it).
    frame = QImage();
    if (changed.isEmpty())
        return;
    if (ratio == 1) {
        m_target->update(changed);
        return;
    }
    QRegion scaled;
    for (const QRect &r : changed)
        scaled += QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio).toAlignedRect();
    m_target->update(scaled);
}

QRegion ChangedAreaRepaint::changedArea(const QImage &before, const QImage &next)
{
    // Rows are compared whole; a changed row's extent is read from both ends, a block of pixels at a time.
    // Each run of changed rows is one rectangle, as wide as its rows' changes.
    constexpr int kBlock = 16;
    const int width = next.width();
    const size_t rowBytes = size_t(width) * 4;
    const auto differ = [](const quint32 *a, const quint32 *b, int from, int count) {
        return std::memcmp(a + from, b + from, size_t(count) * 4) != 0;
    };
    QRegion region;
    int runTop = -1, left = width, right = -1;
    for (int y = 0; y <= next.height(); ++y) {
        const auto *a = y < next.height() ? reinterpret_cast<const quint32 *>(before.constScanLine(y)) : nullptr;
        const auto *b = y < next.height() ? reinterpret_cast<const quint32 *>(next.constScanLine(y)) : nullptr;
        if (!a || std::memcmp(a, b, rowBytes) == 0) {
            if (runTop >= 0)
                region += QRect(left, runTop, right - left + 1, y - runTop);
            runTop = -1;
            left = width;
            right = -1;
            continue;
        }
        if (runTop < 0)
            runTop = y;
        // Where the row's changes begin, searched only left of the run's extent so far; and where they end.
        int first = 0;
        while (first + kBlock <= std::min(left, width) && !differ(a, b, first, kBlock))
            first += kBlock;
        while (first < width && a[first] == b[first])
            ++first;
        int last = width;
        while (last - kBlock > std::max(right, first) && !differ(a, b, last - kBlock, kBlock))
            last -= kBlock;
        --last;
        while (last > first && a[last] == b[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return region;
}
