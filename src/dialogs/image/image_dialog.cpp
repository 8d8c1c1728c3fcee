/*
 * Builds the image form, fills it from a request and turns its controls into an answer. Data goes
 * one way in through prefill and one way out through btnOK_Pressed, which copies the controls into
 * the Result texts that result() reads once the modal loop has ended. In between, edits of the
 * text fields and popups lead to UpdatePreview, which runs the fields through the same markup
 * function as the final writing. Three things steer the outcome: WasCancelled and WasRemoved
 * choose what result() answers, and OriginalAspectRatio drives the width and height lock. The
 * controls have to exist before any handler runs, because the preview reads all the fields.
 */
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

// The rectangles in createControls are laid out for this size: Cancel ends at 510 + 70 = 580,
// which leaves 20 at the right of 600, and at 457 + 30 = 487, which leaves 15 below. Change the
// two together.
const QSize kDesignSize(600, 502);
const QSize kLargestSize(700, 600);

// What the note beside OK says for the two fields OK needs: nothing when both are filled.
QString requiredFieldsText(bool hasURL, bool hasAlt)
{
    // An empty text here goes with an enabled OK, as ValidateInput computes both from the same two
    // flags.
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
    // This comes first because Event_Opening uses the control pointers, which have no value until
    // they are created.
    createControls();
    // The window's Opening: its controls exist, the request's values are not in yet.
    Event_Opening();
}

// Creates the controls and connects them. The member pointers are unset until their line is
// reached, so a handler that ran halfway through would read fields that do not exist yet.
// Rectangles inside a group are written in the same coordinates as the group's own: the Width
// label at (30, 150) lies 10 right of and 25 below the corner of its group at (20, 125).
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
    m_txtImageURL = addDialogField(this, QStringLiteral("txtImageURL"), {120, 20, 372, 22}, kLockLeftTopRight,
                                   QStringLiteral("http://example.com/image.jpg or local/path/image.png"));
    connect(m_txtImageURL, &QLineEdit::textChanged, this, &winImageDialog::txtImageURL_TextChanged);
    m_btnBrowse = addDialogButton(this, QStringLiteral("btnBrowse"), QStringLiteral("Browse..."), {500, 20, 80, 22},
                                  kLockTopRight, browseColours, false);
    connect(m_btnBrowse, &QPushButton::clicked, this, &winImageDialog::btnBrowse_Pressed);
    label(this, "lblAltText", {20, 55, 90, 20}, QStringLiteral("Alt Text:"));
    m_txtAltText = addDialogField(this, QStringLiteral("txtAltText"), {120, 55, 460, 22}, kLockLeftTopRight,
                                  QStringLiteral("Descriptive text for accessibility"));
    // Alt Text shares the address's handler because OK depends on both fields, so either change
    // has to validate again.
    connect(m_txtAltText, &QLineEdit::textChanged, this, &winImageDialog::txtImageURL_TextChanged);
    label(this, "lblTitle", {20, 90, 90, 20}, QStringLiteral("Title:"));
    m_txtTitle = addDialogField(this, QStringLiteral("txtTitle"), {120, 90, 460, 22}, kLockLeftTopRight,
                                QStringLiteral("Optional tooltip text"));
    connect(m_txtTitle, &QLineEdit::textChanged, this, &winImageDialog::txtTitle_TextChanged);

    m_grpDimensions = addDialogGroup(this, QStringLiteral("grpDimensions"), QStringLiteral("Dimensions"),
                                     {20, 125, 280, 80}, kLockLeftTop, 14);
    label(m_grpDimensions, "lblWidth", {30, 150, 50, 20}, QStringLiteral("Width:"));
    m_txtWidth = addDialogField(m_grpDimensions, QStringLiteral("txtWidth"), {85, 150, 60, 22}, kLockLeftTop);
    connect(m_txtWidth, &QLineEdit::textChanged, this, &winImageDialog::txtWidth_TextChanged);
    // Leaving the field is noticed in eventFilter, which then captures the aspect ratio. The same
    // is done for the height.
    m_txtWidth->installEventFilter(this);
    label(m_grpDimensions, "lblHeight", {155, 150, 55, 20}, QStringLiteral("Height:"));
    m_txtHeight = addDialogField(m_grpDimensions, QStringLiteral("txtHeight"), {215, 150, 60, 22}, kLockLeftTop);
    connect(m_txtHeight, &QLineEdit::textChanged, this, &winImageDialog::txtHeight_TextChanged);
    m_txtHeight->installEventFilter(this);
    m_chkMaintainAspect =
        addDialogCheckBox(m_grpDimensions, QStringLiteral("chkMaintainAspect"), QStringLiteral("Maintain aspect ratio"),
                          {30, 178, 170, 20}, kLockLeftTop, 12);

    // The popup's rows are read by index through alignmentValue, so their order has to match the
    // alignment table in image_markup.cpp: row 3 is "Center" here and "center" there.
    m_grpAlignment = addDialogGroup(this, QStringLiteral("grpAlignment"), QStringLiteral("Alignment"),
                                    {320, 125, 260, 80}, kLockLeftTopRight, 14);
    // The popup and the border field keep their size when the window widens, so neither runs under the
    // other's label.
    m_popAlignment = addDialogPopup(m_grpAlignment, QStringLiteral("popAlignment"),
                                    {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right"),
                                     QStringLiteral("Center"), QStringLiteral("Top"), QStringLiteral("Middle"),
                                     QStringLiteral("Bottom")},
                                    {330, 150, 100, 22}, kLockLeftTop, 14);
    // Adding the first row to a combo box selects it and so changes the index. Connecting after
    // the rows are in keeps UpdatePreview from running while the preview label and the link fields
    // are still missing.
    connect(m_popAlignment, &QComboBox::currentIndexChanged, this, &winImageDialog::popAlignment_SelectionChanged);
    label(m_grpAlignment, "lblBorder", {443, 150, 57, 20}, QStringLiteral("Border:"));
    m_txtBorder = addDialogField(m_grpAlignment, QStringLiteral("txtBorder"), {505, 150, 60, 22}, kLockLeftTop,
                                 QStringLiteral("0"));
    // Set before the connection below for the same reason: UpdatePreview would reach for controls
    // created further down.
    m_txtBorder->setText(QStringLiteral("0"));
    connect(m_txtBorder, &QLineEdit::textChanged, this, &winImageDialog::UpdatePreview);

    m_lblPreview = label(this, "lblPreview", {20, 220, 80, 20}, QStringLiteral("Preview:"));
    m_lblPreview->setFont(systemFont(12, true));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_lblPreviewText =
        addDialogLabel(this, QStringLiteral("lblPreviewText"), QStringLiteral("<img src=\"\" alt=\"\" />"),
                       {20, 245, 560, 57}, kLockAll, 14, false, grey);
    m_lblPreviewText->setFont(mono);
    // The preview holds markup. With the automatic text format the label could take it for rich
    // text and draw an image or a link instead of showing the source.
    m_lblPreviewText->setTextFormat(Qt::PlainText);
    m_lblPreviewText->setWordWrap(true);
    m_lblPreviewText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblPreviewText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_btnOK = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), {425, 457, 70, 30}, kLockRightBottom,
                              roleButtonColors(ButtonRole::Confirm));
    // Matches the two required fields, which start empty; ValidateInput takes over from here.
    m_btnOK->setEnabled(false);
    connect(m_btnOK, &QPushButton::clicked, this, &winImageDialog::btnOK_Pressed);
    m_btnCancel = addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), {510, 457, 70, 30},
                                  kLockRightBottom, roleButtonColors(ButtonRole::Cancel));
    connect(m_btnCancel, &QPushButton::clicked, this, &winImageDialog::btnCancel_Pressed);
    // Beside OK while it is grey: what it waits for.
    m_lblRequired = addDialogLabel(this, QStringLiteral("lblRequired"), QString(), {160, 455, 255, 34},
                                   kLockRightBottom, 12, false, QColor(0xA0, 0x00, 0x00));
    m_lblRequired->setTextFormat(Qt::PlainText);
    m_lblRequired->setWordWrap(true);
    m_lblRequired->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The link's group keeps to the bottom, so the preview above it takes the height the window gains.
    m_grpLink = addDialogGroup(this, QStringLiteral("grpLink"), QStringLiteral("Link (Optional)"), {20, 314, 560, 120},
                               {.left = true, .top = false, .right = true, .bottom = true}, 14);
    label(m_grpLink, "lblLinkURL", {30, 339, 80, 20}, QStringLiteral("Link URL:"));
    m_txtLinkURL = addDialogField(m_grpLink, QStringLiteral("txtLinkURL"), {120, 339, 450, 22}, kLockLeftTopRight,
                                  QStringLiteral("http://example.com or page.html"));
    connect(m_txtLinkURL, &QLineEdit::textChanged, this, &winImageDialog::UpdatePreview);
    // Lets eventFilter complete a typed address when the field is left.
    m_txtLinkURL->installEventFilter(this);
    label(m_grpLink, "lblLinkTarget", {30, 369, 80, 20}, QStringLiteral("Target:"));
    // These rows too are read by index, through linkTargetValue: row 1 stands for "_blank", and
    // row 0 writes no target at all.
    m_popLinkTarget = addDialogPopup(m_grpLink, QStringLiteral("popLinkTarget"),
                                     {QStringLiteral("Same Window"), QStringLiteral("New Window (_blank)"),
                                      QStringLiteral("Parent Frame (_parent)"), QStringLiteral("Top Frame (_top)")},
                                     {120, 369, 195, 22}, kLockLeftTop, 14);
    connect(m_popLinkTarget, &QComboBox::currentIndexChanged, this, &winImageDialog::UpdatePreview);
    label(m_grpLink, "lblLinkTitle", {325, 369, 80, 20}, QStringLiteral("Link Title:"));
    m_txtLinkTitle = addDialogField(m_grpLink, QStringLiteral("txtLinkTitle"), {410, 369, 160, 22}, kLockLeftTopRight,
                                    QStringLiteral("Optional tooltip"));
    connect(m_txtLinkTitle, &QLineEdit::textChanged, this, &winImageDialog::UpdatePreview);
    m_lblLinkNote = addDialogLabel(m_grpLink, QStringLiteral("lblLinkNote"),
                                   QStringLiteral("Leave Link URL empty if you don't want the image to be clickable"),
                                   {30, 404, 540, 20}, kLockLeftTopRight, 12, false, grey);
    m_lblLinkNote->setTextFormat(Qt::PlainText);
    QFont italic = m_lblLinkNote->font();
    italic.setItalic(true);
    m_lblLinkNote->setFont(italic);

    m_btnRemove = addDialogButton(this, QStringLiteral("btnRemove"), QStringLiteral("Remove Image"), {20, 457, 130, 30},
                                  kLockLeftBottom, roleButtonColors(ButtonRole::Cancel));
    // Hidden until prefill knows whether there is an image to remove.
    m_btnRemove->hide();
    connect(m_btnRemove, &QPushButton::clicked, this, &winImageDialog::btnRemove_Pressed);

    // Tab goes through the fields top to bottom, the link's included, then OK, Cancel and Remove Image;
    // Return in a field or on a popup is OK.
    // An address or text of any length reads back whole (a data: address runs long): nothing is cut.
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->setMaxLength(std::numeric_limits<int>::max());

    // Tab order follows creation by default, and OK and Cancel were created before the link's
    // fields. Each call places its second widget after its first, so the chain has to be built in
    // this order.
    setTabOrder(m_txtLinkTitle, m_btnOK);
    setTabOrder(m_btnOK, m_btnCancel);
    setTabOrder(m_btnCancel, m_btnRemove);
    finishOnReturn(this, m_btnOK);
}

// Loads a request into the controls. The setText calls run the change handlers, so what those
// handlers read (the way of writing and the opened fields) is stored before the first of them.
void winImageDialog::prefill(const ImageRequest &r)
{
    // Closing the window by any way other than OK or Remove leaves this true, so it counts as a
    // cancel.
    WasCancelled = true;
    documentFile = r.documentFile;
    writing = r.writing;
    // The opened fields are kept in the form in which the controls give them back, for instance a
    // border of "0" for an empty one. Otherwise an OK without edits would differ from them and the
    // image would be written anew.
    openedFields = imageFieldsShown(r.fields());
    const ImageResult &shown = openedFields;
    m_txtImageURL->setText(shown.src);
    m_txtAltText->setText(shown.alt);
    m_txtTitle->setText(shown.title);
    // The ratio of a fresh dialog is still 0, so filling the width does not make the lock
    // overwrite the height that follows.
    m_txtWidth->setText(shown.width);
    m_txtHeight->setText(shown.height);
    m_txtBorder->setText(shown.border);
    m_popAlignment->setCurrentIndex(alignmentRow(shown.align));
    m_txtLinkURL->setText(shown.linkURL);
    m_txtLinkTitle->setText(shown.linkTitle);
    m_popLinkTarget->setCurrentIndex(linkTargetRow(shown.linkTarget));
    m_btnRemove->setVisible(r.isExisting);
    // setText with an unchanged text emits no signal. A request whose values equal the created
    // ones would otherwise leave the preview as it was before the way of writing was known.
    UpdatePreview();
}

std::optional<ImageResult> winImageDialog::result() const
{
    // Asked before WasCancelled, because Remove clears that flag as well; in the other order a
    // removal would come back as an image with ten empty texts.
    if (WasRemoved) {
        ImageResult removed;
        removed.removed = true;
        return removed;
    }
    if (WasCancelled)
        return std::nullopt;
    // This is aggregate initialisation, so the order has to follow the members of ImageFields. All
    // ten are strings, and the compiler would not notice two that were swapped.
    return ImageResult{{ResultSrc, ResultAlt, ResultTitle, ResultWidth, ResultHeight, ResultAlign, ResultBorder,
                        ResultLinkURL, ResultLinkTarget, ResultLinkTitle}};
}

std::optional<ImageResult> winImageDialog::GetImageInfo(const ImageRequest &request)
{
    return Prompts::showDialog(request);
}

// Fills the dialog before exec so that it opens with its values, and reads the answer after exec
// returns, while the dialog still lives on the stack.
std::optional<ImageResult> winImageDialog::run(const ImageRequest &request)
{
    winImageDialog dialog(dialogParent());
    dialog.prefill(request);
    dialog.exec();
    return dialog.result();
}

// Brings the preview, OK and the note beside it in line with the empty fields. prefill changes the
// texts later, and their handlers repeat the work.
void winImageDialog::Event_Opening()
{
    m_txtImageURL->setFocus();
    UpdatePreview();
    ValidateInput();
}

// A popup without a selection has index -1, which gives an empty text just as row 0 does.
QString winImageDialog::GetAlignmentValue() const
{
    return alignmentValue(m_popAlignment->currentIndex());
}

QString winImageDialog::GetLinkTargetValue() const
{
    return linkTargetValue(m_popLinkTarget->currentIndex());
}

// An image whose fields equal the opened ones shows its existing markup letter for letter. Typing
// a change and taking it back therefore brings the original spelling back too.
void winImageDialog::UpdatePreview()
{
    m_lblPreviewText->setText(imageMarkupWritten(writing, openedFields, ImageResult{shownFields()}));
}

// The texts are taken as they stand, without trimming, and the two popups give their markup values
// rather than their row captions.
ImageFields winImageDialog::shownFields() const
{
    ImageFields fields;
    fields.src = m_txtImageURL->text();
    fields.alt = m_txtAltText->text();
    fields.title = m_txtTitle->text();
    fields.width = m_txtWidth->text();
    fields.height = m_txtHeight->text();
    fields.align = GetAlignmentValue();
    fields.border = m_txtBorder->text();
    fields.linkURL = m_txtLinkURL->text();
    fields.linkTarget = GetLinkTargetValue();
    fields.linkTitle = m_txtLinkTitle->text();
    return fields;
}

void winImageDialog::ValidateInput()
{
    // Trimming serves the test only: a single blank counts as empty, while blanks around a real
    // address stay in the answer.
    const bool hasURL = !m_txtImageURL->text().trimmed().isEmpty();
    const bool hasAlt = !m_txtAltText->text().trimmed().isEmpty();
    m_btnOK->setEnabled(hasURL && hasAlt);
    m_lblRequired->setText(requiredFieldsText(hasURL, hasAlt));
    m_lblRequired->setVisible(!m_btnOK->isEnabled());
}

void winImageDialog::txtImageURL_TextChanged()
{
    UpdatePreview();
    ValidateInput();
}

// Puts the chosen file's path into the address field. A cancelled file dialog gives an empty path
// and changes nothing, nor does a path to a file that does not exist.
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
    m_txtImageURL->setText(MakePathRelative(documentFile, file.absoluteFilePath()));
    // Only an empty Alt Text is filled in, so words the user typed survive a second Browse.
    // "red_car.png" gives "red car", which is also enough to enable OK.
    if (m_txtAltText->text().trimmed().isEmpty())
        m_txtAltText->setText(altTextFromFileName(file.fileName()));
    UpdatePreview();
    ValidateInput();
}

void winImageDialog::txtTitle_TextChanged()
{
    UpdatePreview();
}

// Serves both size fields. With a captured ratio of 2 and the lock on, typing 300 as the width
// writes 150 as the height.
void winImageDialog::sizeChanged(bool widthEdited)
{
    QLineEdit *edited = widthEdited ? m_txtWidth : m_txtHeight;
    QLineEdit *other = widthEdited ? m_txtHeight : m_txtWidth;
    // The lock's own write of the other field only refreshes the preview.
    if (!m_lockWriting && m_chkMaintainAspect->isChecked() && OriginalAspectRatio > 0) {
        // An edited text that gives no size, such as an emptied field, leaves the other field as
        // it was.
        if (const std::optional<QString> size = aspectLockedSize(edited->text(), OriginalAspectRatio, widthEdited)) {
            // setText below calls this method again for the other field. Without the flag that
            // call would write back a rounded size: at a ratio of 1.5 a width of 100 gives a
            // height of 66, which would turn the width into 99 while the user types.
            m_lockWriting = true;
            other->setText(*size);
            m_lockWriting = false;
        }
    }
    UpdatePreview();
}

// Runs when a size field loses the focus, whether the lock is on or not, so ticking the box
// afterwards finds a ratio ready. If either text gives no positive number, the earlier ratio
// stays.
void winImageDialog::captureAspectRatio()
{
    if (const std::optional<double> ratio = capturedAspectRatio(m_txtWidth->text(), m_txtHeight->text()))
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

// Copies the fields before accept() ends the modal loop, since run() reads the answer right after
// it. Clearing WasCancelled is what makes result() hand the texts out.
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

// Completes a link address once its field is left, relative to the open document's folder.
void winImageDialog::txtLinkURL_FocusLost()
{
    // Only an address the user typed is completed: one prefilled from the document stays as it came.
    if (!m_txtLinkURL->isModified())
        return;
    const QString completed = completedAddress(m_txtLinkURL->text(), documentFolder(documentFile));
    if (completed != m_txtLinkURL->text()) {
        // setText also clears the field's modified flag, so leaving it again does nothing until
        // the user types once more.
        m_txtLinkURL->setText(completed);
        UpdatePreview();
    }
}

// Leaves the Result texts alone, because result() answers a removal without reading them.
void winImageDialog::btnRemove_Pressed()
{
    WasRemoved = true;
    WasCancelled = false;
    accept();
}

// Only watches: the event goes on to the base class, so the fields still handle their loss of
// focus themselves.
bool winImageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_txtWidth)
            txtWidth_FocusLost();
        else if (watched == m_txtHeight)
            txtHeight_FocusLost();
        else if (watched == m_txtLinkURL && addressFieldWasLeft(static_cast<QFocusEvent *>(event)->reason()))
            txtLinkURL_FocusLost();
    }
    return QDialog::eventFilter(watched, event);
}
