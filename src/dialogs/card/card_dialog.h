#pragma once

#include "dialogs/card/card_markup.h"

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <optional>

class CustomButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What the card dialog answers when "Copy to Clipboard" closed it: the markup now on the clipboard.
struct CardResult {
    QString markup;
};

// The card dialog is asked nothing: every use starts from its own defaults.
struct CardRequest {
    using Result = CardResult;
    static constexpr const char *kind = "card";
};

Q_DECLARE_METATYPE(CardRequest)
Q_DECLARE_METATYPE(CardResult)

// The "Create Card" dialog: the card's texts and styles, its markup as plain text in a read-only preview
// that follows every change, and "Copy to Clipboard", which puts the markup on the clipboard, closes the
// dialog and then says how to paste it. Cancel and the close box close it with nothing copied.
class winCardDialog : public QDialog {
    Q_OBJECT
public:
    explicit winCardDialog(QWidget *parent = nullptr);

    // Shows a new dialog modally over the main window; the copied markup, or nothing when it was closed
    // without a copy. Registered with Prompts at start-up.
    static std::optional<CardResult> run(const CardRequest &request);

    QLabel *lblTitle() const;
    QLineEdit *txtTitle() const;
    QLabel *lblSubtitle() const;
    QLineEdit *txtSubtitle() const;
    QLabel *lblContent() const;
    QPlainTextEdit *txtContent() const;
    QLabel *lblImage() const;
    QLineEdit *txtImageURL() const;
    QLabel *lblCardType() const;
    QComboBox *popCardType() const;
    QLabel *lblWidth() const;
    QLineEdit *txtWidth() const;
    QLabel *lblButtonText() const;
    QLineEdit *txtButtonText() const;
    QLabel *lblButtonURL() const;
    QLineEdit *txtButtonURL() const;
    QLabel *lblButtonStyle() const;
    QComboBox *popButtonStyle() const;
    QLabel *lblPreview() const;
    QPlainTextEdit *txtPreview() const;
    CustomButton *btnCopyToClipboard() const;
    CustomButton *btnCancel() const;
    CustomButton *btnUpdatePreview() const;

    // What the nine inputs hold now.
    CardInputs cardInputs() const;
    // The card markup for the inputs as they stand.
    QString BuildCardHTML() const;
    // Sets the preview's whole text to the markup.
    void UpdatePreview();

    void btnCopyToClipboard_Pressed();
    void btnCancel_Pressed();
    void Event_Opening();

    // True after Cancel; false while open and after a copy or the close box.
    bool WasCancelled() const { return mWasCancelled; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    template <typename T> T *control(const char *name) const;

    bool mWasCancelled = false;
    bool m_opened = false;
    QString m_copied;
};
