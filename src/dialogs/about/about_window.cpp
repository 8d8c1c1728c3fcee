/*
 * Shows the About window: program name, version, credits, a site link, a donation picture and a
 * button for the licence. The constructor creates the controls with placeholder texts and then
 * fills them in, finding each one again by its object name. Clicks on the two buttons arrive as
 * signals, while presses on the link and picture labels, and Return on the licence button, are
 * caught by the event filter. OK and the closing keys only hide the window, so the same instance
 * can be shown again.
 */
#include "dialogs/about/about_window.h"

#include "app/application.h"
#include "dialogs/common/dialog_controls.h"
#include "dialogs/license/license_window.h"
#include "mainwindow/pictures.h"
#include "platform/errors.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

QFont underlined(QFont font)
{
    // The font was passed by value, so the caller's own font is not changed.
    font.setUnderline(true);
    return font;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry, const QFont &font, const QColor &color,
                  const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    // Keeps Qt from guessing the format and rendering a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QRect &geometry, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(systemFont(12, true));
    // Both buttons carry the default flag; Return presses OK (see winAbout::eventFilter).
    button->setDefault(true);
    return button;
}

template <typename T> T *requireChild(const QWidget *window, const QString &name)
{
    // Finds direct children only, and the type must match as well as the name. The accessors built
    // on this throw instead of returning nullptr, so their callers use the result unchecked.
    T *child = window->findChild<T *>(name, Qt::FindDirectChildrenOnly);
    if (!child)
        throw AppError(QStringLiteral("The About window has no control ") + name);
    return child;
}

} // namespace

QString programNameFromDisplayName(const QString &displayName)
{
    // The suffix is four characters long: "Editor.EXE" has 10, so the first 6 remain, "Editor".
    if (displayName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return displayName.left(displayName.size() - 4);
    return displayName;
}

QString aboutCredits()
{
    return QStringLiteral("Author: Zovezur Software\r\nCopywrite: July 2025\r\nLicense: GPL-3.0-or-later");
}

QImage fitPictureToSize(const QPixmap &picture, const QSize &size)
{
    // The image starts out transparent because new QImage memory is uninitialised, and see-through
    // parts of the picture would otherwise show whatever was there.
    QImage fitted(size, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the whole picture over the target without keeping its proportions: both 380x210
    // and 400x400 become 190x105 for the donation label.
    painter.drawPixmap(QRect(QPoint(0, 0), size), picture, picture.rect());
    return fitted;
}

winAbout::winAbout() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("winAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(234, 398);
    createControls();
    // Subtracting the window's own centre turns the screen's centre into a top-left corner. With
    // an available area of 1920x1040 at the origin, (959, 519) minus (116, 198) puts the window at
    // (843, 321).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // OK holds the focus when the window first shows, so Return hides it.
    Button1()->setFocus();
    // Needs the controls made above, since it looks them up by name and throws if one is absent.
    Event_Opening();
}

void winAbout::createControls()
{
    const QColor black(0, 0, 0);
    makeLabel(this, "lblProgramName", QRect(10, 7, 212, 35), systemFont(20), black, QStringLiteral("Program Name"));
    makeLabel(this, "lblVersionNumber", QRect(10, 54, 212, 27), systemFont(16), black,
              QStringLiteral("Version Number"));
    QLabel *credits = makeLabel(this, "lblCopywrite", QRect(10, 93, 212, 59), systemFont(12), black,
                                QStringLiteral("Copywrite Information\r\n"));
    credits->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QPushButton *ok = makeButton(this, "Button1", QRect(81, 356, 80, 22), QStringLiteral("OK"));
    // The keyboard paths call click() on this button, so they too come through here and share the
    // guarded call.
    connect(ok, &QPushButton::clicked, this, [this] { guarded("Button1_Pressed", [this] { Button1_Pressed(); }); });

    QLabel *link = makeLabel(this, "lblLink", QRect(20, 198, 200, 20), underlined(systemFont(0)), QColor(0, 0, 255),
                             QString::fromLatin1(AboutAddresses::siteHost));
    // A QLabel has no clicked signal, so the window watches its events instead.
    link->installEventFilter(this);

    auto *donate = new QLabel(this);
    donate->setObjectName(QStringLiteral("imgDonate"));
    donate->setGeometry(24, 239, 190, 105);
    // Set at its own size here; Event_Opening() later scales it to the label.
    donate->setPixmap(DonatePayPal());
    donate->installEventFilter(this);

    QPushButton *license = makeButton(this, "btnLicense", QRect(46, 164, 142, 22), QStringLiteral("License Agreement"));
    connect(license, &QPushButton::clicked, this,
            [this] { guarded("btnLicense_Pressed", [this] { btnLicense_Pressed(); }); });
    // The filter sees Return before the button does; as a default button it would otherwise press
    // itself and open the licence.
    license->installEventFilter(this);
}

QLabel *winAbout::lblProgramName() const
{
    return requireChild<QLabel>(this, QStringLiteral("lblProgramName"));
}

QLabel *winAbout::lblVersionNumber() const
{
    return requireChild<QLabel>(this, QStringLiteral("lblVersionNumber"));
}

QLabel *winAbout::lblCopywrite() const
{
    return requireChild<QLabel>(this, QStringLiteral("lblCopywrite"));
}

QPushButton *winAbout::Button1() const
{
    return requireChild<QPushButton>(this, QStringLiteral("Button1"));
}

QLabel *winAbout::lblLink() const
{
    return requireChild<QLabel>(this, QStringLiteral("lblLink"));
}

QLabel *winAbout::imgDonate() const
{
    return requireChild<QLabel>(this, QStringLiteral("imgDonate"));
}

QPushButton *winAbout::btnLicense() const
{
    return requireChild<QPushButton>(this, QStringLiteral("btnLicense"));
}

void winAbout::Event_Opening()
{
    QString displayName = QGuiApplication::applicationDisplayName();
    // With no display name set, the executable's file name stands in, and any ".exe" ending is
    // removed below.
    if (displayName.isEmpty())
        displayName = QFileInfo(App::ExecutableFile()).fileName();
    lblProgramName()->setText(programNameFromDisplayName(displayName));
    // Without an application object the label keeps its placeholder text.
    if (App *app = App::instance())
        lblVersionNumber()->setText(
            QStringLiteral("%1.%2.%3").arg(app->MajorVersion).arg(app->MinorVersion).arg(app->BugVersion));
    lblCopywrite()->setText(aboutCredits());

    // With no picture there is nothing to scale, and the label stays empty.
    const QPixmap picture = imgDonate()->pixmap();
    if (picture.isNull())
        return;
    // QLabel draws a pixmap at the pixmap's size, so one larger than the label would be cut off if
    // it were not fitted first.
    imgDonate()->setPixmap(QPixmap::fromImage(fitPictureToSize(picture, imgDonate()->size())));
}

void winAbout::Button1_Pressed()
{
    // Hidden rather than destroyed, so its controls and texts are still there at the next showing.
    instance()->hide();
    Prompts::keyboardBack();
}

bool winAbout::lblLink_MouseDown(int, int)
{
    Prompts::instance().openUrl(QStringLiteral("http://") + QString::fromLatin1(AboutAddresses::siteHost));
    // The event filter ignores this result and consumes the press itself.
    return false;
}

bool winAbout::imgDonate_MouseDown(int, int)
{
    Prompts::instance().openUrl(QString::fromLatin1(AboutAddresses::donationPage));
    return false;
}

void winAbout::btnLicense_Pressed()
{
    winLicense::instance()->setVisible(true);
}

bool winAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Return presses OK wherever the focus is, the licence button included (it still answers Space).
    if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("btnLicense")) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1()->click();
            // Consumes the key, so it reaches neither the licence button nor keyPressEvent(),
            // which would click OK a second time.
            return true;
        }
    }
    // The link and the picture open their page on the press itself, not on the release.
    if (event->type() == QEvent::MouseButtonPress) {
        // The position is relative to the watched label, not to the window.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (watched->objectName() == QLatin1String("lblLink")) {
            guarded("lblLink_MouseDown", [&] { lblLink_MouseDown(at.x(), at.y()); });
            // The press counts as handled even when opening the page failed inside guarded().
            return true;
        }
        if (watched->objectName() == QLatin1String("imgDonate")) {
            guarded("imgDonate_MouseDown", [&] { imgDonate_MouseDown(at.x(), at.y()); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void winAbout::closeEvent(QCloseEvent *event)
{
    // The title bar has no close box, but the window manager can still ask (Alt+F4): hide as OK does.
    event->ignore();
    // The ignored event stops Qt from closing the window, so it has to be hidden explicitly.
    hide();
}

void winAbout::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter and Escape each do what OK does: the window hides.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Goes through the button's signal rather than calling Button1_Pressed() directly, which
        // keeps the guarded() wrapper around it.
        Button1()->click();
        return;
    }
    // Other keys keep their normal handling in QWidget.
    QWidget::keyPressEvent(event);
}
