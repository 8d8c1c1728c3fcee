#pragma once

// The conversion measured in the program's own engine: the original and the converted page drawn off
// screen, side by side, and the places that moved between the two (conversion_places.h).

#include "html/conversion_places.h"

#include <QSize>
#include <QString>

// How long the window's measurement may take, and how long it runs before its progress shows.
inline constexpr int kDefaultMeasureBoundMs = 10000;
inline constexpr int kDefaultMeasureProgressDelayMs = 50;

struct MeasureSettings {
    QSize viewport; // the width and height the pages are laid out in: the window's web view
    QString folder; // the document's folder, where its images and style sheets are (empty: none)
    int boundMs;    // a page that takes longer to draw is not measured
};

// Draws both pages in views of the engine that run none of the document's scripts, once each has
// loaded its images, style sheets and fonts, and compares their elements by their places in the source.
// The window goes on painting meanwhile and takes no input; past a moment the program's progress prompt
// shows, and its Cancel ends the measurement. A page too large to draw within settings.boundMs, one
// that fails to load, a cancel or the program's end answer why the page was not measured. A page too
// long to give the engine as text goes through a temporary page beside the document, under the preview's
// temporary names, removed once it is drawn.
ConversionMeasurement measureConversion(const QString &original, const QString &converted,
                                        const MeasureSettings &settings);

// The bound the window's measurement uses (measureBound), and how long a measurement runs before its
// progress prompt shows; for tests.
int measureBound();
void setMeasureBound(int ms);
void setMeasureProgressDelay(int ms);
