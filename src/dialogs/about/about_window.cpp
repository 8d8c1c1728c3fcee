#include "dialogs/about/about_window.h"

#include "app/application.h"
#include "dialogs/license/license_window.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry, int pointSize, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    QFont f = label->font();
    f.setPointSize(pointSize);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QRect &geometry, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    return button;
}

} // namespace

winAbout::winAbout() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("winAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(234, 398);

    makeLabel(this, "lblProgramName", QRect(10, 7, 212, 35), 20, QStringLiteral("Program Name"));
    makeLabel(this, "lblVersionNumber", QRect(10, 54, 212, 27), 16, QStringLiteral("Version Number"));
    QPushButton *ok = makeButton(this, "Button1", QRect(81, 356, 80, 22), QStringLiteral("OK"));
    QPushButton *license = makeButton(this, "btnLicense", QRect(52, 164, 130, 22), QStringLiteral("License Agreement"));
    connect(ok, &QPushButton::clicked, this, [this] { guarded("Button1_Pressed", [this] { Button1_Pressed(); }); });
    connect(license, &QPushButton::clicked, this,
            [this] { guarded("btnLicense_Pressed", [this] { btnLicense_Pressed(); }); });

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Event_Opening();
}

QLabel *winAbout::lblProgramName() const
{
    return findChild<QLabel *>(QStringLiteral("lblProgramName"));
}

QLabel *winAbout::lblVersionNumber() const
{
    return findChild<QLabel *>(QStringLiteral("lblVersionNumber"));
}

QPushButton *winAbout::Button1() const
{
    return findChild<QPushButton *>(QStringLiteral("Button1"));
}

QPushButton *winAbout::btnLicense() const
{
    return findChild<QPushButton *>(QStringLiteral("btnLicense"));
}

void winAbout::Event_Opening()
{
    QLabel *name = lblProgramName();
    name->setText(QCoreApplication::applicationName());
    // The name stays on its one line: a long name gets a smaller font.
    QFont f = name->font();
    while (f.pointSize() > 8 && QFontMetrics(f).horizontalAdvance(name->text()) > name->width()) {
        f.setPointSize(f.pointSize() - 1);
        name->setFont(f);
    }
    if (App *app = App::instance())
        lblVersionNumber()->setText(QStringLiteral("%1.%2.%3").arg(app->MajorVersion).arg(app->MinorVersion).arg(app->BugVersion));
}

void winAbout::Button1_Pressed()
{
    instance()->hide();
}

void winAbout::btnLicense_Pressed()
{
    winLicense::instance()->setVisible(true);
}
