#pragma once

#include <QString>

class winMain;

// The Help menu's commands; each answers true on every tab.
// Shows the single About window.
bool HelpAbout_Action(winMain &w);
// Shows the single licence window.
bool HelpLicenseAgreement_Action(winMain &w);
// Opens "User.html" from the program's folder in the default browser, whether or not it is there.
bool HelpUserDocumentation_Action(winMain &w);

// The address of the user guide: the file URL of "User.html" beside the program.
QString userDocumentationUrl();
