#pragma once

#include <QPointF>
#include <QString>

class WebView;
class winMain;

// Runs script in the view once the load under way has ended (at once when it has); after a failed load
// too when evenIfFailed. what names the step in a report of its failure.
void runOnceLoaded(WebView *view, const QString &script, const char *what, bool evenIfFailed = false);

// Puts the editor's whole text into the visual view as an editable page: a temporary page
// ("temp_wysiwyg_" + clock + ".html") written beside the document, so that relative links resolve,
// replacing the page of the previous load; the page's change flag is cleared as its load ends.
// A never-saved document (with a message), a missing document file, or a page that cannot be made (with
// a message) is shown from the editor's text unchanged, with no base folder. The page is made on a thread of
// its own while the window waits (Wait): false when the user cancelled that wait or the program is quitting,
// and the view then holds a blank page, loaded from nothing.
bool LoadHTMLIntoWYSIWYG(winMain &w);

// Loads the visual view again from the editor's text (LoadHTMLIntoWYSIWYG) and, once the page is loaded,
// shows the same place: the scroll position and the selection, taken from the page before the load (as
// counts of characters into the body). A load the user cancelled leaves the tab (leaveCancelledView).
void reloadVisualAtPlace(winMain &w);
// The same for a page that cannot answer (its process ended): the page is scrolled to at.
void reloadVisualAtScroll(winMain &w, QPointF at);
