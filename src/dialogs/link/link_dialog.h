#pragma once

#include "dialogs/link/link_markup.h"

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <optional>

class CustomButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the link dialog answers when it was not cancelled: OK with the four fields (exactly as typed; the
// target from the popup's row), or Remove Link (removed, the four texts empty). An answer is written by
// the fields' names: LinkResult{{.url = ...}}.
struct LinkResult : LinkFields {
    bool removed = false;
};

// What the link dialog is opened with: the prefilled fields, the page the link will sit in (its file; empty
// when the document has none) and whether the link already exists (Remove Link is offered then).
struct LinkRequest : LinkFields {
    using Result = LinkResult;
    static constexpr const char *kind = "link";

    QString pagePath;
    bool isExisting = false;
};

Q_DECLARE_METATYPE(LinkRequest)
Q_DECLARE_METATYPE(LinkResult)

// The modal "Insert/Edit Link" dialog: link text, address (with Browse), target, title, a live preview
// of the markup, and OK, Cancel and Remove Link. One dialog per call of GetLinkInfo. Return anywhere
// but on Cancel and Remove Link is OK; Browse opens its file dialog only when clicked, or by Space while
// it has the focus.
class winLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit winLinkDialog(QWidget *parent = nullptr);

    // Asks through Prompts (so tests answer it with a script): the result, or nothing when cancelled.
    static std::optional<LinkResult> GetLinkInfo(const LinkRequest &request);
    // Shows the dialog modally for request; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<LinkResult> run(const LinkRequest &request);

    // Fills the dialog from request, as run does before it shows it.
    void fill(const LinkRequest &request);

    // ---- controls ----
    QLabel *lblLinkText() const { return m_lblLinkText; }
    QLineEdit *txtLinkText() const { return m_txtLinkText; }
    QLabel *lblURL() const { return m_lblURL; }
    QLineEdit *txtURL() const { return m_txtURL; }
    QPushButton *btnBrowse() const { return m_btnBrowse; }
    QLabel *lblTarget() const { return m_lblTarget; }
    QComboBox *popTarget() const { return m_popTarget; }
    QLabel *lblTitle() const { return m_lblTitle; }
    QLineEdit *txtTitle() const { return m_txtTitle; }
    QLabel *lblPreview() const { return m_lblPreview; }
    QLabel *lblPreviewText() const { return m_lblPreviewText; }
    CustomButton *btnOK() const { return m_btnOK; }
    CustomButton *btnCancel() const { return m_btnCancel; }
    CustomButton *btnRemove() const { return m_btnRemove; }

    // The target of the popup's row ("" for "Same Window").
    QString GetTargetValue() const;
    // Rebuilds the preview label from the fields.
    void UpdatePreview();
    // Enables OK while the link text and the address both hold more than white space.
    void ValidateInput();

    // ---- handlers ----
    void Event_Opening();
    void btnOK_Pressed();
    void btnCancel_Pressed();
    void btnRemove_Pressed();
    void btnBrowse_Pressed();
    // Completes a bare address the user typed with "http://" (completedAddress) when the address field is
    // left, and before OK reads it.
    void txtURL_FocusLost();

    // ---- state ----
    QString CurrentPagePath; // the page's file; empty when none
    QString ResultLinkText;
    QString ResultTarget;
    QString ResultTitle;
    QString ResultURL;
    bool WasCancelled = true;
    bool WasRemoved = false;

    // The open-file dialog's filter: All Files first, then web files, images, documents and media, each
    // pattern also in capitals (file names on Linux are case-sensitive).
    static QString browseFilter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    bool m_opened = false;
    QLabel *m_lblLinkText;
    QLineEdit *m_txtLinkText;
    QLabel *m_lblURL;
    QLineEdit *m_txtURL;
    QPushButton *m_btnBrowse;
    QLabel *m_lblTarget;
    QComboBox *m_popTarget;
    QLabel *m_lblTitle;
    QLineEdit *m_txtTitle;
    QLabel *m_lblPreview;
    QLabel *m_lblPreviewText;
    CustomButton *m_btnOK;
    CustomButton *m_btnCancel;
    CustomButton *m_btnRemove;
};
