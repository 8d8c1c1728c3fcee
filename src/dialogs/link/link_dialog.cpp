#include "dialogs/link/link_dialog.h"

#include "dialogs/common/dialog_controls.h"
#include "dialogs/common/document_paths.h"
#include "dialogs/link/link_text.h"
#include "document/document_state.h"
#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace {

const QSize kDesignSize(550, 280);

QFont underlined(QFont font)
{
    font.setUnderline(true);
    return font;
}

void setTextColors(QWidget *w, const QColor &text, const QColor &base = QColor())
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    if (base.isValid())
        p.setColor(QPalette::Base, base);
    w->setPalette(p);
}

// The dialog's role colours: green for OK, red for Cancel and Remove Link.
CustomButton::Colors roleColors(const QColor &face, const QColor &border)
{
    CustomButton::Colors c;
    c.button = c.buttonDown = c.buttonHover = c.focus = face;
    c.border = c.splitLine = border;
    c.text = QColor(0, 0, 0);
    c.disabledButton = QColor(0xB0, 0xB0, 0xB0);
    c.disabledText = QColor(0xE0, 0xE0, 0xE0);
    c.disabledBorder = QColor(0, 0, 0);
    return c;
}

} // namespace

winLinkDialog::winLinkDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("winLinkDialog"));
    setWindowTitle(QStringLiteral("Insert/Edit Link"));
    setModal(true);
    resize(kDesignSize);
    setMinimumSize(500, 280);
    setMaximumSize(600, 320);
    createControls();
}

template <typename T> T *winLinkDialog::named(const char *name) const
{
    return findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

QLabel *winLinkDialog::lblLinkText() const { return named<QLabel>("lblLinkText"); }
QLineEdit *winLinkDialog::txtLinkText() const { return named<QLineEdit>("txtLinkText"); }
QLabel *winLinkDialog::lblURL() const { return named<QLabel>("lblURL"); }
QLineEdit *winLinkDialog::txtURL() const { return named<QLineEdit>("txtURL"); }
QPushButton *winLinkDialog::btnBrowse() const { return named<QPushButton>("btnBrowse"); }
QLabel *winLinkDialog::lblTarget() const { return named<QLabel>("lblTarget"); }
QComboBox *winLinkDialog::popTarget() const { return named<QComboBox>("popTarget"); }
QLabel *winLinkDialog::lblTitle() const { return named<QLabel>("lblTitle"); }
QLineEdit *winLinkDialog::txtTitle() const { return named<QLineEdit>("txtTitle"); }
QLabel *winLinkDialog::lblPreview() const { return named<QLabel>("lblPreview"); }
QLabel *winLinkDialog::lblPreviewText() const { return named<QLabel>("lblPreviewText"); }
CustomButton *winLinkDialog::btnOK() const { return named<CustomButton>("btnOK"); }
CustomButton *winLinkDialog::btnCancel() const { return named<CustomButton>("btnCancel"); }
CustomButton *winLinkDialog::btnRemove() const { return named<CustomButton>("btnRemove"); }

void winLinkDialog::createControls()
{
    Anchoring *anchoring = Anchoring::of(this, kDesignSize);
    const EdgeLocks leftTop{true, true, false, false};
    const EdgeLocks leftTopRight{true, true, true, false};
    const EdgeLocks topRight{false, true, true, false};
    const EdgeLocks rightBottom{false, false, true, true};
    const EdgeLocks leftBottom{true, false, false, true};

    const auto label = [&](const char *name, const QRect &rect, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setFont(systemFont(14));
        setTextColors(l, QColor(0, 0, 0));
        anchoring->place(l, rect, leftTop);
        return l;
    };
    const auto field = [&](const char *name, const QRect &rect, const QString &hint) {
        auto *f = new QLineEdit(this);
        f->setObjectName(QLatin1String(name));
        f->setPlaceholderText(hint);
        f->setFont(systemFont(0));
        setTextColors(f, QColor(0, 0, 0), QColor(0xFF, 0xFF, 0xFF));
        anchoring->place(f, rect, leftTopRight);
        return f;
    };
    const auto roleButton = [&](const char *name, const QRect &rect, const QString &caption,
                                const CustomButton::Colors &colors, EdgeLocks locks) {
        auto *b = new CustomButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setFont(systemFont(14, true));
        b->setColors(colors);
        b->setArcSize(8);
        b->setHasBorder(true);
        takeTabFocus(b);
        anchoring->place(b, rect, locks);
        return b;
    };

    label("lblLinkText", QRect(20, 20, 80, 20), QStringLiteral("Link Text:"));
    QLineEdit *linkText = field("txtLinkText", QRect(110, 20, 420, 22), QStringLiteral("Text to display for the link"));
    label("lblURL", QRect(20, 55, 80, 20), QStringLiteral("URL:"));
    QLineEdit *url = field("txtURL", QRect(110, 55, 340, 22), QStringLiteral("https://example.com or local file path"));
    url->installEventFilter(this);

    auto *browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    browse->setToolTip(QStringLiteral("Browse for local file"));
    browse->setFont(systemFont(0));
    browse->setAutoDefault(false);
    browse->setDefault(false);
    anchoring->place(browse, QRect(460, 55, 70, 22), topRight);

    label("lblTarget", QRect(20, 90, 80, 20), QStringLiteral("Target:"));
    auto *target = new QComboBox(this);
    target->setObjectName(QStringLiteral("popTarget"));
    target->addItems({QStringLiteral("Same Window"), QStringLiteral("New Window (_blank)"),
                      QStringLiteral("New Tab (_blank)"), QStringLiteral("Parent Frame (_parent)"),
                      QStringLiteral("Top Frame (_top)")});
    target->setCurrentIndex(0);
    target->setFont(systemFont(14));
    anchoring->place(target, QRect(110, 90, 200, 22), leftTopRight);

    label("lblTitle", QRect(20, 125, 80, 20), QStringLiteral("Title:"));
    QLineEdit *title = field("txtTitle", QRect(110, 125, 420, 22), QStringLiteral("Optional tooltip text"));

    QLabel *previewCaption = label("lblPreview", QRect(20, 160, 80, 20), QStringLiteral("Preview:"));
    previewCaption->setFont(systemFont(12, true));
    auto *preview = new QLabel(QStringLiteral("<a href=\"\">Link Text</a>"), this);
    preview->setObjectName(QStringLiteral("lblPreviewText"));
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview->setFont(underlined(systemFont(12)));
    setTextColors(preview, QColor(0x00, 0x66, 0xCC));
    anchoring->place(preview, QRect(110, 160, 420, 40), leftTopRight);

    const CustomButton::Colors green = roleColors(QColor(0x80, 0xFF, 0x80), QColor(0x00, 0x80, 0x00));
    const CustomButton::Colors red = roleColors(QColor(0xFF, 0xA2, 0xA2), QColor(0xF0, 0x00, 0x00));
    CustomButton *ok = roleButton("btnOK", QRect(375, 230, 70, 30), QStringLiteral("OK"), green, rightBottom);
    ok->setEnabled(false);
    CustomButton *cancel = roleButton("btnCancel", QRect(460, 230, 70, 30), QStringLiteral("Cancel"), red, rightBottom);
    CustomButton *remove =
        roleButton("btnRemove", QRect(20, 230, 120, 30), QStringLiteral("Remove Link"), red, leftBottom);
    remove->setVisible(false);
    // Tab goes through the fields, then OK, Cancel and Remove Link; Return in a field or on the popup is OK.
    finishOnReturn(this, ok);

    const auto previewAndValidate = [this] {
        UpdatePreview();
        ValidateInput();
    };
    connect(linkText, &QLineEdit::textChanged, this, previewAndValidate);
    connect(url, &QLineEdit::textChanged, this, previewAndValidate);
    connect(browse, &QPushButton::clicked, this, &winLinkDialog::btnBrowse_Pressed);
    connect(target, &QComboBox::currentIndexChanged, this, &winLinkDialog::UpdatePreview);
    connect(title, &QLineEdit::textChanged, this, &winLinkDialog::UpdatePreview);
    connect(ok, &QPushButton::clicked, this, &winLinkDialog::btnOK_Pressed);
    connect(cancel, &QPushButton::clicked, this, &winLinkDialog::btnCancel_Pressed);
    connect(remove, &QPushButton::clicked, this, &winLinkDialog::btnRemove_Pressed);
}

void winLinkDialog::fill(const LinkRequest &request)
{
    WasCancelled = true;
    CurrentPagePath = request.pagePath;
    if (CustomButton *remove = btnRemove())
        remove->setVisible(request.isExisting);
    if (!request.linkText.isEmpty())
        txtLinkText()->setText(request.linkText);
    if (!request.url.isEmpty())
        txtURL()->setText(request.url);
    if (!request.title.isEmpty())
        txtTitle()->setText(request.title);
    const int row = targetRow(request.target);
    if (row >= 0)
        popTarget()->setCurrentIndex(row);
}

LinkDialogAnswer winLinkDialog::GetLinkInfo(const QString &linkText, const QString &url, const QString &target,
                                            const QString &title, const QString &pagePath, bool isExisting)
{
    const std::optional<LinkResult> result =
        Prompts::showDialog(LinkRequest{linkText, url, target, title, pagePath, isExisting});
    LinkDialogAnswer answer;
    if (!result)
        return answer;
    answer.cancelled = false;
    answer.removed = result->removed;
    if (!answer.removed) {
        answer.linkText = result->linkText;
        answer.url = result->url;
        answer.target = result->target;
        answer.title = result->title;
    }
    return answer;
}

std::optional<LinkResult> winLinkDialog::run(const LinkRequest &request)
{
    winLinkDialog dialog(QApplication::activeWindow());
    dialog.fill(request);
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    return LinkResult{dialog.ResultLinkText, dialog.ResultURL, dialog.ResultTarget, dialog.ResultTitle,
                      dialog.WasRemoved};
}

QString winLinkDialog::GetTargetValue() const
{
    const QComboBox *target = popTarget();
    return target ? targetForRow(target->currentIndex()) : QString();
}

void winLinkDialog::UpdatePreview()
{
    QLineEdit *linkText = txtLinkText();
    QLineEdit *url = txtURL();
    QLabel *preview = lblPreviewText();
    if (!linkText || !url || !preview)
        return;
    const QLineEdit *title = txtTitle();
    preview->setText(linkPreviewText(linkText->text(), url->text(), GetTargetValue(), title ? title->text() : QString()));
}

void winLinkDialog::ValidateInput()
{
    QLineEdit *linkText = txtLinkText();
    QLineEdit *url = txtURL();
    CustomButton *ok = btnOK();
    if (!linkText || !url || !ok)
        return;
    ok->setEnabled(!linkText->text().trimmed().isEmpty() && !url->text().trimmed().isEmpty());
}

void winLinkDialog::Event_Opening()
{
    if (QLineEdit *linkText = txtLinkText())
        linkText->setFocus(Qt::OtherFocusReason);
    UpdatePreview();
    ValidateInput();
}

void winLinkDialog::btnOK_Pressed()
{
    // OK is a button that never takes the focus: it acts only while validation allows it.
    if (!btnOK()->isEnabled())
        return;
    ResultLinkText = txtLinkText()->text();
    ResultURL = txtURL()->text();
    ResultTarget = GetTargetValue();
    ResultTitle = txtTitle()->text();
    WasCancelled = false;
    accept();
}

void winLinkDialog::btnCancel_Pressed()
{
    WasCancelled = true;
    reject();
}

void winLinkDialog::btnRemove_Pressed()
{
    WasRemoved = true;
    WasCancelled = false;
    accept();
}

QString winLinkDialog::browseFilter()
{
    const struct {
        const char *description;
        QStringList extensions;
    } groups[] = {
        {"Web Files", {"html", "htm", "php", "asp", "aspx", "jsp"}},
        {"Images", {"jpg", "jpeg", "png", "gif", "svg", "webp", "bmp"}},
        {"Documents", {"pdf", "doc", "docx", "txt", "rtf"}},
        {"Media", {"mp4", "mp3", "wav", "avi", "mov"}},
    };
    QStringList filters{QStringLiteral("All Files (*)")};
    for (const auto &g : groups) {
        QStringList patterns;
        for (const QString &e : g.extensions)
            patterns << QStringLiteral("*.") + e;
        for (const QString &e : g.extensions)
            patterns << QStringLiteral("*.") + e.toUpper();
        filters << QLatin1String(g.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

void winLinkDialog::btnBrowse_Pressed()
{
    // The page's folder holds the files a page links to; without a page, the user's home.
    const QString pageFolder = CurrentPagePath.isEmpty() ? QString() : QFileInfo(CurrentPagePath).absolutePath();
    const QString chosen = Prompts::instance().openFileName(QStringLiteral("Select File to Link"), browseFilter(),
                                                            pageFolder.isEmpty() ? QDir::homePath() : pageFolder);
    if (chosen.isEmpty())
        return;
    const QString name = QFileInfo(chosen).fileName();
    const QString address = pageFolder.isEmpty() ? percentEncodedPath(name) : CreateRelativePath(chosen, pageFolder);
    txtURL()->setText(address);
    if (txtLinkText()->text().trimmed().isEmpty())
        txtLinkText()->setText(linkTextForFile(name));
    UpdatePreview();
    ValidateInput();
}

void winLinkDialog::txtURL_FocusLost()
{
    QLineEdit *url = txtURL();
    // Only an address the user typed is completed: one prefilled from the document or written by Browse
    // stays as it came.
    if (!url || !url->isModified())
        return;
    const QString completed = completedAddress(url->text(), documentFolder(CurrentPagePath));
    if (completed != url->text()) {
        url->setText(completed);
        UpdatePreview();
    }
}

void winLinkDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Opening();
    }
}

bool winLinkDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The address is completed when the focus moves on inside the dialog, not when another window (the
    // file dialog of Browse) takes it.
    if (event->type() == QEvent::FocusOut && watched == txtURL()
        && addressFieldWasLeft(static_cast<QFocusEvent *>(event)->reason()))
        txtURL_FocusLost();
    return QDialog::eventFilter(watched, event);
}
