#include "dialogs/video/video_dialog.h"

#include "dialogs/common/dialog_controls.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

namespace {

const QSize kDesignSize(550, 500);

// "Kind (*.a *.b *.A *.B);;All Files (*)".
QString fileFilter(const char *kind, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e.toUpper();
    return QLatin1String(kind) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
        + QStringLiteral(");;All Files (*)");
}

} // namespace

winVideoDialog::winVideoDialog(QWidget *parent, const QString &documentFile)
    : QDialog(parent), m_documentFile(documentFile)
{
    setObjectName(QStringLiteral("winVideoDialog"));
    // This dialog can be made larger, not smaller than its opening size: its controls keep their rows, so
    // any less would cut them.
    applyDialogWindowSettings(this, QStringLiteral("Insert/Edit Video"), kDesignSize, kDesignSize, QSize(32000, 32000),
                              DialogSizing::WithinLimitsWithGrip);
    createControls();
    // The opening step belongs to creation, so a creator that fills the fields afterwards keeps them.
    Event_Opening();
}

template <typename T> T *winVideoDialog::named(const char *name) const
{
    return findChild<T *>(QLatin1String(name));
}

QGroupBox *winVideoDialog::grpVideoSource() const
{
    return named<QGroupBox>("grpVideoSource");
}
QRadioButton *winVideoDialog::rdoURL() const
{
    return named<QRadioButton>("rdoURL");
}
QLineEdit *winVideoDialog::txtVideoURL() const
{
    return named<QLineEdit>("txtVideoURL");
}
QRadioButton *winVideoDialog::rdoFile() const
{
    return named<QRadioButton>("rdoFile");
}
QLineEdit *winVideoDialog::txtVideoFile() const
{
    return named<QLineEdit>("txtVideoFile");
}
QPushButton *winVideoDialog::btnBrowse() const
{
    return named<QPushButton>("btnBrowse");
}
QGroupBox *winVideoDialog::grpVideoAttributes() const
{
    return named<QGroupBox>("grpVideoAttributes");
}
QCheckBox *winVideoDialog::chkControls() const
{
    return named<QCheckBox>("chkControls");
}
QCheckBox *winVideoDialog::chkAutoplay() const
{
    return named<QCheckBox>("chkAutoplay");
}
QCheckBox *winVideoDialog::chkLoop() const
{
    return named<QCheckBox>("chkLoop");
}
QCheckBox *winVideoDialog::chkMuted() const
{
    return named<QCheckBox>("chkMuted");
}
QLabel *winVideoDialog::lblPoster() const
{
    return named<QLabel>("lblPoster");
}
QLineEdit *winVideoDialog::txtPosterURL() const
{
    return named<QLineEdit>("txtPosterURL");
}
QPushButton *winVideoDialog::btnBrowsePoster() const
{
    return named<QPushButton>("btnBrowsePoster");
}
QGroupBox *winVideoDialog::grpDimensions() const
{
    return named<QGroupBox>("grpDimensions");
}
QLabel *winVideoDialog::lblWidth() const
{
    return named<QLabel>("lblWidth");
}
QLineEdit *winVideoDialog::txtWidth() const
{
    return named<QLineEdit>("txtWidth");
}
QLabel *winVideoDialog::lblHeight() const
{
    return named<QLabel>("lblHeight");
}
QLineEdit *winVideoDialog::txtHeight() const
{
    return named<QLineEdit>("txtHeight");
}
QPushButton *winVideoDialog::btnCancel() const
{
    return named<QPushButton>("btnCancel");
}
QPushButton *winVideoDialog::btnOK() const
{
    return named<QPushButton>("btnOK");
}

void winVideoDialog::createControls()
{
    // Rectangles are in window coordinates; each group box widens with the window, so that the fields that
    // widen and the buttons that move stay inside it. Every control has the dialog's own font.
    const auto label = [](QWidget *container, const char *name, const QRect &rect, const QString &text) {
        addDialogLabel(container, QLatin1String(name), text, rect, kLockLeftTop, 0)->setTextFormat(Qt::PlainText);
    };
    const auto check = [](QWidget *container, const char *name, const QRect &rect, const QString &caption) {
        addDialogCheckBox(container, QLatin1String(name), caption, rect, kLockLeftTop, 0);
    };
    const auto radio = [](QWidget *container, const char *name, const QRect &rect, const QString &caption,
                          bool selected) {
        auto *r = new QRadioButton(caption, container);
        r->setAutoExclusive(true); // the two buttons share their group box: one exclusive group
        r->setChecked(selected);
        placeDialogControl(container, r, QLatin1String(name), rect, kLockLeftTop);
        return r;
    };

    QGroupBox *source = addDialogGroup(this, QStringLiteral("grpVideoSource"), QStringLiteral("Video Source"),
                                       QRect(20, 20, 510, 100), kLockLeftTopRight, 0);
    QRadioButton *url = radio(source, "rdoURL", QRect(35, 45, 88, 20), QStringLiteral("URL/Link:"), true);
    addDialogField(source, QStringLiteral("txtVideoURL"), QRect(125, 43, 390, 22), kLockLeftTopRight,
                   QStringLiteral("Enter video URL (http://... or https://...)"));
    QRadioButton *file = radio(source, "rdoFile", QRect(35, 75, 88, 20), QStringLiteral("Local File:"), false);
    QLineEdit *videoFile = addDialogField(source, QStringLiteral("txtVideoFile"), QRect(125, 73, 300, 22), kLockLeftTop,
                                          QStringLiteral("Select video file..."));
    videoFile->setEnabled(false);
    videoFile->setReadOnly(true);
    QPushButton *browse = addDialogPushButton(source, QStringLiteral("btnBrowse"), QStringLiteral("Browse..."),
                                              QRect(435, 73, 80, 22), kLockTopRight);
    browse->setEnabled(false);

    QGroupBox *attributes =
        addDialogGroup(this, QStringLiteral("grpVideoAttributes"), QStringLiteral("Video Attributes"),
                       QRect(20, 140, 510, 180), kLockLeftTopRight, 0);
    check(attributes, "chkControls", QRect(35, 165, 470, 20),
          QStringLiteral("Show video controls (play, pause, volume, fullscreen)"));
    check(attributes, "chkAutoplay", QRect(35, 190, 300, 20),
          QStringLiteral("Autoplay (starts playing automatically)"));
    check(attributes, "chkLoop", QRect(35, 215, 300, 20), QStringLiteral("Loop (repeat when video ends)"));
    check(attributes, "chkMuted", QRect(35, 240, 300, 20), QStringLiteral("Muted (start with sound off)"));
    label(attributes, "lblPoster", QRect(35, 270, 100, 20), QStringLiteral("Poster Image:"));
    addDialogField(attributes, QStringLiteral("txtPosterURL"), QRect(145, 268, 270, 22), kLockLeftTopRight,
                   QStringLiteral("Optional: URL to poster image displayed before play"));
    QPushButton *browsePoster =
        addDialogPushButton(attributes, QStringLiteral("btnBrowsePoster"), QStringLiteral("Browse..."),
                            QRect(425, 268, 80, 22), kLockTopRight);

    QGroupBox *dimensions =
        addDialogGroup(this, QStringLiteral("grpDimensions"), QStringLiteral("Video Dimensions (Optional)"),
                       QRect(20, 340, 510, 80), kLockLeftTopRight, 0);
    label(dimensions, "lblWidth", QRect(35, 365, 50, 20), QStringLiteral("Width:"));
    addDialogField(dimensions, QStringLiteral("txtWidth"), QRect(95, 363, 80, 22), kLockLeftTop,
                   QStringLiteral("e.g. 640"));
    label(dimensions, "lblHeight", QRect(195, 365, 50, 20), QStringLiteral("Height:"));
    addDialogField(dimensions, QStringLiteral("txtHeight"), QRect(255, 363, 80, 22), kLockLeftTop,
                   QStringLiteral("e.g. 480"));

    QPushButton *cancel = addDialogPushButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                                              QRect(370, 450, 80, 22), kLockRightBottom);
    QPushButton *ok = addDialogPushButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(462, 450, 70, 22),
                                          kLockRightBottom);
    ok->setAutoDefault(true);
    ok->setDefault(true);

    // Handlers last, after every initial value, so the initial selection reaches none of them.
    connect(url, &QRadioButton::toggled, this, &winVideoDialog::rdoURL_ValueChanged);
    connect(file, &QRadioButton::toggled, this, &winVideoDialog::rdoFile_ValueChanged);
    connect(browse, &QPushButton::clicked, this, &winVideoDialog::btnBrowse_Pressed);
    connect(browsePoster, &QPushButton::clicked, this, &winVideoDialog::btnBrowsePoster_Pressed);
    connect(cancel, &QPushButton::clicked, this, &winVideoDialog::btnCancel_Pressed);
    connect(ok, &QPushButton::clicked, this, &winVideoDialog::btnOK_Pressed);
}

std::optional<VideoResult> winVideoDialog::run(const VideoRequest &request)
{
    winVideoDialog dialog(dialogParent(), request.documentFile);
    if (request.existing)
        PopulateVideoDialog(dialog, *request.existing);
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    return VideoResult{dialog.GetVideoHTML()};
}

VideoFields winVideoDialog::fields() const
{
    VideoFields f;
    f.urlMode = rdoURL()->isChecked();
    f.url = txtVideoURL()->text();
    f.file = txtVideoFile()->text();
    f.width = txtWidth()->text();
    f.height = txtHeight()->text();
    f.poster = txtPosterURL()->text();
    f.controls = chkControls()->isChecked();
    f.autoplay = chkAutoplay()->isChecked();
    f.loop = chkLoop()->isChecked();
    f.muted = chkMuted()->isChecked();
    return f;
}

QString winVideoDialog::GetVideoHTML() const
{
    return videoMarkup(fields(), m_documentFile);
}

QString winVideoDialog::GetVideoMimeType(const QString &path)
{
    return ::GetVideoMimeType(path);
}

QString winVideoDialog::MakeRelativePath(const QString &path) const
{
    return ::MakeRelativePath(m_documentFile, path);
}

void winVideoDialog::Event_Opening()
{
    rdoURL()->setChecked(true);
    chkControls()->setChecked(true);
    txtVideoURL()->setEnabled(true);
    txtVideoFile()->setEnabled(false);
    btnBrowse()->setEnabled(false);
    // Typing goes into the address from the start; a video filled in from a local file moves the focus on
    // to Browse, as choosing "Local File:" does.
    txtVideoURL()->setFocus(Qt::OtherFocusReason);
}

void winVideoDialog::enableSourceFields()
{
    txtVideoURL()->setEnabled(rdoURL()->isChecked());
    txtVideoFile()->setEnabled(rdoFile()->isChecked());
    btnBrowse()->setEnabled(rdoFile()->isChecked());
}

void winVideoDialog::rdoURL_ValueChanged()
{
    enableSourceFields();
    if (rdoURL()->isChecked())
        txtVideoURL()->setFocus(Qt::OtherFocusReason);
}

void winVideoDialog::rdoFile_ValueChanged()
{
    enableSourceFields();
    if (rdoFile()->isChecked())
        btnBrowse()->setFocus(Qt::OtherFocusReason);
}

QString winVideoDialog::videoFilter()
{
    return fileFilter("Video Files",
                      {QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("ogv"), QStringLiteral("avi"),
                       QStringLiteral("mov"), QStringLiteral("wmv"), QStringLiteral("flv"), QStringLiteral("mkv")});
}

QString winVideoDialog::posterFilter()
{
    return fileFilter("Image Files",
                      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                       QStringLiteral("bmp"), QStringLiteral("webp")});
}

void winVideoDialog::btnBrowse_Pressed()
{
    const QString chosen =
        Prompts::instance().openFileName(QStringLiteral("Select Video File"), videoFilter(), QString());
    if (!chosen.isEmpty())
        txtVideoFile()->setText(chosen);
}

void winVideoDialog::btnBrowsePoster_Pressed()
{
    const QString chosen =
        Prompts::instance().openFileName(QStringLiteral("Select Poster Image"), posterFilter(), QString());
    if (!chosen.isEmpty())
        txtPosterURL()->setText(chosen);
}

void winVideoDialog::btnOK_Pressed()
{
    if (const std::optional<VideoRefusal> refusal = checkVideoFields(fields())) {
        Prompts::instance().message(refusal->message);
        QWidget *focus = nullptr;
        switch (refusal->focus) {
        case VideoField::VideoURL: focus = txtVideoURL(); break;
        case VideoField::Browse: focus = btnBrowse(); break;
        case VideoField::Width: focus = txtWidth(); break;
        case VideoField::Height: focus = txtHeight(); break;
        }
        focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    WasCancelled = false;
    accept();
}

void winVideoDialog::btnCancel_Pressed()
{
    WasCancelled = true;
    reject();
}

void winVideoDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape presses Cancel (its handler runs); Return and Enter press the default button, OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancel()->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PopulateVideoDialog(winVideoDialog &dialog, const VideoInfo &info)
{
    if (info.src) {
        if (isVideoWebAddress(*info.src)) {
            dialog.rdoURL()->setChecked(true);
            dialog.txtVideoURL()->setText(*info.src);
        } else {
            dialog.rdoFile()->setChecked(true);
            dialog.txtVideoFile()->setText(*info.src);
        }
    }
    if (info.width)
        dialog.txtWidth()->setText(*info.width);
    if (info.height)
        dialog.txtHeight()->setText(*info.height);
    if (info.poster)
        dialog.txtPosterURL()->setText(*info.poster);
    dialog.chkControls()->setChecked(info.controls);
    dialog.chkAutoplay()->setChecked(info.autoplay);
    dialog.chkLoop()->setChecked(info.loop);
    dialog.chkMuted()->setChecked(info.muted);
}
