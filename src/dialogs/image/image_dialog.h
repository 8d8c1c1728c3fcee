#pragma once

#include "dialogs/image/image_markup.h"

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <optional>

class CustomButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// What the image dialog shows: the image's fields, the link's, and whether "Remove Image" is offered.
// documentFile is the open document's file, for the paths Browse writes (empty: never saved); writing
// is how the asking command writes the answer, which the preview shows.
struct ImageRequest : ImageFields {
    using Result = ImageResult;
    static constexpr const char *kind = "image";

    bool isExisting = false;
    QString documentFile;
    ImageWriting writing;

    // The ten texts, as an answer holds them.
    ImageResult fields() const { return ImageResult{*this}; }
};

Q_DECLARE_METATYPE(ImageRequest)
Q_DECLARE_METATYPE(ImageResult)

// The "Insert/Edit Image" dialog. Each request makes a new one: the fields are filled from the request
// (their change handlers running as for typing, so the preview and OK follow), it is shown modally and
// ends by OK, Cancel (or Escape, or the close box) or "Remove Image".
class winImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit winImageDialog(QWidget *parent = nullptr);

    // Asks through Prompts (so tests answer it with a script), the fields filled from request (an empty
    // text leaves its field as created): the result, or nothing when cancelled.
    static std::optional<ImageResult> GetImageInfo(const ImageRequest &request);
    // Shows the dialog modally for request; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<ImageResult> run(const ImageRequest &request);

    // Fills the fields and popups from request, as GetImageInfo does before it shows the dialog.
    void prefill(const ImageRequest &request);
    // The answer as the dialog ended (read after it closed).
    std::optional<ImageResult> result() const;

    // ---- the controls ----
    QLineEdit *txtImageURL() const { return m_txtImageURL; }
    CustomButton *btnBrowse() const { return m_btnBrowse; }
    QLineEdit *txtAltText() const { return m_txtAltText; }
    QLineEdit *txtTitle() const { return m_txtTitle; }
    QGroupBox *grpDimensions() const { return m_grpDimensions; }
    QLineEdit *txtWidth() const { return m_txtWidth; }
    QLineEdit *txtHeight() const { return m_txtHeight; }
    QCheckBox *chkMaintainAspect() const { return m_chkMaintainAspect; }
    QGroupBox *grpAlignment() const { return m_grpAlignment; }
    QComboBox *popAlignment() const { return m_popAlignment; }
    QLineEdit *txtBorder() const { return m_txtBorder; }
    QLabel *lblPreview() const { return m_lblPreview; }
    QLabel *lblPreviewText() const { return m_lblPreviewText; }
    CustomButton *btnOK() const { return m_btnOK; }
    CustomButton *btnCancel() const { return m_btnCancel; }
    // Says what OK waits for while it is disabled; hidden while it is enabled.
    QLabel *lblRequired() const { return m_lblRequired; }
    QGroupBox *grpLink() const { return m_grpLink; }
    QLineEdit *txtLinkURL() const { return m_txtLinkURL; }
    QComboBox *popLinkTarget() const { return m_popLinkTarget; }
    QLineEdit *txtLinkTitle() const { return m_txtLinkTitle; }
    QLabel *lblLinkNote() const { return m_lblLinkNote; }
    CustomButton *btnRemove() const { return m_btnRemove; }

    // ---- state ----
    double OriginalAspectRatio = 0;
    QString ResultSrc, ResultAlt, ResultTitle, ResultWidth, ResultHeight, ResultAlign, ResultBorder, ResultLinkURL,
        ResultLinkTarget, ResultLinkTitle;
    bool WasCancelled = true;
    bool WasRemoved = false;
    // The open document's file, for Browse.
    QString documentFile;
    // How the answer is written, and the fields as the dialog opened: the preview shows what is written.
    ImageWriting writing;
    ImageResult openedFields;

    // ---- behaviour ----
    void Event_Opening();
    QString GetAlignmentValue() const;
    QString GetLinkTargetValue() const;
    // Shows the markup OK writes for the fields as they stand (nothing stands in for an empty field).
    void UpdatePreview();
    // The fields as the controls hold them now: what the preview shows and what OK answers.
    ImageFields shownFields() const;
    // Enables OK while the image URL and the Alt Text both hold more than white space, and says which of
    // them OK waits for while it does not.
    void ValidateInput();

    void txtImageURL_TextChanged();
    void btnBrowse_Pressed();
    void txtTitle_TextChanged();
    void txtWidth_TextChanged();
    void txtWidth_FocusLost();
    void txtHeight_TextChanged();
    void txtHeight_FocusLost();
    void popAlignment_SelectionChanged();
    void btnOK_Pressed();
    void btnCancel_Pressed();
    void txtLinkURL_FocusLost();
    void btnRemove_Pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    // The other size field follows the edited one while the lock is on and a ratio was captured.
    void sizeChanged(bool widthEdited);
    void captureAspectRatio();

    bool m_lockWriting = false; // the aspect lock is writing the other size field
    QLineEdit *m_txtImageURL;
    CustomButton *m_btnBrowse;
    QLineEdit *m_txtAltText;
    QLineEdit *m_txtTitle;
    QGroupBox *m_grpDimensions;
    QLineEdit *m_txtWidth;
    QLineEdit *m_txtHeight;
    QCheckBox *m_chkMaintainAspect;
    QGroupBox *m_grpAlignment;
    QComboBox *m_popAlignment;
    QLineEdit *m_txtBorder;
    QLabel *m_lblPreview;
    QLabel *m_lblPreviewText;
    CustomButton *m_btnOK;
    CustomButton *m_btnCancel;
    QLabel *m_lblRequired;
    QGroupBox *m_grpLink;
    QLineEdit *m_txtLinkURL;
    QComboBox *m_popLinkTarget;
    QLineEdit *m_txtLinkTitle;
    QLabel *m_lblLinkNote;
    CustomButton *m_btnRemove;
};
