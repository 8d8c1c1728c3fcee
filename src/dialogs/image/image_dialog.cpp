#include "dialogs/image/image_dialog.h"

#include "dialogs/common/address_completion.h"
#include "dialogs/common/dialog_controls.h"
#include "document/document_state.h"
#include "platform/custom_button.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace {

const QSize kDesignSize(600, 502);
const QSize kLargestSize(700, 600);

// What the note beside OK says for the two fields OK needs: nothing when both are filled.
QString requiredFieldsText(bool hasURL, bool hasAlt)
{
    if (hasURL && hasAlt)
        return QString();
    if (hasURL)
        return QStringLiteral("Fill in Alt Text to enable OK.");
    if (hasAlt)
        return QStringLiteral("Fill in Image URL to enable OK.");
    return QStringLiteral("Fill in Image URL and Alt Text to enable OK.");
}

} // namespace

winImageDialog::winImageDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winImageDialog"));
    applyDialogWindowSettings(this, QStringLiteral("Insert/Edit Image"), kDesignSize, kDesignSize, kLargestSize,
                              DialogSizing::WithinLimits);
    createControls();
    // The window's Opening: its controls exist, the request's values are not in yet.
    Event_Opening();
}

void winImageDialog::createControls()
{
    const auto label = [this](QWidget *container, const char *name, const QRect &rect, const QString &text) {
        QLabel *l = addDialogLabel(container, QLatin1String(name), text, rect, kLockLeftTop, 14);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const CustomButton::Colors browseColours = dialogButtonColors(QColor(0xE0, 0xE0, 0xE0), QColor(0x00, 0x80, 0x00));
    const QColor grey(0x66, 0x66, 0x66);

    // Each control receives its first values before its handlers are connected, so they run for nothing
    // the layout sets.
    label(this, "lblImageURL", {20, 20, 90, 20}, QStringLiteral("Image URL:"));
    QLineEdit *url = addDialogField(this, QStringLiteral("txtImageURL"), {120, 20, 372, 22}, kLockLeftTopRight,
                                    QStringLiteral("http://example.com/image.jpg or local/path/image.png"));
    connect(url, &QLineEdit::textChanged, this, &winImageDialog::txtImageURL_TextChanged);
    CustomButton *browse = addDialogButton(this, QStringLiteral("btnBrowse"), QStringLiteral("Browse..."),
                                           {500, 20, 80, 22}, kLockTopRight, browseColours, false);
    connect(browse, &QPushButton::clicked, this, &winImageDialog::btnBrowse_Pressed);
    label(this, "lblAltText", {20, 55, 90, 20}, QStringLiteral("Alt Text:"));
    QLineEdit *alt = addDialogField(this, QStringLiteral("txtAltText"), {120, 55, 460, 22}, kLockLeftTopRight,
                                    QStringLiteral("Descriptive text for accessibility"));
    connect(alt, &QLineEdit::textChanged, this, &winImageDialog::txtImageURL_TextChanged);
    label(this, "lblTitle", {20, 90, 90, 20}, QStringLiteral("Title:"));
    QLineEdit *title = addDialogField(this, QStringLiteral("txtTitle"), {120, 90, 460, 22}, kLockLeftTopRight,
                                      QStringLiteral("Optional tooltip text"));
    connect(title, &QLineEdit::textChanged, this, &winImageDialog::txtTitle_TextChanged);

    QGroupBox *dimensions = addDialogGroup(this, QStringLiteral("grpDimensions"), QStringLiteral("Dimensions"),
                                           {20, 125, 280, 80}, kLockLeftTop, 14);
    label(dimensions, "lblWidth", {30, 150, 50, 20}, QStringLiteral("Width:"));
    QLineEdit *width = addDialogField(dimensions, QStringLiteral("txtWidth"), {85, 150, 60, 22}, kLockLeftTop);
    connect(width, &QLineEdit::textChanged, this, &winImageDialog::txtWidth_TextChanged);
    width->installEventFilter(this);
    label(dimensions, "lblHeight", {155, 150, 55, 20}, QStringLiteral("Height:"));
    QLineEdit *height = addDialogField(dimensions, QStringLiteral("txtHeight"), {215, 150, 60, 22}, kLockLeftTop);
    connect(height, &QLineEdit::textChanged, this, &winImageDialog::txtHeight_TextChanged);
    height->installEventFilter(this);
    addDialogCheckBox(dimensions, QStringLiteral("chkMaintainAspect"), QStringLiteral("Maintain aspect ratio"),
                      {30, 178, 170, 20}, kLockLeftTop, 12);

    QGroupBox *alignment = addDialogGroup(this, QStringLiteral("grpAlignment"), QStringLiteral("Alignment"),
                                          {320, 125, 260, 80}, kLockLeftTopRight, 14);
    // The popup and the border field keep their size when the window widens, so neither runs under the
    // other's label.
    QComboBox *align = addDialogPopup(alignment, QStringLiteral("popAlignment"),
                                      {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right"),
                                       QStringLiteral("Center"), QStringLiteral("Top"), QStringLiteral("Middle"),
                                       QStringLiteral("Bottom")},
                                      {330, 150, 100, 22}, kLockLeftTop, 14);
    connect(align, &QComboBox::currentIndexChanged, this, &winImageDialog::popAlignment_SelectionChanged);
    label(alignment, "lblBorder", {443, 150, 57, 20}, QStringLiteral("Border:"));
    QLineEdit *border =
        addDialogField(alignment, QStringLiteral("txtBorder"), {505, 150, 60, 22}, kLockLeftTop, QStringLiteral("0"));
    border->setText(QStringLiteral("0"));
    connect(border, &QLineEdit::textChanged, this, &winImageDialog::UpdatePreview);

    QLabel *previewCaption = label(this, "lblPreview", {20, 220, 80, 20}, QStringLiteral("Preview:"));
    previewCaption->setFont(systemFont(12, true));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    QLabel *preview =
        addDialogLabel(this, QStringLiteral("lblPreviewText"), QStringLiteral("<img src=\"\" alt=\"\" />"),
                       {20, 245, 560, 57}, kLockAll, 14, false, grey);
    preview->setFont(mono);
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);

    CustomButton *ok = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), {425, 457, 70, 30},
                                       kLockRightBottom, roleButtonColors(ButtonRole::Confirm));
    ok->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, &winImageDialog::btnOK_Pressed);
    CustomButton *cancel = addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                                           {510, 457, 70, 30}, kLockRightBottom, roleButtonColors(ButtonRole::Cancel));
    connect(cancel, &QPushButton::clicked, this, &winImageDialog::btnCancel_Pressed);
    // Beside OK while it is grey: what it waits for.
    QLabel *required = addDialogLabel(this, QStringLiteral("lblRequired"), QString(), {160, 455, 255, 34},
                                      kLockRightBottom, 12, false, QColor(0xA0, 0x00, 0x00));
    required->setTextFormat(Qt::PlainText);
    required->setWordWrap(true);
    required->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The link's group keeps to the bottom, so the preview above it takes the height the window gains.
    QGroupBox *link =
        addDialogGroup(this, QStringLiteral("grpLink"), QStringLiteral("Link (Optional)"), {20, 314, 560, 120},
                       {.left = true, .top = false, .right = true, .bottom = true}, 14);
    label(link, "lblLinkURL", {30, 339, 80, 20}, QStringLiteral("Link URL:"));
    QLineEdit *linkURL = addDialogField(link, QStringLiteral("txtLinkURL"), {120, 339, 450, 22}, kLockLeftTopRight,
                                        QStringLiteral("http://example.com or page.html"));
    connect(linkURL, &QLineEdit::textChanged, this, &winImageDialog::UpdatePreview);
    linkURL->installEventFilter(this);
    label(link, "lblLinkTarget", {30, 369, 80, 20}, QStringLiteral("Target:"));
    QComboBox *target = addDialogPopup(link, QStringLiteral("popLinkTarget"),
                                       {QStringLiteral("Same Window"), QStringLiteral("New Window (_blank)"),
                                        QStringLiteral("Parent Frame (_parent)"), QStringLiteral("Top Frame (_top)")},
                                       {120, 369, 195, 22}, kLockLeftTop, 14);
    connect(target, &QComboBox::currentIndexChanged, this, &winImageDialog::UpdatePreview);
    label(link, "lblLinkTitle", {325, 369, 80, 20}, QStringLiteral("Link Title:"));
    QLineEdit *linkTitle = addDialogField(link, QStringLiteral("txtLinkTitle"), {410, 369, 160, 22}, kLockLeftTopRight,
                                          QStringLiteral("Optional tooltip"));
    connect(linkTitle, &QLineEdit::textChanged, this, &winImageDialog::UpdatePreview);
    QLabel *note = addDialogLabel(link, QStringLiteral("lblLinkNote"),
                                  QStringLiteral("Leave Link URL empty if you don't want the image to be clickable"),
                                  {30, 404, 540, 20}, kLockLeftTopRight, 12, false, grey);
    note->setTextFormat(Qt::PlainText);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);

    CustomButton *remove = addDialogButton(this, QStringLiteral("btnRemove"), QStringLiteral("Remove Image"),
                                           {20, 457, 130, 30}, kLockLeftBottom, roleButtonColors(ButtonRole::Cancel));
    remove->hide();
    connect(remove, &QPushButton::clicked, this, &winImageDialog::btnRemove_Pressed);

    // Tab goes through the fields top to bottom, the link's included, then OK, Cancel and Remove Image;
    // Return in a field or on a popup is OK.
    // An address or text of any length reads back whole (a data: address runs long): nothing is cut.
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->setMaxLength(std::numeric_limits<int>::max());

    setTabOrder(linkTitle, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, remove);
    finishOnReturn(this, ok);
}

template <typename T> T *winImageDialog::named(const char *name) const
{
    return findChild<T *>(QLatin1String(name));
}

QLineEdit *winImageDialog::txtImageURL() const
{
    return named<QLineEdit>("txtImageURL");
}
CustomButton *winImageDialog::btnBrowse() const
{
    return named<CustomButton>("btnBrowse");
}
QLineEdit *winImageDialog::txtAltText() const
{
    return named<QLineEdit>("txtAltText");
}
QLineEdit *winImageDialog::txtTitle() const
{
    return named<QLineEdit>("txtTitle");
}
QGroupBox *winImageDialog::grpDimensions() const
{
    return named<QGroupBox>("grpDimensions");
}
QLineEdit *winImageDialog::txtWidth() const
{
    return named<QLineEdit>("txtWidth");
}
QLineEdit *winImageDialog::txtHeight() const
{
    return named<QLineEdit>("txtHeight");
}
QCheckBox *winImageDialog::chkMaintainAspect() const
{
    return named<QCheckBox>("chkMaintainAspect");
}
QGroupBox *winImageDialog::grpAlignment() const
{
    return named<QGroupBox>("grpAlignment");
}
QComboBox *winImageDialog::popAlignment() const
{
    return named<QComboBox>("popAlignment");
}
QLineEdit *winImageDialog::txtBorder() const
{
    return named<QLineEdit>("txtBorder");
}
QLabel *winImageDialog::lblPreview() const
{
    return named<QLabel>("lblPreview");
}
QLabel *winImageDialog::lblPreviewText() const
{
    return named<QLabel>("lblPreviewText");
}
CustomButton *winImageDialog::btnOK() const
{
    return named<CustomButton>("btnOK");
}
CustomButton *winImageDialog::btnCancel() const
{
    return named<CustomButton>("btnCancel");
}
QLabel *winImageDialog::lblRequired() const
{
    return named<QLabel>("lblRequired");
}
QGroupBox *winImageDialog::grpLink() const
{
    return named<QGroupBox>("grpLink");
}
QLineEdit *winImageDialog::txtLinkURL() const
{
    return named<QLineEdit>("txtLinkURL");
}
QComboBox *winImageDialog::popLinkTarget() const
{
    return named<QComboBox>("popLinkTarget");
}
QLineEdit *winImageDialog::txtLinkTitle() const
{
    return named<QLineEdit>("txtLinkTitle");
}
QLabel *winImageDialog::lblLinkNote() const
{
    return named<QLabel>("lblLinkNote");
}
CustomButton *winImageDialog::btnRemove() const
{
    return named<CustomButton>("btnRemove");
}

void winImageDialog::prefill(const ImageRequest &r)
{
    WasCancelled = true;
    documentFile = r.documentFile;
    writing = r.writing;
    openedFields = imageFieldsShown(r.fields());
    const ImageResult &shown = openedFields;
    txtImageURL()->setText(shown.src);
    txtAltText()->setText(shown.alt);
    txtTitle()->setText(shown.title);
    txtWidth()->setText(shown.width);
    txtHeight()->setText(shown.height);
    txtBorder()->setText(shown.border);
    popAlignment()->setCurrentIndex(alignmentRow(shown.align));
    txtLinkURL()->setText(shown.linkURL);
    txtLinkTitle()->setText(shown.linkTitle);
    popLinkTarget()->setCurrentIndex(linkTargetRow(shown.linkTarget));
    btnRemove()->setVisible(r.isExisting);
    UpdatePreview();
}

std::optional<ImageResult> winImageDialog::result() const
{
    if (WasRemoved) {
        ImageResult removed;
        removed.removed = true;
        return removed;
    }
    if (WasCancelled)
        return std::nullopt;
    return ImageResult{{ResultSrc, ResultAlt, ResultTitle, ResultWidth, ResultHeight, ResultAlign, ResultBorder,
                        ResultLinkURL, ResultLinkTarget, ResultLinkTitle}};
}

std::optional<ImageResult> winImageDialog::GetImageInfo(const ImageRequest &request)
{
    return Prompts::showDialog(request);
}

std::optional<ImageResult> winImageDialog::run(const ImageRequest &request)
{
    winImageDialog dialog(dialogParent());
    dialog.prefill(request);
    dialog.exec();
    return dialog.result();
}

void winImageDialog::Event_Opening()
{
    if (QLineEdit *url = txtImageURL())
        url->setFocus();
    UpdatePreview();
    ValidateInput();
}

QString winImageDialog::GetAlignmentValue() const
{
    const QComboBox *p = popAlignment();
    return p ? alignmentValue(p->currentIndex()) : QString();
}

QString winImageDialog::GetLinkTargetValue() const
{
    const QComboBox *p = popLinkTarget();
    return p ? linkTargetValue(p->currentIndex()) : QString();
}

void winImageDialog::UpdatePreview()
{
    QLabel *label = lblPreviewText();
    if (!txtImageURL() || !txtAltText() || !label)
        return;
    label->setText(imageMarkupWritten(writing, openedFields, ImageResult{shownFields()}));
}

ImageFields winImageDialog::shownFields() const
{
    const auto text = [](const QLineEdit *f) { return f ? f->text() : QString(); };
    ImageFields fields;
    fields.src = text(txtImageURL());
    fields.alt = text(txtAltText());
    fields.title = text(txtTitle());
    fields.width = text(txtWidth());
    fields.height = text(txtHeight());
    fields.align = GetAlignmentValue();
    fields.border = text(txtBorder());
    fields.linkURL = text(txtLinkURL());
    fields.linkTarget = GetLinkTargetValue();
    fields.linkTitle = text(txtLinkTitle());
    return fields;
}

void winImageDialog::ValidateInput()
{
    QLineEdit *url = txtImageURL();
    QLineEdit *alt = txtAltText();
    CustomButton *ok = btnOK();
    if (!url || !alt || !ok)
        return;
    const bool hasURL = !url->text().trimmed().isEmpty();
    const bool hasAlt = !alt->text().trimmed().isEmpty();
    ok->setEnabled(hasURL && hasAlt);
    if (QLabel *required = lblRequired()) {
        required->setText(requiredFieldsText(hasURL, hasAlt));
        required->setVisible(!ok->isEnabled());
    }
}

void winImageDialog::txtImageURL_TextChanged()
{
    UpdatePreview();
    ValidateInput();
}

void winImageDialog::btnBrowse_Pressed()
{
    const QString path = Prompts::instance().openFileName(
        QStringLiteral("Select Image File"),
        QStringLiteral("Image Files (*.jpg *.jpeg *.png *.gif *.bmp *.webp *.JPG *.JPEG *.PNG *.GIF *.BMP *.WEBP);;"
                       "All Files (*)"),
        QString());
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.exists())
        return;
    txtImageURL()->setText(MakePathRelative(documentFile, file.absoluteFilePath()));
    if (txtAltText()->text().trimmed().isEmpty())
        txtAltText()->setText(altTextFromFileName(file.fileName()));
    UpdatePreview();
    ValidateInput();
}

void winImageDialog::txtTitle_TextChanged()
{
    UpdatePreview();
}

void winImageDialog::sizeChanged(bool widthEdited)
{
    QLineEdit *edited = widthEdited ? txtWidth() : txtHeight();
    QLineEdit *other = widthEdited ? txtHeight() : txtWidth();
    const QCheckBox *lock = chkMaintainAspect();
    // The lock's own write of the other field only refreshes the preview.
    if (!m_lockWriting && edited && other && lock && lock->isChecked() && OriginalAspectRatio > 0) {
        if (const std::optional<QString> size = aspectLockedSize(edited->text(), OriginalAspectRatio, widthEdited)) {
            m_lockWriting = true;
            other->setText(*size);
            m_lockWriting = false;
        }
    }
    UpdatePreview();
}

void winImageDialog::captureAspectRatio()
{
    const QLineEdit *width = txtWidth();
    const QLineEdit *height = txtHeight();
    if (!width || !height)
        return;
    if (const std::optional<double> ratio = capturedAspectRatio(width->text(), height->text()))
        OriginalAspectRatio = *ratio;
}

void winImageDialog::txtWidth_TextChanged()
{
    sizeChanged(true);
}

void winImageDialog::txtWidth_FocusLost()
{
    captureAspectRatio();
}

void winImageDialog::txtHeight_TextChanged()
{
    sizeChanged(false);
}

void winImageDialog::txtHeight_FocusLost()
{
    captureAspectRatio();
}

void winImageDialog::popAlignment_SelectionChanged()
{
    UpdatePreview();
}

void winImageDialog::btnOK_Pressed()
{
    const ImageFields fields = shownFields();
    ResultSrc = fields.src;
    ResultAlt = fields.alt;
    ResultTitle = fields.title;
    ResultWidth = fields.width;
    ResultHeight = fields.height;
    ResultAlign = fields.align;
    ResultBorder = fields.border;
    ResultLinkURL = fields.linkURL;
    ResultLinkTarget = fields.linkTarget;
    ResultLinkTitle = fields.linkTitle;
    WasCancelled = false;
    accept();
}

void winImageDialog::btnCancel_Pressed()
{
    WasCancelled = true;
    reject();
}

void winImageDialog::txtLinkURL_FocusLost()
{
    QLineEdit *field = txtLinkURL();
    // Only an address the user typed is completed: one prefilled from the document stays as it came.
    if (!field || !field->isModified())
        return;
    const QString completed = completedAddress(field->text(), documentFolder(documentFile));
    if (completed != field->text()) {
        field->setText(completed);
        UpdatePreview();
    }
}

void winImageDialog::btnRemove_Pressed()
{
    WasRemoved = true;
    WasCancelled = false;
    accept();
}

bool winImageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtWidth())
            txtWidth_FocusLost();
        else if (watched == txtHeight())
            txtHeight_FocusLost();
        else if (watched == txtLinkURL() && addressFieldWasLeft(static_cast<QFocusEvent *>(event)->reason()))
            txtLinkURL_FocusLost();
    }
    return QDialog::eventFilter(watched, event);
}
