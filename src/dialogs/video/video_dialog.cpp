/*
 * Runs the modal video dialog: it lays out the controls, keeps the address and local file fields
 * in step with their radio buttons, checks the input on OK and produces the markup. The
 * constructor creates the controls and sets the opening state; only then may PopulateVideoDialog
 * fill in an existing video, or its values would be overwritten. On OK, fields takes a snapshot
 * that checkVideoFields must pass before the dialog closes. Afterwards run looks at WasCancelled
 * and builds the markup from the controls, which still hold their values.
 */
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

// Serves as both the opening size and the smallest size, so the two cannot drift apart.
const QSize kDesignSize(550, 500);

// "Kind (*.a *.b *.A *.B);;All Files (*)".
QString fileFilter(const char *kind, const QStringList &extensions)
{
    // The lower-case patterns come first, then the same ones in upper case, for file dialogs that
    // match names with letter case counting. For mp4 and webm the list is "*.mp4 *.webm *.MP4
    // *.WEBM"; a mixed ending such as ".Mp4" gets no pattern of its own.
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
    // Must run before Event_Opening, which uses the controls through their pointers.
    createControls();
    // The opening step belongs to creation, so a creator that fills the fields afterwards keeps them.
    Event_Opening();
}

void winVideoDialog::createControls()
{
    // Rectangles are in window coordinates; each group box widens with the window, so that the fields that
    // widen and the buttons that move stay inside it. Every control has the dialog's own font.
    const auto label = [](QWidget *container, const char *name, const QRect &rect, const QString &text) {
        QLabel *l = addDialogLabel(container, QLatin1String(name), text, rect, kLockLeftTop, 0);
        // Keeps QLabel from guessing at rich text, so a caption is shown exactly as written.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const auto check = [](QWidget *container, const char *name, const QRect &rect, const QString &caption) {
        return addDialogCheckBox(container, QLatin1String(name), caption, rect, kLockLeftTop, 0);
    };
    const auto radio = [](QWidget *container, const char *name, const QRect &rect, const QString &caption,
                          bool selected) {
        auto *r = new QRadioButton(caption, container);
        r->setAutoExclusive(true); // the two buttons share their group box: one exclusive group
        r->setChecked(selected);
        placeDialogControl(container, r, QLatin1String(name), rect, kLockLeftTop);
        return r;
    };

    // Each handler is connected once its control holds its first value, so the initial selection reaches
    // none of them.
    m_grpVideoSource = addDialogGroup(this, QStringLiteral("grpVideoSource"), QStringLiteral("Video Source"),
                                      QRect(20, 20, 510, 100), kLockLeftTopRight, 0);
    // Being in window coordinates, the rectangle puts the button 15 to the right of and 25 below
    // the group's corner at (20, 20).
    m_rdoURL = radio(m_grpVideoSource, "rdoURL", QRect(35, 45, 88, 20), QStringLiteral("URL/Link:"), true);
    m_txtVideoURL = addDialogField(m_grpVideoSource, QStringLiteral("txtVideoURL"), QRect(125, 43, 390, 22),
                                   kLockLeftTopRight, QStringLiteral("Enter video URL (http://... or https://...)"));
    m_rdoFile = radio(m_grpVideoSource, "rdoFile", QRect(35, 75, 88, 20), QStringLiteral("Local File:"), false);
    // This field keeps its width while Browse follows the right edge, so the gap of 10 between
    // them (425 to 435) grows as the window widens.
    m_txtVideoFile = addDialogField(m_grpVideoSource, QStringLiteral("txtVideoFile"), QRect(125, 73, 300, 22),
                                    kLockLeftTop, QStringLiteral("Select video file..."));
    m_txtVideoFile->setEnabled(false);
    // Read-only limits typing, not setText: the path still arrives from Browse or from
    // PopulateVideoDialog.
    m_txtVideoFile->setReadOnly(true);
    m_btnBrowse = addDialogPushButton(m_grpVideoSource, QStringLiteral("btnBrowse"), QStringLiteral("Browse..."),
                                      QRect(435, 73, 80, 22), kLockTopRight);
    m_btnBrowse->setEnabled(false);
    connect(m_btnBrowse, &QPushButton::clicked, this, &winVideoDialog::btnBrowse_Pressed);
    // The radio buttons switch the source's fields and Browse, so they are connected once those exist.
    connect(m_rdoURL, &QRadioButton::toggled, this, &winVideoDialog::rdoURL_ValueChanged);
    connect(m_rdoFile, &QRadioButton::toggled, this, &winVideoDialog::rdoFile_ValueChanged);

    m_grpVideoAttributes =
        addDialogGroup(this, QStringLiteral("grpVideoAttributes"), QStringLiteral("Video Attributes"),
                       QRect(20, 140, 510, 180), kLockLeftTopRight, 0);
    m_chkControls = check(m_grpVideoAttributes, "chkControls", QRect(35, 165, 470, 20),
                          QStringLiteral("Show video controls (play, pause, volume, fullscreen)"));
    m_chkAutoplay = check(m_grpVideoAttributes, "chkAutoplay", QRect(35, 190, 300, 20),
                          QStringLiteral("Autoplay (starts playing automatically)"));
    m_chkLoop = check(m_grpVideoAttributes, "chkLoop", QRect(35, 215, 300, 20),
                      QStringLiteral("Loop (repeat when video ends)"));
    m_chkMuted = check(m_grpVideoAttributes, "chkMuted", QRect(35, 240, 300, 20),
                       QStringLiteral("Muted (start with sound off)"));
    m_lblPoster = label(m_grpVideoAttributes, "lblPoster", QRect(35, 270, 100, 20), QStringLiteral("Poster Image:"));
    // Here the field widens with the window and Browse moves with it, so the gap between them
    // stays at 10 (415 to 425).
    m_txtPosterURL =
        addDialogField(m_grpVideoAttributes, QStringLiteral("txtPosterURL"), QRect(145, 268, 270, 22),
                       kLockLeftTopRight, QStringLiteral("Optional: URL to poster image displayed before play"));
    m_btnBrowsePoster = addDialogPushButton(m_grpVideoAttributes, QStringLiteral("btnBrowsePoster"),
                                            QStringLiteral("Browse..."), QRect(425, 268, 80, 22), kLockTopRight);
    connect(m_btnBrowsePoster, &QPushButton::clicked, this, &winVideoDialog::btnBrowsePoster_Pressed);

    m_grpDimensions =
        addDialogGroup(this, QStringLiteral("grpDimensions"), QStringLiteral("Video Dimensions (Optional)"),
                       QRect(20, 340, 510, 80), kLockLeftTopRight, 0);
    m_lblWidth = label(m_grpDimensions, "lblWidth", QRect(35, 365, 50, 20), QStringLiteral("Width:"));
    m_txtWidth = addDialogField(m_grpDimensions, QStringLiteral("txtWidth"), QRect(95, 363, 80, 22), kLockLeftTop,
                                QStringLiteral("e.g. 640"));
    m_lblHeight = label(m_grpDimensions, "lblHeight", QRect(195, 365, 50, 20), QStringLiteral("Height:"));
    m_txtHeight = addDialogField(m_grpDimensions, QStringLiteral("txtHeight"), QRect(255, 363, 80, 22), kLockLeftTop,
                                 QStringLiteral("e.g. 480"));

    m_btnCancel = addDialogPushButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                                      QRect(370, 450, 80, 22), kLockRightBottom);
    connect(m_btnCancel, &QPushButton::clicked, this, &winVideoDialog::btnCancel_Pressed);
    m_btnOK = addDialogPushButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(462, 450, 70, 22),
                                  kLockRightBottom);
    m_btnOK->setAutoDefault(true);
    // keyPressEvent leaves Return to QDialog, which presses the default button; without this
    // Return would not be tied to OK.
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, &winVideoDialog::btnOK_Pressed);
}

// Fills the dialog after construction and before exec, so the user sees the existing values from
// the start. The result of exec is not used: WasCancelled decides, and btnOK_Pressed clears it
// once the fields have passed the check.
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

// Copies the controls as they stand, with nothing trimmed or converted. Both the address and the
// file path are taken whichever source is selected; urlMode tells which one counts. The check on
// OK and the markup both read through here, so they see the same values.
VideoFields winVideoDialog::fields() const
{
    VideoFields f;
    f.urlMode = m_rdoURL->isChecked();
    f.url = m_txtVideoURL->text();
    f.file = m_txtVideoFile->text();
    f.width = m_txtWidth->text();
    f.height = m_txtHeight->text();
    f.poster = m_txtPosterURL->text();
    f.controls = m_chkControls->isChecked();
    f.autoplay = m_chkAutoplay->isChecked();
    f.loop = m_chkLoop->isChecked();
    f.muted = m_chkMuted->isChecked();
    return f;
}

// Does no checking of its own: run calls it only after btnOK_Pressed has accepted the fields.
QString winVideoDialog::GetVideoHTML() const
{
    return videoMarkup(fields(), m_documentFile);
}

QString winVideoDialog::GetVideoMimeType(const QString &path)
{
    // The leading :: reaches the free function; without it the name would find this member, which
    // would call itself without end.
    return ::GetVideoMimeType(path);
}

QString winVideoDialog::MakeRelativePath(const QString &path) const
{
    // The document's file goes first and the path second. The :: is needed because the member's
    // name hides the free function.
    return ::MakeRelativePath(m_documentFile, path);
}

void winVideoDialog::Event_Opening()
{
    // During construction this button is already checked, so no toggled signal comes and
    // rdoURL_ValueChanged does not run. That is why the enabled states and the focus are set by
    // hand below.
    m_rdoURL->setChecked(true);
    // A new video starts with its controls shown. For an existing one PopulateVideoDialog replaces
    // this with what the element has.
    m_chkControls->setChecked(true);
    m_txtVideoURL->setEnabled(true);
    m_txtVideoFile->setEnabled(false);
    m_btnBrowse->setEnabled(false);
    // Typing goes into the address from the start; a video filled in from a local file moves the focus on
    // to Browse, as choosing "Local File:" does.
    m_txtVideoURL->setFocus(Qt::OtherFocusReason);
}

// Works out every state from the radio buttons instead of flipping it, so it may run any number of
// times. One switch of source calls it twice, once for the button turned off and once for the one
// turned on, and the last call leaves the right state.
void winVideoDialog::enableSourceFields()
{
    m_txtVideoURL->setEnabled(m_rdoURL->isChecked());
    m_txtVideoFile->setEnabled(m_rdoFile->isChecked());
    m_btnBrowse->setEnabled(m_rdoFile->isChecked());
}

void winVideoDialog::rdoURL_ValueChanged()
{
    enableSourceFields();
    // The toggled signal also comes when the button is turned off; the test leaves the focus to
    // the handler of the button turned on.
    if (m_rdoURL->isChecked())
        m_txtVideoURL->setFocus(Qt::OtherFocusReason);
}

void winVideoDialog::rdoFile_ValueChanged()
{
    // Browse has to be enabled before it is given the focus, as Qt gives none to a disabled
    // widget. The focus goes to Browse because the path field beside it cannot be typed in.
    enableSourceFields();
    if (m_rdoFile->isChecked())
        m_btnBrowse->setFocus(Qt::OtherFocusReason);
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
    // An empty name means nothing was chosen, and the path picked earlier stays.
    if (!chosen.isEmpty())
        m_txtVideoFile->setText(chosen);
}

void winVideoDialog::btnBrowsePoster_Pressed()
{
    const QString chosen =
        Prompts::instance().openFileName(QStringLiteral("Select Poster Image"), posterFilter(), QString());
    // The chosen path goes into the same field as a typed address, replacing it; from then on
    // nothing records which of the two it was.
    if (!chosen.isEmpty())
        m_txtPosterURL->setText(chosen);
}

// Closes the dialog only when the fields pass. A refusal shows its message, moves the focus to the
// control it names and leaves the dialog open with all input kept.
void winVideoDialog::btnOK_Pressed()
{
    if (const std::optional<VideoRefusal> refusal = checkVideoFields(fields())) {
        Prompts::instance().message(refusal->message);
        QWidget *focus = nullptr;
        // Each VideoField value needs its case here, since focus starts as null and is used
        // straight after the switch.
        switch (refusal->focus) {
        case VideoField::VideoURL: focus = m_txtVideoURL; break;
        case VideoField::Browse: focus = m_btnBrowse; break;
        case VideoField::Width: focus = m_txtWidth; break;
        case VideoField::Height: focus = m_txtHeight; break;
        }
        focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Cleared before accept, so that run finds it already false when exec returns.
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
        // QDialog's own handling of Escape would call reject directly and pass by
        // btnCancel_Pressed. Escape with a modifier key held goes on to QDialog.
        m_btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Copies a parsed element into a freshly opened dialog. Text the element lacks leaves its field as
// it was, so without a src the dialog stays on the address source with an empty field. The four
// check boxes are always set, which turns off the controls box that Event_Opening checked when the
// element has no such attribute.
void PopulateVideoDialog(winVideoDialog &dialog, const VideoInfo &info)
{
    if (info.src) {
        if (isVideoWebAddress(*info.src)) {
            dialog.rdoURL()->setChecked(true);
            dialog.txtVideoURL()->setText(*info.src);
        } else {
            // Checking this button runs the toggled handlers, which enable the file field and
            // Browse and disable the address field. A src such as "clips/a.mp4", if not taken for
            // a web address, is shown here as written.
            dialog.rdoFile()->setChecked(true);
            dialog.txtVideoFile()->setText(*info.src);
        }
    }
    // Sizes go in as the element has them, even when they would not pass the check; that happens
    // only when OK is pressed.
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
