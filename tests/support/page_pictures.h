#pragma once

// Pages drawn by the program's engine, for tests that compare what a page looks like before and after a
// change: the engine prints the page to PDF on a fixed page size, read back with Qt PDF, so the layout
// width is the page's whatever the window, and the picture is the engine's own drawing, not a capture of a
// view (which can come back blank offscreen).

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace testsupport {

// Each printed page is 800 CSS pixels wide and 2000 high, drawn at one pixel a CSS pixel.
constexpr int kPicturePageWidth = 800;
constexpr int kPicturePageHeight = 2000;

// The pictures of the page file at path, one a printed page; empty (with a test failure) when the engine
// loaded or printed nothing within timeoutMs.
QList<QImage> drawPageFile(const QString &path, int timeoutMs);

struct PictureDifference {
    bool samePageCount = true;
    qsizetype differing = 0; // pixels where a colour channel differs by more than the tolerance, all pages
    QRect where;             // their bounding box on the first page that differs
    int page = -1;           // that page
};
PictureDifference comparePictures(const QList<QImage> &before, const QList<QImage> &after, int channelTolerance = 0);

// Saves the pictures where they can be looked at (a folder of that name in the temporary folder) and
// answers the folder.
QString keepPictures(const QString &folder, const QString &name, const QList<QImage> &before,
                     const QList<QImage> &after);

} // namespace testsupport
