#pragma once

#include "dialogs/video/video_markup.h"

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the video dialog answers when accepted: the <video> element of its fields.
struct VideoResult {
    QString markup;
};

// What the video dialog is opened with: the attributes of an element being edited (nothing for a new
// one), and the open document's file (empty while never saved), which the paths of chosen files follow.
struct VideoRequest {
    using Result = VideoResult;
    static constexpr const char *kind = "video";

    std::optional<VideoInfo> existing;
    QString documentFile;
};

Q_DECLARE_METATYPE(VideoRequest)
Q_DECLARE_METATYPE(VideoResult)

// The modal "Insert/Edit Video" dialog: the source (an address, or a local file chosen with Browse), the
// four playback boxes, a poster, and an optional width and height; OK checks them, Cancel, Escape and the
// close box cancel. One dialog per use; its controls keep their values after it closed, so the markup is
// read from the closed dialog.
class winVideoDialog : public QDialog {
    Q_OBJECT
public:
    explicit winVideoDialog(QWidget *parent = nullptr, const QString &documentFile = QString());

    // Shows the dialog modally for request; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<VideoResult> run(const VideoRequest &request);

    // ---- controls, found by their names (nullptr when missing) ----
    QGroupBox *grpVideoSource() const;
    QRadioButton *rdoURL() const;
    QLineEdit *txtVideoURL() const;
    QRadioButton *rdoFile() const;
    QLineEdit *txtVideoFile() const;
    QPushButton *btnBrowse() const;
    QGroupBox *grpVideoAttributes() const;
    QCheckBox *chkControls() const;
    QCheckBox *chkAutoplay() const;
    QCheckBox *chkLoop() const;
    QCheckBox *chkMuted() const;
    QLabel *lblPoster() const;
    QLineEdit *txtPosterURL() const;
    QPushButton *btnBrowsePoster() const;
    QGroupBox *grpDimensions() const;
    QLabel *lblWidth() const;
    QLineEdit *txtWidth() const;
    QLabel *lblHeight() const;
    QLineEdit *txtHeight() const;
    QPushButton *btnCancel() const;
    QPushButton *btnOK() const;

    // ---- the markup of the fields (also on a closed dialog) ----
    QString GetVideoHTML() const;
    static QString GetVideoMimeType(const QString &path);
    QString MakeRelativePath(const QString &path) const;
    // The fields as they stand.
    VideoFields fields() const;

    // ---- handlers ----
    void Event_Opening();
    void rdoURL_ValueChanged();
    void rdoFile_ValueChanged();
    void btnBrowse_Pressed();
    void btnBrowsePoster_Pressed();
    void btnOK_Pressed();
    void btnCancel_Pressed();

    // True unless OK closed the dialog after its checks passed.
    bool WasCancelled = true;

    // The open-file dialogs' filters: the file kind (each pattern also in capitals, since file names on
    // Linux are case-sensitive), then All Files.
    static QString videoFilter();
    static QString posterFilter();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void enableSourceFields();
    template <typename T> T *named(const char *name) const;

    QString m_documentFile;
};

// Fills a dialog from the attributes of an element being edited: an "http://" or "https://" source in
// URL mode, any other in file mode; width, height and poster where given; the four boxes always.
void PopulateVideoDialog(winVideoDialog &dialog, const VideoInfo &info);
