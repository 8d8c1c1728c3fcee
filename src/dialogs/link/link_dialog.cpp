/*
 * Runs the modal link dialog from request to answer. GetLinkInfo hands the request to Prompts,
 * while run builds a dialog, fills it, waits in exec and turns the Result members into a
 * LinkResult. While it is open, edits flow through textChanged and currentIndexChanged into the
 * preview, and the two required fields also decide whether OK is enabled. The handlers for OK,
 * Cancel and Remove Link record the outcome in WasCancelled and WasRemoved before they close the
 * dialog, because run looks at those flags and not at the return value of exec.
 */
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

// The rectangles in createControls are measured for this width: a field at 110 that is 420 wide
// ends at 530, which leaves the same margin of 20 as on the left.
const QSize kDesignSize(550, 280);

// Works on its own copy of the font; the caller has to hand the result back with setFont for it to
// show.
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

// Creates the controls first and connects their signals last: UpdatePreview and ValidateInput read
// several controls at once, and the pointers have no value until they are assigned here.
void winLinkDialog::createControls()
{
    m_lblLinkText = addDialogLabel(this, QStringLiteral("lblLinkText"), QStringLiteral("Link Text:"),
                                   QRect(20, 20, 80, 20), kLockLeftTop, 14);
    m_txtLinkText = addDialogField(this, QStringLiteral("txtLinkText"), QRect(110, 20, 420, 22), kLockLeftTopRight,
                                   QStringLiteral("Text to display for the link"));
    m_lblURL =
        addDialogLabel(this, QStringLiteral("lblURL"), QStringLiteral("URL:"), QRect(20, 55, 80, 20), kLockLeftTop, 14);
    m_txtURL = addDialogField(this, QStringLiteral("txtURL"), QRect(110, 55, 340, 22), kLockLeftTopRight,
                              QStringLiteral("https://example.com or local file path"));
    // Lets eventFilter see the focus leave the field, which is when a typed address is completed.
    m_txtURL->installEventFilter(this);
    m_btnBrowse = addDialogPushButton(this, QStringLiteral("btnBrowse"), QStringLiteral("Browse..."),
                                      QRect(460, 55, 70, 22), kLockTopRight);
    m_btnBrowse->setToolTip(QStringLiteral("Browse for local file"));
    // Return on Browse is OK, as in the fields around it: the file dialog opens from the button only.
    m_btnBrowse->installEventFilter(this);

    m_lblTarget = addDialogLabel(this, QStringLiteral("lblTarget"), QStringLiteral("Target:"), QRect(20, 90, 80, 20),
                                 kLockLeftTop, 14);
    m_popTarget = addDialogPopup(this, QStringLiteral("popTarget"),
                                 {QStringLiteral("Same Window"), QStringLiteral("New Window (_blank)"),
                                  QStringLiteral("New Tab (_blank)"), QStringLiteral("Parent Frame (_parent)"),
                                  QStringLiteral("Top Frame (_top)")},
                                 QRect(110, 90, 200, 22), kLockLeftTopRight, 14);

    m_lblTitle = addDialogLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Title:"), QRect(20, 125, 80, 20),
                                kLockLeftTop, 14);
    m_txtTitle = addDialogField(this, QStringLiteral("txtTitle"), QRect(110, 125, 420, 22), kLockLeftTopRight,
                                QStringLiteral("Optional tooltip text"));

    m_lblPreview = addDialogLabel(this, QStringLiteral("lblPreview"), QStringLiteral("Preview:"),
                                  QRect(20, 160, 80, 20), kLockLeftTop, 12, true);
    m_lblPreviewText =
        addDialogLabel(this, QStringLiteral("lblPreviewText"), QStringLiteral("<a href=\"\">Link Text</a>"),
                       QRect(110, 160, 420, 40), kLockLeftTopRight, 12, false, QColor(0x00, 0x66, 0xCC));
    // The preview shows markup as text. With QLabel's automatic format the label could take it for
    // rich text and draw a link instead of the tag.
    m_lblPreviewText->setTextFormat(Qt::PlainText);
    m_lblPreviewText->setWordWrap(true);
    m_lblPreviewText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblPreviewText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblPreviewText->setFont(underlined(m_lblPreviewText->font()));

    m_btnOK = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(375, 230, 70, 30),
                              kLockRightBottom, roleButtonColors(ButtonRole::Confirm));
    // Matches the empty fields of a new dialog; ValidateInput takes over with the first change of
    // text or the first showing.
    m_btnOK->setEnabled(false);
    m_btnCancel = addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(460, 230, 70, 30),
                                  kLockRightBottom, roleButtonColors(ButtonRole::Cancel));
    m_btnRemove = addDialogButton(this, QStringLiteral("btnRemove"), QStringLiteral("Remove Link"),
                                  QRect(20, 230, 120, 30), kLockLeftBottom, roleButtonColors(ButtonRole::Cancel));
    // Stays hidden until fill learns from the request that the link exists.
    m_btnRemove->setVisible(false);
    // Tab goes through the fields, then OK, Cancel and Remove Link; Return in a field, on Browse or on the
    // popup is OK.
    finishOnReturn(this, m_btnOK);
    // The target popup narrows with the window: the window keeps it wide enough for its longest row.
    keepWholeAtMinimumWidth(this, m_popTarget);

    // Only link text and address pass through both steps. Target and title are optional, so their
    // signals go to UpdatePreview alone.
    const auto previewAndValidate = [this] {
        UpdatePreview();
        ValidateInput();
    };
    connect(m_txtLinkText, &QLineEdit::textChanged, this, previewAndValidate);
    connect(m_txtURL, &QLineEdit::textChanged, this, previewAndValidate);
    connect(m_btnBrowse, &QPushButton::clicked, this, &winLinkDialog::btnBrowse_Pressed);
    connect(m_popTarget, &QComboBox::currentIndexChanged, this, &winLinkDialog::UpdatePreview);
    connect(m_txtTitle, &QLineEdit::textChanged, this, &winLinkDialog::UpdatePreview);
    connect(m_btnOK, &QPushButton::clicked, this, &winLinkDialog::btnOK_Pressed);
    connect(m_btnCancel, &QPushButton::clicked, this, &winLinkDialog::btnCancel_Pressed);
    connect(m_btnRemove, &QPushButton::clicked, this, &winLinkDialog::btnRemove_Pressed);
}

// Expects a newly built dialog: empty request fields are skipped and not cleared, so values from
// an earlier fill would remain. Setting the texts fires textChanged, which already updates the
// preview and OK.
void winLinkDialog::fill(const LinkRequest &request)
{
    // Closing the window or pressing Escape runs neither btnOK_Pressed nor btnRemove_Pressed, so
    // this value stands and run reports a cancel.
    WasCancelled = true;
    CurrentPagePath = request.pagePath;
    m_btnRemove->setVisible(request.isExisting);
    if (!request.linkText.isEmpty())
        m_txtLinkText->setText(request.linkText);
    if (!request.url.isEmpty())
        m_txtURL->setText(request.url);
    if (!request.title.isEmpty())
        m_txtTitle->setText(request.title);
    // An empty target gives -1 and leaves the popup alone. A name the popup does not offer gives
    // row 0, so OK then answers with an empty target.
    const int row = targetRow(request.target);
    if (row >= 0)
        m_popTarget->setCurrentIndex(row);
}

std::optional<LinkResult> winLinkDialog::GetLinkInfo(const LinkRequest &request)
{
    return Prompts::showDialog(request);
}

std::optional<LinkResult> winLinkDialog::run(const LinkRequest &request)
{
    // Lives on the stack for this one call; the Result members are copied out after exec returns
    // and before the dialog is destroyed.
    winLinkDialog dialog(dialogParent());
    dialog.fill(request);
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    // The inner braces fill LinkFields by position. All four are strings, so a changed order there
    // would still compile and would mix up the answers.
    return LinkResult{{dialog.ResultLinkText, dialog.ResultURL, dialog.ResultTarget, dialog.ResultTitle},
                      dialog.WasRemoved};
}

QString winLinkDialog::GetTargetValue() const
{
    return targetForRow(m_popTarget->currentIndex());
}

void winLinkDialog::UpdatePreview()
{
    m_lblPreviewText->setText(
        linkPreviewText(m_txtLinkText->text(), m_txtURL->text(), GetTargetValue(), m_txtTitle->text()));
}

void winLinkDialog::ValidateInput()
{
    // White space is trimmed for the test only; btnOK_Pressed stores link text and title as they
    // stand in the fields.
    m_btnOK->setEnabled(!m_txtLinkText->text().trimmed().isEmpty() && !m_txtURL->text().trimmed().isEmpty());
}

// Runs once, from the first showEvent, after fill has put the request into the fields.
void winLinkDialog::Event_Opening()
{
    m_txtLinkText->setFocus(Qt::OtherFocusReason);
    // Needed for an empty request, where fill changes no text and so no signal fires: the label
    // would keep its initial empty href instead of the "#" that linkPreviewText puts there.
    UpdatePreview();
    ValidateInput();
}

void winLinkDialog::btnOK_Pressed()
{
    // OK is a button that never takes the focus: it acts only while validation allows it.
    if (!m_btnOK->isEnabled())
        return;
    // Return in the address field, or a click on OK (which leaves the focus there), answers the address
    // as leaving the field would have completed it.
    txtURL_FocusLost();
    // Read only after the address has been completed, since txtURL_FocusLost may just have
    // replaced the text of the field.
    ResultLinkText = m_txtLinkText->text();
    ResultURL = m_txtURL->text();
    ResultTarget = GetTargetValue();
    ResultTitle = m_txtTitle->text();
    WasCancelled = false;
    accept();
}

void winLinkDialog::btnCancel_Pressed()
{
    WasCancelled = true;
    reject();
}

// Leaves the Result texts empty, because only btnOK_Pressed fills them; edits made in the fields
// before the click are dropped. WasCancelled must be cleared as well, or run would answer nothing.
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
        // Builds one entry in Qt's filter syntax, a description with its patterns in parentheses
        // separated by spaces. The entries are later joined with two semicolons.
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
    // An empty name means that no file was chosen; the fields keep what they hold.
    if (chosen.isEmpty())
        return;
    const QString name = QFileInfo(chosen).fileName();
    // Without a page there is no folder to be relative to, so the bare file name becomes the
    // address.
    const QString address = pageFolder.isEmpty() ? percentEncodedPath(name) : CreateRelativePath(chosen, pageFolder);
    // setText also clears the field's modified flag, which is how txtURL_FocusLost knows to leave
    // this address alone.
    m_txtURL->setText(address);
    // Link text the user already has is kept; only a blank field gets the file's name, so
    // "report.pdf" suggests "report".
    if (m_txtLinkText->text().trimmed().isEmpty())
        m_txtLinkText->setText(linkTextForFile(name));
    UpdatePreview();
    ValidateInput();
}

// Called both by eventFilter and by btnOK_Pressed. A second call after a completion does nothing,
// because setText has reset the modified flag.
void winLinkDialog::txtURL_FocusLost()
{
    // Only an address the user typed is completed: one prefilled from the document or written by Browse
    // stays as it came.
    if (!m_txtURL->isModified())
        return;
    const QString completed = completedAddress(m_txtURL->text(), documentFolder(CurrentPagePath));
    if (completed != m_txtURL->text()) {
        m_txtURL->setText(completed);
        UpdatePreview();
    }
}

void winLinkDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown again, for instance after being minimised; the flag keeps that from
    // moving the focus back to the link text.
    if (!m_opened) {
        m_opened = true;
        Event_Opening();
    }
}

// Serves the two watched controls: Return on Browse and the focus leaving the address field.
bool winLinkDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_btnBrowse) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Enter on the number pad arrives with KeypadModifier set, so that one is masked out; with
        // Ctrl, Shift or Alt the key goes on as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (m_btnOK->isEnabled())
                m_btnOK->click();
            // The key is consumed even while OK is disabled; otherwise the button could react to
            // it and open the file dialog.
            return true;
        }
    }
    // The address is completed when the focus moves on inside the dialog, not when another window (the
    // file dialog of Browse) takes it.
    if (event->type() == QEvent::FocusOut && watched == m_txtURL
        && addressFieldWasLeft(static_cast<QFocusEvent *>(event)->reason()))
        txtURL_FocusLost();
    // The focus event is passed on after the completion, so the field still handles it itself.
    return QDialog::eventFilter(watched, event);
}
