#pragma once

#include "platform/single_window.h"

#include <QWidget>

class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

// The licence window: at most one exists; created visible (instance()), closed (and so destroyed) by its OK
// button.
class winLicense : public QWidget, public SingleWindow<winLicense> {
    Q_OBJECT
    friend class SingleWindow<winLicense>;

public:
    QPlainTextEdit *txtLicense() const;
    QPushButton *btnOK() const;

    void btnOK_Pressed();

    // The program's licence: its notice followed by the full text of the GNU General Public License.
    static QString licenseText();

protected:
    // Escape closes the window, as OK does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    winLicense();
};
