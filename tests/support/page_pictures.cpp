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

QList<QImage> drawPageFile(const QString &path, int timeoutMs)
{
    const std::string name = QFileInfo(path).fileName().toStdString();
    WebView view;
    view.loadFile(path);
    if (!view.waitForLoad(timeoutMs)) {
        ADD_FAILURE() << "the page did not load: " << name;
        return {};
    }
    QByteArray pdfBytes;
    bool printed = false;
    view.page()->printToPdf(
        [&](const QByteArray &bytes) {
            pdfBytes = bytes;
            printed = true;
        },
        QPageLayout(QPageSize(QSizeF(600, 1500), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
    if (!waitUntil([&] { return printed; }, timeoutMs) || pdfBytes.isEmpty()) {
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
