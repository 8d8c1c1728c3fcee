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

    // ---- the controls, found by name (nullptr while the dialog is still creating them) ----
    QLineEdit *txtImageURL() const;
    CustomButton *btnBrowse() const;
    QLineEdit *txtAltText() const;
    QLineEdit *txtTitle() const;
    QGroupBox *grpDimensions() const;
    QLineEdit *txtWidth() const;
    QLineEdit *txtHeight() const;
    QCheckBox *chkMaintainAspect() const;
    QGroupBox *grpAlignment() const;
    QComboBox *popAlignment() const;
    QLineEdit *txtBorder() const;
    QLabel *lblPreview() const;
    QLabel *lblPreviewText() const;
    CustomButton *btnOK() const;
    CustomButton *btnCancel() const;
    // Says what OK waits for while it is disabled; hidden while it is enabled.
    QLabel *lblRequired() const;
    QGroupBox *grpLink() const;
    QLineEdit *txtLinkURL() const;
    QComboBox *popLinkTarget() const;
    QLineEdit *txtLinkTitle() const;
    QLabel *lblLinkNote() const;
    CustomButton *btnRemove() const;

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
    template <typename T> T *named(const char *name) const;
    // The other size field follows the edited one while the lock is on and a ratio was captured.
    void sizeChanged(bool widthEdited);
    void captureAspectRatio();

    bool m_lockWriting = false; // the aspect lock is writing the other size field
};
