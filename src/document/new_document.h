#pragma once

#include <QString>

// The starter page: what the editor holds for a new document, and what a never-saved document is compared
// with to tell whether it changed.
const QString &NewDocumentTemplate();
