#include "dialogs/image/image_dialog.h"

#include "app/win_main.h"
#include "dialogs/common/dialog_controls.h"
#include "dialogs/link/link_text.h"
#include "document/document_state.h"
#include "mainwindow/control_table.h"
#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QSize kDesignSize(600, 502);
const QSize kLargestSize(700, 600);

QFont italicFont(int pixelSize)
{
    QFont font = systemFont(pixelSize);
    font.setItalic(true);
    return font;
}

void setTextColor(QWidget *w, const QColor &text, bool whiteField)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    if (whiteField)
        p.setColor(QPalette::Base, Qt::white);
    w->setPalette(p);
}

} // namespace

winImageDialog::winImageDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winImageDialog"));
    setWindowTitle(QStringLiteral("Insert/Edit Image"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(kDesignSize);
    setMaximumSize(kLargestSize);
    resize(kDesignSize);
    setupControls();
    // The window's Opening: its controls exist, the request's values are not in yet.
    Event_Opening();
}

void winImageDialog::setupControls()
{
    Anchoring *window = Anchoring::of(this, kDesignSize);
    // Places a control at its window-coordinate bounds, in the window or in a group box.
    const auto place = [&](QWidget *control, const char *name, QWidget *box, const QRect &bounds, EdgeLocks locks) {
        control->setObjectName(QLatin1String(name));
        if (auto *group = qobject_cast<QGroupBox *>(box)) {
            control->setParent(group);
            Anchoring::of(group, group->size())->place(control, bounds.translated(-group->pos()), locks);
        } else {
            window->place(control, bounds, locks);
        }
        control->show();
    };
    const EdgeLocks lt{true, true, false, false};
    const EdgeLocks ltr{true, true, true, false};
    const EdgeLocks tr{false, true, true, false};
    const auto label = [&](const char *name, QWidget *box, const QRect &bounds, const QString &text,
                           const QFont &font = systemFont(14), const QColor &colour = Qt::black) {
        auto *l = new QLabel(text, this);
        l->setFont(font);
        l->setTextFormat(Qt::PlainText);
        setTextColor(l, colour, false);
        place(l, name, box, bounds, lt);
        return l;
    };
    const auto field = [&](const char *name, QWidget *box, const QRect &bounds, EdgeLocks locks, const QString &hint,
                           const QString &text = QString()) {
        auto *f = new QLineEdit(this);
        setTextColor(f, Qt::black, true);
        f->setText(text);
        f->setPlaceholderText(hint);
        place(f, name, box, bounds, locks);
        return f;
    };
    const auto group = [&](const char *name, const QRect &bounds, EdgeLocks locks, const QString &caption) {
        auto *g = new QGroupBox(caption, this);
        g->setFont(systemFont(14));
        g->resize(bounds.size());
        place(g, name, nullptr, bounds, locks);
        return g;
    };
    const auto button = [&](const char *name, const QRect &bounds, EdgeLocks locks, const QString &caption, bool bold,
                            const QColor &face, const QColor &border) {
        auto *b = new CustomButton(this);
        b->setAutoDefault(false);
        b->setText(caption);
        b->setFont(systemFont(14, bold));
        applyProgramButtonStyle(*b, dialogButtonColors(face, border));
        takeTabFocus(b);
        place(b, name, nullptr, bounds, locks);
        return b;
    };
    const auto popup = [&](const char *name, QWidget *box, const QRect &bounds, EdgeLocks locks, const QStringList &rows) {
        auto *p = new QComboBox(this);
        p->setFont(systemFont(14));
        p->addItems(rows);
        p->setCurrentIndex(0);
        place(p, name, box, bounds, locks);
        return p;
    };

    const QColor green(0x00, 0x80, 0x00), red(0xF0, 0x00, 0x00);
    // Each control receives its first values before its handlers are connected, so they run for nothing
    // the layout sets.
    label("lblImageURL", nullptr, {20, 20, 90, 20}, QStringLiteral("Image URL:"));
    QLineEdit *url = field("txtImageURL", nullptr, {120, 20, 372, 22}, ltr,
                           QStringLiteral("http://example.com/image.jpg or local/path/image.png"));
    connect(url, &QLineEdit::textChanged, this, &winImageDialog::txtImageURL_TextChanged);
    CustomButton *browse = button("btnBrowse", {500, 20, 80, 22}, tr, QStringLiteral("Browse..."), false,
                                  QColor(0xE0, 0xE0, 0xE0), green);
    connect(browse, &QPushButton::clicked, this, &winImageDialog::btnBrowse_Pressed);
    label("lblAltText", nullptr, {20, 55, 90, 20}, QStringLiteral("Alt Text:"));
    QLineEdit *alt = field("txtAltText", nullptr, {120, 55, 460, 22}, ltr, QStringLiteral("Descriptive text for accessibility"));
    connect(alt, &QLineEdit::textChanged, this, &winImageDialog::txtImageURL_TextChanged);
    label("lblTitle", nullptr, {20, 90, 90, 20}, QStringLiteral("Title:"));
    QLineEdit *title = field("txtTitle", nullptr, {120, 90, 460, 22}, ltr, QStringLiteral("Optional tooltip text"));
    connect(title, &QLineEdit::textChanged, this, &winImageDialog::txtTitle_TextChanged);

    QGroupBox *dimensions = group("grpDimensions", {20, 125, 280, 80}, lt, QStringLiteral("Dimensions"));
    label("lblWidth", dimensions, {30, 150, 50, 20}, QStringLiteral("Width:"));
    QLineEdit *width = field("txtWidth", dimensions, {85, 150, 60, 22}, lt, QString());
    connect(width, &QLineEdit::textChanged, this, &winImageDialog::txtWidth_TextChanged);
    width->installEventFilter(this);
    label("lblHeight", dimensions, {155, 150, 55, 20}, QStringLiteral("Height:"));
    QLineEdit *height = field("txtHeight", dimensions, {215, 150, 60, 22}, lt, QString());
    connect(height, &QLineEdit::textChanged, this, &winImageDialog::txtHeight_TextChanged);
    height->installEventFilter(this);
    auto *aspect = new QCheckBox(QStringLiteral("Maintain aspect ratio"), this);
    aspect->setFont(systemFont(12));
    place(aspect, "chkMaintainAspect", dimensions, {30, 178, 170, 20}, lt);

    QGroupBox *alignment = group("grpAlignment", {320, 125, 260, 80}, ltr, QStringLiteral("Alignment"));
    // The popup and the border field keep their size when the window widens, so neither runs under the
    // other's label.
    QComboBox *align = popup("popAlignment", alignment, {330, 150, 100, 22}, lt,
                             {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right"),
                              QStringLiteral("Center"), QStringLiteral("Top"), QStringLiteral("Middle"),
                              QStringLiteral("Bottom")});
    connect(align, &QComboBox::currentIndexChanged, this, &winImageDialog::popAlignment_SelectionChanged);
    label("lblBorder", alignment, {443, 150, 57, 20}, QStringLiteral("Border:"));
    QLineEdit *border = field("txtBorder", alignment, {505, 150, 60, 22}, lt, QStringLiteral("0"), QStringLiteral("0"));
    connect(border, &QLineEdit::textChanged, this, &winImageDialog::txtTitle_TextChanged);

    label("lblPreview", nullptr, {20, 220, 80, 20}, QStringLiteral("Preview:"), systemFont(12, true));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    QLabel *preview = label("lblPreviewText", nullptr, {20, 245, 560, 57}, QStringLiteral("<img src=\"\" alt=\"\" />"),
                            mono, QColor(0x66, 0x66, 0x66));
    preview->setWordWrap(true);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    window->place(preview, {20, 245, 560, 57}, {true, true, true, true});

    const EdgeLocks rb{false, false, true, true};
    CustomButton *ok = button("btnOK", {425, 457, 70, 30}, rb, QStringLiteral("OK"), true, QColor(0x80, 0xFF, 0x80), green);
    ok->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, &winImageDialog::btnOK_Pressed);
    CustomButton *cancel = button("btnCancel", {510, 457, 70, 30}, rb, QStringLiteral("Cancel"), true,
                                  QColor(0xFF, 0xA2, 0xA2), red);
    connect(cancel, &QPushButton::clicked, this, &winImageDialog::btnCancel_Pressed);

    // The link's group keeps to the bottom, so the preview above it takes the height the window gains.
    QGroupBox *link =
        group("grpLink", {20, 314, 560, 120}, {true, false, true, true}, QStringLiteral("Link (Optional)"));
    label("lblLinkURL", link, {30, 339, 80, 20}, QStringLiteral("Link URL:"));
    QLineEdit *linkURL = field("txtLinkURL", link, {120, 339, 450, 22}, ltr,
                               QStringLiteral("http://example.com or page.html"));
    connect(linkURL, &QLineEdit::textChanged, this, &winImageDialog::txtTitle_TextChanged);
    linkURL->installEventFilter(this);
    label("lblLinkTarget", link, {30, 369, 80, 20}, QStringLiteral("Target:"));
    QComboBox *target = popup("popLinkTarget", link, {120, 369, 195, 22}, lt,
                              {QStringLiteral("Same Window"), QStringLiteral("New Window (_blank)"),
                               QStringLiteral("Parent Frame (_parent)"), QStringLiteral("Top Frame (_top)")});
    connect(target, &QComboBox::currentIndexChanged, this, &winImageDialog::popAlignment_SelectionChanged);
    label("lblLinkTitle", link, {325, 369, 80, 20}, QStringLiteral("Link Title:"));
    QLineEdit *linkTitle = field("txtLinkTitle", link, {410, 369, 160, 22}, ltr, QStringLiteral("Optional tooltip"));
    connect(linkTitle, &QLineEdit::textChanged, this, &winImageDialog::txtTitle_TextChanged);
    QLabel *note = label("lblLinkNote", link, {30, 404, 540, 20},
                         QStringLiteral("Leave Link URL empty if you don't want the image to be clickable"),
                         italicFont(12), QColor(0x66, 0x66, 0x66));
    Anchoring::forChild(note)->place(note, note->geometry(), ltr);

    const EdgeLocks lb{true, false, false, true};
    CustomButton *remove = button("btnRemove", {20, 457, 130, 30}, lb, QStringLiteral("Remove Image"), true,
                                  QColor(0xFF, 0xA2, 0xA2), red);
    remove->hide();
    connect(remove, &QPushButton::clicked, this, &winImageDialog::btnRemove_Pressed);

    // Tab goes through the fields top to bottom, the link's included, then OK, Cancel and Remove Image;
    // Return in a field or on a popup is OK.
    setTabOrder(linkTitle, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, remove);
    finishOnReturn(this, ok);
}

template <typename T> T *winImageDialog::named(const char *name) const
{
    return findChild<T *>(QLatin1String(name));
}

QLineEdit *winImageDialog::txtImageURL() const { return named<QLineEdit>("txtImageURL"); }
CustomButton *winImageDialog::btnBrowse() const { return named<CustomButton>("btnBrowse"); }
QLineEdit *winImageDialog::txtAltText() const { return named<QLineEdit>("txtAltText"); }
QLineEdit *winImageDialog::txtTitle() const { return named<QLineEdit>("txtTitle"); }
QGroupBox *winImageDialog::grpDimensions() const { return named<QGroupBox>("grpDimensions"); }
QLineEdit *winImageDialog::txtWidth() const { return named<QLineEdit>("txtWidth"); }
QLineEdit *winImageDialog::txtHeight() const { return named<QLineEdit>("txtHeight"); }
QCheckBox *winImageDialog::chkMaintainAspect() const { return named<QCheckBox>("chkMaintainAspect"); }
QGroupBox *winImageDialog::grpAlignment() const { return named<QGroupBox>("grpAlignment"); }
QComboBox *winImageDialog::popAlignment() const { return named<QComboBox>("popAlignment"); }
QLineEdit *winImageDialog::txtBorder() const { return named<QLineEdit>("txtBorder"); }
QLabel *winImageDialog::lblPreview() const { return named<QLabel>("lblPreview"); }
QLabel *winImageDialog::lblPreviewText() const { return named<QLabel>("lblPreviewText"); }
CustomButton *winImageDialog::btnOK() const { return named<CustomButton>("btnOK"); }
CustomButton *winImageDialog::btnCancel() const { return named<CustomButton>("btnCancel"); }
QGroupBox *winImageDialog::grpLink() const { return named<QGroupBox>("grpLink"); }
QLineEdit *winImageDialog::txtLinkURL() const { return named<QLineEdit>("txtLinkURL"); }
QComboBox *winImageDialog::popLinkTarget() const { return named<QComboBox>("popLinkTarget"); }
QLineEdit *winImageDialog::txtLinkTitle() const { return named<QLineEdit>("txtLinkTitle"); }
QLabel *winImageDialog::lblLinkNote() const { return named<QLabel>("lblLinkNote"); }
CustomButton *winImageDialog::btnRemove() const { return named<CustomButton>("btnRemove"); }

void winImageDialog::prefill(const ImageRequest &r)
{
    WasCancelled = true;
    const auto fill = [](QLineEdit *f, const QString &value) {
        if (f && !value.isEmpty())
            f->setText(value);
    };
    fill(txtImageURL(), r.src);
    fill(txtAltText(), r.alt);
    fill(txtTitle(), r.title);
    fill(txtWidth(), r.width);
    fill(txtHeight(), r.height);
    fill(txtBorder(), r.border);
    if (!r.align.isEmpty())
        popAlignment()->setCurrentIndex(alignmentRow(r.align));
    fill(txtLinkURL(), r.linkURL);
    fill(txtLinkTitle(), r.linkTitle);
    if (!r.linkTarget.isEmpty())
        popLinkTarget()->setCurrentIndex(linkTargetRow(r.linkTarget));
    btnRemove()->setVisible(r.isExisting);
    documentFile = r.documentFile;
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
    return ImageResult{ResultSrc,    ResultAlt,     ResultTitle,      ResultWidth,     ResultHeight, ResultAlign,
                       ResultBorder, ResultLinkURL, ResultLinkTarget, ResultLinkTitle, false};
}

ImageDialogAnswer winImageDialog::GetImageInfo(const QString &src, const QString &alt, const QString &title,
                                               const QString &width, const QString &height, const QString &align,
                                               const QString &border, const QString &linkURL,
                                               const QString &linkTarget, const QString &linkTitle, bool isExisting)
{
    const winMain *w = winMain::existingInstance();
    const ImageRequest request{src,        alt,       title,      width, height, align, border, linkURL,
                               linkTarget, linkTitle, isExisting, w ? w->document().currentFile : QString()};
    ImageDialogAnswer answer;
    if (const std::optional<ImageResult> r = Prompts::showDialog(request)) {
        static_cast<ImageResult &>(answer) = *r;
        answer.cancelled = false;
    }
    return answer;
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
    const auto text = [](const QLineEdit *f) { return f ? f->text() : QString(); };
    ImageResult fields;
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
    label->setText(imagePreviewMarkup(fields));
}

void winImageDialog::ValidateInput()
{
    QLineEdit *url = txtImageURL();
    QLineEdit *alt = txtAltText();
    CustomButton *ok = btnOK();
    if (!url || !alt || !ok)
        return;
    ok->setEnabled(!url->text().trimmed().isEmpty() && !alt->text().trimmed().isEmpty());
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
    ResultSrc = txtImageURL()->text();
    ResultAlt = txtAltText()->text();
    ResultTitle = txtTitle()->text();
    ResultWidth = txtWidth()->text();
    ResultHeight = txtHeight()->text();
    ResultAlign = GetAlignmentValue();
    ResultBorder = txtBorder()->text();
    ResultLinkURL = txtLinkURL()->text();
    ResultLinkTarget = GetLinkTargetValue();
    ResultLinkTitle = txtLinkTitle()->text();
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
