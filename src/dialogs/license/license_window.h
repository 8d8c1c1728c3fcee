#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The licence window: at most one exists; created visible, closed (and so destroyed) by its OK button.
class winLicense : public QWidget {
    Q_OBJECT
public:
    // The licence window, created (and shown) when there is none.
    static winLicense *instance();
    static winLicense *existingInstance();

    QPlainTextEdit *txtLicense() const;
    QPushButton *btnOK() const;

    void btnOK_Pressed();

    // The program's licence: its notice followed by the full text of the GNU General Public License.
    static QString licenseText();

private:
    winLicense();
};
