// A web view's frames repaint what changed in them, and the window then shows every frame whole. The
// program's views draw through Qt Quick's software scene graph; so do these.
#include "platform/changed_area_repaint.h"
#include "platform/web_view.h"
#include "support/test_support.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::ScopedPrompts;

// Notes the regions a widget paints.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintRegions() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The repaint reads each new frame by having the widget paint one pixel of it to a device of its own.
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent *>(event)->region() != QRegion(0, 0, 1, 1))
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

class WebViewRepaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QQuickWindow::sceneGraphBackend().isEmpty())
            QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    }
    ScopedPrompts prompts;
};

// What the window shows at a point of the view, as the window system has it.
QRgb shownAt(WebView &view, QPoint at)
{
    const QImage shot = view.screen()->grabWindow(view.window()->winId()).toImage();
    return shot.pixel(view.mapTo(view.window(), at));
}

TEST_F(WebViewRepaintTest, AChangeRepaintsItsRectangleAndTheWindowShowsItWhole)
{
    WebView view;
    view.resize(800, 600);
    view.show();
    view.loadText(QStringLiteral("<html><body style='margin:0;background:#fff'>"
                                 "<div id='box' style='position:absolute;left:100px;top:80px;width:40px;height:30px;"
                                 "background:#f00'></div><p style='margin-top:300px'>Text that stays.</p>"
                                 "</body></html>"));
    ASSERT_TRUE(view.waitForLoad(120000));
    QWidget *drawing = view.focusProxy();
    ASSERT_NE(drawing, nullptr);
    const QPoint inBox(120, 95), outside(600, 500);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownAt(view, inBox) == qRgb(0xff, 0, 0); }, 60000));

    // Red, green, red again: each paint covers the box alone, and the window shows each colour, the last
    // one too (the frame then matches one shown two frames before).
    const QRect box(100, 80, 40, 30);
    for (const QRgb colour : {qRgb(0, 0x80, 0), qRgb(0xff, 0, 0), qRgb(0, 0, 0xff)}) {
        PaintRegions paints(drawing);
        view.runScript(
            QStringLiteral("document.getElementById('box').style.background = '%1';").arg(QColor(colour).name()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownAt(view, inBox) == colour; }, 60000))
            << qPrintable(QColor(colour).name());
        EXPECT_EQ(shownAt(view, outside), qRgb(0xff, 0xff, 0xff));
        ASSERT_FALSE(paints.regions.isEmpty());
        for (const QRegion &painted : paints.regions)
            EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(painted.boundingRect()))
                << painted.boundingRect().x() << "," << painted.boundingRect().y() << " "
                << painted.boundingRect().width() << "x" << painted.boundingRect().height();
    }
}

// The changed area of two frames covers every pixel that differs, and each of its rectangles is as small
// as the differences make it: its top and bottom rows, and its left and right columns, hold one each.
TEST(ChangedAreaTest, CoversEveryDifferenceAndNoMore)
{
    // A fixed seed, so that every run tests the same cases; ZOVEZUR_TEST_SEED runs another.
    const quint32 seed = qEnvironmentVariableIsSet("ZOVEZUR_TEST_SEED")
        ? quint32(qEnvironmentVariable("ZOVEZUR_TEST_SEED").toUInt())
        : 1;
    std::printf("ChangedAreaTest seed %u\n", seed);
    QRandomGenerator random(seed);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + random.bounded(90), height = 1 + random.bounded(60);
        QImage before(width, height, QImage::Format_ARGB32_Premultiplied);
        before.fill(qRgb(255, 255, 255));
        QImage next = before.copy();
        const int changes = random.bounded(6);
        for (int i = 0; i < changes; ++i)
            next.setPixel(random.bounded(width), random.bounded(height), qRgb(random.bounded(256), 0, 7));
        const QRegion area = ChangedAreaRepaint::changedArea(before, next);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (before.pixel(x, y) != next.pixel(x, y)) {
                    ASSERT_TRUE(area.contains(QPoint(x, y))) << "round " << round << " at " << x << "," << y;
                }
            }
        }
        const auto differs = [&](int x, int y) { return before.pixel(x, y) != next.pixel(x, y); };
        for (const QRect &r : area) {
            bool top = false, bottom = false, left = false, right = false;
            for (int x = r.left(); x <= r.right(); ++x) {
                top = top || differs(x, r.top());
                bottom = bottom || differs(x, r.bottom());
            }
            for (int y = r.top(); y <= r.bottom(); ++y) {
                left = left || differs(r.left(), y);
                right = right || differs(r.right(), y);
            }
            EXPECT_TRUE(top && bottom && left && right) << "round " << round;
        }
    }
    QImage same(10, 10, QImage::Format_ARGB32_Premultiplied);
    same.fill(Qt::black);
    EXPECT_TRUE(ChangedAreaRepaint::changedArea(same, same.copy()).isEmpty());
}

} // namespace
