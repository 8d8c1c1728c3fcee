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
    winAbout::instance()->show();
    return true;
}

bool HelpLicenseAgreement_Action(winMain &)
{
    winLicense::instance()->show();
    return true;
}

QString UserDocumentationUrl()
{
    const QString folder = QFileInfo(App::ExecutableFile()).absolutePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("User.html"))).toString();
}

bool HelpUserDocumentation_Action(winMain &)
{
    Prompts::instance().openUrl(UserDocumentationUrl());
    return true;
}
