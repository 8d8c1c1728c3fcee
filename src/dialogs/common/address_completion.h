#pragma once

#include <QString>
#include <Qt>

// Completing an address the user typed into a dialog's address field (the link dialog's, and the image
// dialog's link field) when the field is left.

// The completion of an address when its field is left: "http://" before the trimmed address when it looks
// like a host name, with or without a port and a path after it: "www." first, or "name.tld" whose last
// label is two letters or more; the labels letters, digits and hyphens. Never completed, and so returned
// unchanged: an address with a scheme ("tel:", "ftp:", a drive letter), an anchor, a query, a rooted or
// "./" "../" path, a relative path whose first part is a folder ("docs/", "img/a.png"), a Windows path, an
// e-mail address, a name ending in an extension a page links to ("page.php", "notes.md"; the host part's
// last label counts), and an address that names a file or folder beside the document (documentFolder;
// empty for a never-saved document).
QString completedAddress(const QString &address, const QString &documentFolder);
// Whether an address field that lost the focus for reason was left by the user inside its dialog, and so
// may complete its address: not when the dialog's window was deactivated (Browse's file dialog, another
// window) or a popup (the field's context menu) took the focus.
bool addressFieldWasLeft(Qt::FocusReason reason);
