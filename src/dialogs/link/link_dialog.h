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

    // ---- controls, found by their names (nullptr when missing) ----
    QLabel *lblLinkText() const;
    QLineEdit *txtLinkText() const;
    QLabel *lblURL() const;
    QLineEdit *txtURL() const;
    QPushButton *btnBrowse() const;
    QLabel *lblTarget() const;
    QComboBox *popTarget() const;
    QLabel *lblTitle() const;
    QLineEdit *txtTitle() const;
    QLabel *lblPreview() const;
    QLabel *lblPreviewText() const;
    CustomButton *btnOK() const;
    CustomButton *btnCancel() const;
    CustomButton *btnRemove() const;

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
    template <typename T> T *named(const char *name) const;
    bool m_opened = false;
};
