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

    QLabel *lblTitle() const { return m_lblTitle; }
    QLineEdit *txtTitle() const { return m_txtTitle; }
    QLabel *lblSubtitle() const { return m_lblSubtitle; }
    QLineEdit *txtSubtitle() const { return m_txtSubtitle; }
    QLabel *lblContent() const { return m_lblContent; }
    QPlainTextEdit *txtContent() const { return m_txtContent; }
    QLabel *lblImage() const { return m_lblImage; }
    QLineEdit *txtImageURL() const { return m_txtImageURL; }
    QLabel *lblCardType() const { return m_lblCardType; }
    QComboBox *popCardType() const { return m_popCardType; }
    QLabel *lblWidth() const { return m_lblWidth; }
    QLineEdit *txtWidth() const { return m_txtWidth; }
    QLabel *lblButtonText() const { return m_lblButtonText; }
    QLineEdit *txtButtonText() const { return m_txtButtonText; }
    QLabel *lblButtonURL() const { return m_lblButtonURL; }
    QLineEdit *txtButtonURL() const { return m_txtButtonURL; }
    QLabel *lblButtonStyle() const { return m_lblButtonStyle; }
    QComboBox *popButtonStyle() const { return m_popButtonStyle; }
    QLabel *lblPreview() const { return m_lblPreview; }
    QPlainTextEdit *txtPreview() const { return m_txtPreview; }
    CustomButton *btnCopyToClipboard() const { return m_btnCopyToClipboard; }
    CustomButton *btnCancel() const { return m_btnCancel; }
    CustomButton *btnUpdatePreview() const { return m_btnUpdatePreview; }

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

    bool mWasCancelled = false;
    bool m_opened = false;
    QString m_copied;
    QLabel *m_lblTitle;
    QLineEdit *m_txtTitle;
    QLabel *m_lblSubtitle;
    QLineEdit *m_txtSubtitle;
    QLabel *m_lblContent;
    QPlainTextEdit *m_txtContent;
    QLabel *m_lblImage;
    QLineEdit *m_txtImageURL;
    QLabel *m_lblCardType;
    QComboBox *m_popCardType;
    QLabel *m_lblWidth;
    QLineEdit *m_txtWidth;
    QLabel *m_lblButtonText;
    QLineEdit *m_txtButtonText;
    QLabel *m_lblButtonURL;
    QLineEdit *m_txtButtonURL;
    QLabel *m_lblButtonStyle;
    QComboBox *m_popButtonStyle;
    QLabel *m_lblPreview;
    QPlainTextEdit *m_txtPreview;
    CustomButton *m_btnCopyToClipboard;
    CustomButton *m_btnCancel;
    CustomButton *m_btnUpdatePreview;
};
