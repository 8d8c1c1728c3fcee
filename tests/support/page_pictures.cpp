#include "support/page_pictures.h"

#include "platform/web_view.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

// Waits until all of the page has come: its images, and the fonts its layout asks for (which start loading
// as it is laid out).
bool waitForWholePage(WebView &view, int timeoutMs)
{
    return waitUntil(
        [&] {
            const std::optional<QVariant> ready = view.evaluateValue(QStringLiteral(
                "document.documentElement.getBoundingClientRect();"
                "return document.readyState === 'complete' && (!document.fonts || document.fonts.status === 'loaded')"
                " && Array.prototype.every.call(document.images, function (i) {"
                " return i.complete || i.loading === 'lazy'; });"));
            return ready && ready->toBool();
        },
        timeoutMs);
}

// Lets the engine draw two frames of the page, so that what it shows is what the page now is.
bool waitForFrames(WebView &view, int timeoutMs)
{
    view.runScript(
        QStringLiteral("window.__drawn = 0; requestAnimationFrame(function () {"
                       " window.__drawn = 1; requestAnimationFrame(function () { window.__drawn = 2; }); });"));
    return waitUntil(
        [&] {
            const std::optional<QVariant> drawn = view.evaluateValue(QStringLiteral("return window.__drawn;"));
            return drawn && drawn->toInt() == 2;
        },
        timeoutMs);
}

} // namespace

QList<QImage> drawPageOnScreen(const QString &text, const QString &folder, QSize window, int timeoutMs)
{
    WebView view;
    view.setRole(WebView::Role::Editor);
    view.resize(window);
    view.show();
    view.loadText(text, folder);
    if (!view.waitForLoad(timeoutMs) || !waitForWholePage(view, timeoutMs)) {
        ADD_FAILURE() << "the page did not load whole";
        return {};
    }
    // The page's own width, without the window's scroll bar (whose thumb shows the page's length).
    const std::optional<QVariant> size = view.evaluateValue(
        QStringLiteral("return [document.documentElement.scrollHeight, document.documentElement.clientWidth];"));
    if (!size || size->toList().size() != 2) {
        ADD_FAILURE() << "the page gave no size";
        return {};
    }
    const int height = size->toList()[0].toInt(), width = size->toList()[1].toInt();
    // One window's picture after another down the page. The engine may show a page it has just laid out
    // before it has drawn all of it, and a window it has scrolled before it has drawn it there: a window's
    // picture counts once two in a row agree and differ from the window before (its scroll bar's thumb
    // stands elsewhere, whatever the page shows), and the pictures once two rounds down the page agree.
    const bool scrolls = height > window.height();
    QImage before; // the last picture taken, scroll bar and all
    const auto round = [&]() -> std::optional<QList<QImage>> {
        QList<QImage> pictures;
        for (int top = 0; top < std::max(height, 1); top += window.height()) {
            view.runScript(QStringLiteral("window.scrollTo(0, %1);").arg(top));
            QImage shown;
            for (int tries = 0; tries < 50; ++tries) {
                if (!waitForFrames(view, timeoutMs))
                    return std::nullopt;
                const QImage again = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const bool settled = again == shown && !(scrolls && again == before);
                shown = again;
                if (settled)
                    break;
            }
            before = shown;
            // The last window of a long page stops at its end: its picture is the part below the one before.
            const std::optional<QVariant> at = view.evaluateValue(QStringLiteral("return window.scrollY;"));
            const int shift = top - (at ? at->toInt() : top);
            pictures << shown.copy(0, shift, std::min(width, shown.width()), shown.height() - shift);
        }
        return pictures;
    };
    constexpr int kRounds = 6;
    std::optional<QList<QImage>> last;
    for (int k = 0; k < kRounds; ++k) {
        std::optional<QList<QImage>> pictures = round();
        if (!pictures) {
            ADD_FAILURE() << "the page drew no frame";
            return {};
        }
        if (last && *pictures == *last)
            return *pictures;
        last = std::move(pictures);
    }
    ADD_FAILURE() << "no two rounds of pictures down the page agreed";
    return {};
}

QList<QImage> drawPageFile(const QString &path, int timeoutMs)
{
    const std::string name = QFileInfo(path).fileName().toStdString();
    WebView view;
    view.loadFile(path);
    if (!view.waitForLoad(timeoutMs)) {
        ADD_FAILURE() << "the page did not load: " << name;
        return {};
    }
    if (!waitForWholePage(view, timeoutMs)) {
        ADD_FAILURE() << "the page's images and fonts did not all come: " << name;
        return {};
    }
    // A print the engine could not finish (it found no room for its pages, on a busy machine) is asked for
    // again, a few times.
    QByteArray pdfBytes;
    for (int tries = 0; tries < 3 && pdfBytes.isEmpty(); ++tries) {
        bool printed = false;
        view.page()->printToPdf(
            [&](const QByteArray &bytes) {
                pdfBytes = bytes;
                printed = true;
            },
            QPageLayout(QPageSize(QSizeF(600, 1500), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        if (!waitUntil([&] { return printed; }, timeoutMs))
            break;
    }
    if (pdfBytes.isEmpty()) {
        ADD_FAILURE() << "the page was not printed: " << name;
        return {};
    }
    QBuffer buffer(&pdfBytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    QList<QImage> pages;
    for (int p = 0; p < pdf.pageCount(); ++p) {
        QImage page(kPicturePageWidth, kPicturePageHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, pdf.render(p, QSize(kPicturePageWidth, kPicturePageHeight)));
        painter.end();
        pages << page;
    }
    return pages;
}

PictureDifference comparePictures(const QList<QImage> &before, const QList<QImage> &after, int channelTolerance)
{
    PictureDifference c;
    c.samePageCount = before.size() == after.size();
    for (int p = 0; p < std::min(before.size(), after.size()); ++p) {
        const QImage &a = before[p];
        const QImage &b = after[p];
        qsizetype pageDiffering = 0;
        QRect box;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                        std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
                if (d > channelTolerance) {
                    ++pageDiffering;
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        if (pageDiffering > 0 && c.page < 0) {
            c.page = p;
            c.where = box;
        }
        c.differing += pageDiffering;
    }
    return c;
}

QString keepPictures(const QString &folder, const QString &name, const QList<QImage> &before,
                     const QList<QImage> &after)
{
    const QString at = QDir::temp().filePath(folder);
    QDir().mkpath(at);
    for (int p = 0; p < before.size(); ++p)
        before[p].save(QStringLiteral("%1/%2-before-%3.png").arg(at, name).arg(p));
    for (int p = 0; p < after.size(); ++p)
        after[p].save(QStringLiteral("%1/%2-after-%3.png").arg(at, name).arg(p));
    return at;
}

} // namespace testsupport
