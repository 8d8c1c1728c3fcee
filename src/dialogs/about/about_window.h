#pragma once

#include "platform/single_window.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The About window: exists once, created hidden on first use (instance()), hidden (never closed) by its OK
// button.
class winAbout : public QWidget, public SingleWindow<winAbout> {
    Q_OBJECT
    friend class SingleWindow<winAbout>;

public:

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
