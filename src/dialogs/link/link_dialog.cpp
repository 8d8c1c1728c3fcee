#include "dialogs/link/link_dialog.h"

#include "dialogs/common/address_completion.h"
#include "dialogs/common/dialog_controls.h"
#include "dialogs/common/document_paths.h"
#include "dialogs/link/link_markup.h"
#include "document/document_state.h"
#include "platform/custom_button.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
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

} // namespace

winLinkDialog::winLinkDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winLinkDialog"));
    applyDialogWindowSettings(this, QStringLiteral("Insert/Edit Link"), kDesignSize, QSize(500, 280), QSize(600, 320),
                              DialogSizing::WithinLimits);
    createControls();
}

template <typename T> T *winLinkDialog::named(const char *name) const
{
    return findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

QLabel *winLinkDialog::lblLinkText() const
{
    return named<QLabel>("lblLinkText");
}
QLineEdit *winLinkDialog::txtLinkText() const
{
    return named<QLineEdit>("txtLinkText");
}
QLabel *winLinkDialog::lblURL() const
{
    return named<QLabel>("lblURL");
}
QLineEdit *winLinkDialog::txtURL() const
{
    return named<QLineEdit>("txtURL");
}
QPushButton *winLinkDialog::btnBrowse() const
{
    return named<QPushButton>("btnBrowse");
}
QLabel *winLinkDialog::lblTarget() const
{
    return named<QLabel>("lblTarget");
}
QComboBox *winLinkDialog::popTarget() const
{
    return named<QComboBox>("popTarget");
}
QLabel *winLinkDialog::lblTitle() const
{
    return named<QLabel>("lblTitle");
}
QLineEdit *winLinkDialog::txtTitle() const
{
    return named<QLineEdit>("txtTitle");
}
QLabel *winLinkDialog::lblPreview() const
{
    return named<QLabel>("lblPreview");
}
QLabel *winLinkDialog::lblPreviewText() const
{
    return named<QLabel>("lblPreviewText");
}
CustomButton *winLinkDialog::btnOK() const
{
    return named<CustomButton>("btnOK");
}
CustomButton *winLinkDialog::btnCancel() const
{
    return named<CustomButton>("btnCancel");
}
CustomButton *winLinkDialog::btnRemove() const
{
    return named<CustomButton>("btnRemove");
}

void winLinkDialog::createControls()
{
    addDialogLabel(this, QStringLiteral("lblLinkText"), QStringLiteral("Link Text:"), QRect(20, 20, 80, 20),
                   kLockLeftTop, 14);
    QLineEdit *linkText = addDialogField(this, QStringLiteral("txtLinkText"), QRect(110, 20, 420, 22),
                                         kLockLeftTopRight, QStringLiteral("Text to display for the link"));
    addDialogLabel(this, QStringLiteral("lblURL"), QStringLiteral("URL:"), QRect(20, 55, 80, 20), kLockLeftTop, 14);
    QLineEdit *url = addDialogField(this, QStringLiteral("txtURL"), QRect(110, 55, 340, 22), kLockLeftTopRight,
                                    QStringLiteral("https://example.com or local file path"));
    url->installEventFilter(this);
    QPushButton *browse = addDialogPushButton(this, QStringLiteral("btnBrowse"), QStringLiteral("Browse..."),
                                              QRect(460, 55, 70, 22), kLockTopRight);
    browse->setToolTip(QStringLiteral("Browse for local file"));
    // Return on Browse is OK, as in the fields around it: the file dialog opens from the button only.
    browse->installEventFilter(this);

    addDialogLabel(this, QStringLiteral("lblTarget"), QStringLiteral("Target:"), QRect(20, 90, 80, 20), kLockLeftTop,
                   14);
    QComboBox *target = addDialogPopup(this, QStringLiteral("popTarget"),
                                       {QStringLiteral("Same Window"), QStringLiteral("New Window (_blank)"),
                                        QStringLiteral("New Tab (_blank)"), QStringLiteral("Parent Frame (_parent)"),
                                        QStringLiteral("Top Frame (_top)")},
                                       QRect(110, 90, 200, 22), kLockLeftTopRight, 14);

    addDialogLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Title:"), QRect(20, 125, 80, 20), kLockLeftTop,
                   14);
    QLineEdit *title = addDialogField(this, QStringLiteral("txtTitle"), QRect(110, 125, 420, 22), kLockLeftTopRight,
                                      QStringLiteral("Optional tooltip text"));

    addDialogLabel(this, QStringLiteral("lblPreview"), QStringLiteral("Preview:"), QRect(20, 160, 80, 20), kLockLeftTop,
                   12, true);
    QLabel *preview =
        addDialogLabel(this, QStringLiteral("lblPreviewText"), QStringLiteral("<a href=\"\">Link Text</a>"),
                       QRect(110, 160, 420, 40), kLockLeftTopRight, 12, false, QColor(0x00, 0x66, 0xCC));
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview->setFont(underlined(preview->font()));

    CustomButton *ok = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(375, 230, 70, 30),
                                       kLockRightBottom, roleButtonColors(ButtonRole::Confirm));
    ok->setEnabled(false);
    CustomButton *cancel =
        addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(460, 230, 70, 30),
                        kLockRightBottom, roleButtonColors(ButtonRole::Cancel));
    CustomButton *remove =
        addDialogButton(this, QStringLiteral("btnRemove"), QStringLiteral("Remove Link"), QRect(20, 230, 120, 30),
                        kLockLeftBottom, roleButtonColors(ButtonRole::Cancel));
    remove->setVisible(false);
    // Tab goes through the fields, then OK, Cancel and Remove Link; Return in a field, on Browse or on the
    // popup is OK.
    finishOnReturn(this, ok);
    // The target popup narrows with the window: the window keeps it wide enough for its longest row.
    keepWholeAtMinimumWidth(this, target);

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

std::optional<LinkResult> winLinkDialog::GetLinkInfo(const LinkRequest &request)
{
    return Prompts::showDialog(request);
}

std::optional<LinkResult> winLinkDialog::run(const LinkRequest &request)
{
    winLinkDialog dialog(dialogParent());
    dialog.fill(request);
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    return LinkResult{{dialog.ResultLinkText, dialog.ResultURL, dialog.ResultTarget, dialog.ResultTitle},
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
    preview->setText(
        linkPreviewText(linkText->text(), url->text(), GetTargetValue(), title ? title->text() : QString()));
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
    // Return in the address field, or a click on OK (which leaves the focus there), answers the address
    // as leaving the field would have completed it.
    txtURL_FocusLost();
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
    if (event->type() == QEvent::KeyPress && watched == btnBrowse()) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (btnOK()->isEnabled())
                btnOK()->click();
            return true;
        }
    }
    // The address is completed when the focus moves on inside the dialog, not when another window (the
    // file dialog of Browse) takes it.
    if (event->type() == QEvent::FocusOut && watched == txtURL()
        && addressFieldWasLeft(static_cast<QFocusEvent *>(event)->reason()))
        txtURL_FocusLost();
    return QDialog::eventFilter(watched, event);
}
