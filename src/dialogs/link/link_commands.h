#pragma once

#include "dialogs/link/link_markup.h"

#include <QString>

class winMain;

// The Link buttons of the source and visual toolbars: look the link up, ask the link dialog, then insert,
// update or unwrap the link.

// The link at the caret or selection of the view shown: in the source view from the editor's text (with
// the element's span), in the visual view from the page (with the element's place among the page's
// links); the default record in the preview, when nothing is found or when the page does not answer.
LinkInfo GetExistingLinkInfo(winMain &w);
// The open document's file (empty while it was never saved): Browse writes paths relative to its folder.
QString GetCurrentPagePath(const winMain &w);

// Source toolbar: a found link is rewritten in place (its other attributes kept) or unwrapped; otherwise
// the new link replaces the selection or goes in at the caret. One undo step.
void btnLink_Pressed(winMain &w);
// Visual toolbar: a found link is updated in place or unlinked; otherwise a selection whose text the dialog
// kept becomes the link as it stands, and any other new link replaces the page's selection. The visual view gets the focus after every outcome.
void btnWYSIWYGLink_Pressed(winMain &w);

void setupLinkCommands(winMain &w);

// ---- the page scripts (resources/scripts/link-*.js, create-link.js, remove-link.js) ----
// The function body (for WebView::evaluate) that answers "" when the selection's anchor lies in no link,
// else a JSON object with text, href, target, title and index (the link's place among the page's links).
const QString &visualLinkQueryScript();
// Updates the index-th link of the page: href, target and title (removed when empty), and its text only
// when textChanged.
QString visualLinkUpdateScript(int index, const QString &url, const QString &target, const QString &title,
                               bool textChanged, const QString &linkText);
// Links the page's selection to url with the page's createLink command and gives the new links the target
// and title when not empty.
QString visualCreateLinkScript(const QString &url, const QString &target, const QString &title);
// Unlinks the index-th link of the page, keeping its content.
QString visualLinkRemoveScript(int index);
