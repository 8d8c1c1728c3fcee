#pragma once

// Pages drawn by the program's engine, for tests that compare what a page looks like before and after a
// change: the engine prints the page to PDF on a fixed page size, read back with Qt PDF, so the layout
// width is the page's whatever the window, and the picture is the engine's own drawing, not a capture of a
// view (which can come back blank offscreen).

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace testsupport {

// Each printed page is 800 CSS pixels wide and 2000 high, drawn at one pixel a CSS pixel.
constexpr int kPicturePageWidth = 800;
constexpr int kPicturePageHeight = 2000;

// The pictures of the page file at path, one a printed page, drawn once its images and fonts have come;
// empty (with a test failure) when the engine loaded or printed nothing within timeoutMs.
QList<QImage> drawPageFile(const QString &path, int timeoutMs);

// The page (text, with its images and style sheets in folder) as the engine shows it in a window of that
// size, in a view that runs none of its scripts (as the visual view shows it), once its images and fonts
// have come and two rounds of pictures down the page agree: one picture a window's height, from the top of
// the page to its end (the last one as long as what is left), without the window's scroll bar; empty, with a
// test failure, when it did not load within timeoutMs.
QList<QImage> drawPageOnScreen(const QString &text, const QString &folder, QSize window, int timeoutMs);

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
