#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The About window: exists once, created hidden on first use, hidden (never closed) by its OK button.
class winAbout : public QWidget {
    Q_OBJECT
public:
    // The single About window, created hidden when there is none.
    static winAbout *instance();
    // The window if it exists, without creating it.
    static winAbout *existingInstance();

    QLabel *lblProgramName() const;
    QLabel *lblVersionNumber() const;
    QPushButton *Button1() const;
    QPushButton *btnLicense() const;

    void Button1_Pressed();
    void btnLicense_Pressed();

private:
    winAbout();
    void Event_Opening();
};
