#include "menus/help_commands.h"

#include "app/application.h"
#include "dialogs/about/about_window.h"
#include "dialogs/license/license_window.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool HelpAbout_Action(winMain &)
{
    // Shown again while it is open, it comes to the front.
    winAbout *about = winAbout::instance();
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

bool HelpLicenseAgreement_Action(winMain &)
{
    // Shown again while it is open, it comes to the front.
    winLicense *license = winLicense::instance();
    license->show();
    license->raise();
    license->activateWindow();
    return true;
}

QString userDocumentationUrl()
{
    const QString folder = QFileInfo(App::ExecutableFile()).absolutePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("User.html"))).toString();
}

bool HelpUserDocumentation_Action(winMain &)
{
    Prompts::instance().openUrl(userDocumentationUrl());
    return true;
}
