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

    // ---- controls ----
    QGroupBox *grpVideoSource() const { return m_grpVideoSource; }
    QRadioButton *rdoURL() const { return m_rdoURL; }
    QLineEdit *txtVideoURL() const { return m_txtVideoURL; }
    QRadioButton *rdoFile() const { return m_rdoFile; }
    QLineEdit *txtVideoFile() const { return m_txtVideoFile; }
    QPushButton *btnBrowse() const { return m_btnBrowse; }
    QGroupBox *grpVideoAttributes() const { return m_grpVideoAttributes; }
    QCheckBox *chkControls() const { return m_chkControls; }
    QCheckBox *chkAutoplay() const { return m_chkAutoplay; }
    QCheckBox *chkLoop() const { return m_chkLoop; }
    QCheckBox *chkMuted() const { return m_chkMuted; }
    QLabel *lblPoster() const { return m_lblPoster; }
    QLineEdit *txtPosterURL() const { return m_txtPosterURL; }
    QPushButton *btnBrowsePoster() const { return m_btnBrowsePoster; }
    QGroupBox *grpDimensions() const { return m_grpDimensions; }
    QLabel *lblWidth() const { return m_lblWidth; }
    QLineEdit *txtWidth() const { return m_txtWidth; }
    QLabel *lblHeight() const { return m_lblHeight; }
    QLineEdit *txtHeight() const { return m_txtHeight; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QPushButton *btnOK() const { return m_btnOK; }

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

    QString m_documentFile;
    QGroupBox *m_grpVideoSource;
    QRadioButton *m_rdoURL;
    QLineEdit *m_txtVideoURL;
    QRadioButton *m_rdoFile;
    QLineEdit *m_txtVideoFile;
    QPushButton *m_btnBrowse;
    QGroupBox *m_grpVideoAttributes;
    QCheckBox *m_chkControls;
    QCheckBox *m_chkAutoplay;
    QCheckBox *m_chkLoop;
    QCheckBox *m_chkMuted;
    QLabel *m_lblPoster;
    QLineEdit *m_txtPosterURL;
    QPushButton *m_btnBrowsePoster;
    QGroupBox *m_grpDimensions;
    QLabel *m_lblWidth;
    QLineEdit *m_txtWidth;
    QLabel *m_lblHeight;
    QLineEdit *m_txtHeight;
    QPushButton *m_btnCancel;
    QPushButton *m_btnOK;
};

// Fills a dialog from the attributes of an element being edited: an "http://" or "https://" source in
// URL mode, any other in file mode; width, height and poster where given; the four boxes always.
void PopulateVideoDialog(winVideoDialog &dialog, const VideoInfo &info);
