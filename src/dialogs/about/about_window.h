#pragma once

#include "platform/single_window.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The maker's pages that the About window opens: the site (the link shows the host, the press opens
// "http://" and that host) and the donation page.
namespace AboutAddresses {
inline constexpr const char *siteHost = "zovezur.example";
inline constexpr const char *donationPage = "https://donate.example/donate/?hosted_button_id=ZOVEZUR";
} // namespace AboutAddresses

// The program's name as the About window shows it: the executable's display name without a trailing
// ".exe" (any letter case); nothing else is cut.
QString programNameFromDisplayName(const QString &displayName);

// The About window's credits: three lines joined by CR LF.
QString aboutCredits();

// picture drawn into a new ARGB picture of size, each axis scaled by its own factor.
QImage fitPictureToSize(const QPixmap &picture, const QSize &size);

// The About window: exists once, created hidden on first use (instance()), hidden (never closed) by its OK
// button or the window manager's close. Opening fills the name, version, credits and fits the donation
// picture, once, before the window is first shown.
class winAbout : public QWidget, public SingleWindow<winAbout> {
    Q_OBJECT
    friend class SingleWindow<winAbout>;

public:
    QLabel *lblProgramName() const;
    QLabel *lblVersionNumber() const;
    QLabel *lblCopywrite() const;
    QPushButton *Button1() const;
    QLabel *lblLink() const;
    QLabel *imgDonate() const;
    QPushButton *btnLicense() const;

    void Button1_Pressed();
    bool lblLink_MouseDown(int x, int y);
    bool imgDonate_MouseDown(int x, int y);
    void btnLicense_Pressed();

    void Event_Opening();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    winAbout();
    void createControls();
};
