/*
 * Builds the modal card dialog, turns its inputs into markup and hands that to the clipboard.
 * run() creates the dialog and waits in exec(); the first show triggers Event_Opening, which fills
 * the preview. After that each edit or popup change goes through UpdatePreview, and preview and
 * copy both call BuildCardHTML, so they show the same card. A successful copy stores the markup in
 * m_copied and ends with Accepted, which is when run() returns it.
 */
#include "dialogs/card/card_dialog.h"

#include "dialogs/common/dialog_controls.h"
#include "platform/custom_button.h"
#include "platform/errors.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

void setColors(QWidget *w, const QColor &background, const QColor &text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    w->setPalette(p);
}

// A caption that the system's face makes wider than its button gets a smaller size instead of being cut.
void fitCaption(CustomButton *button)
{
    // Works in pixel sizes, one pixel per pass, and keeps 10 pixels of the width free: a button
    // 135 wide allows a caption of 125. It stops at 9 even if the caption is still wider. A font
    // sized in points reports a pixel size of -1, so it is left as it is.
    QFont font = button->font();
    while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(button->text()) > button->width() - 10)
        font.setPixelSize(font.pixelSize() - 1);
    button->setFont(font);
}

} // namespace

winCardDialog::winCardDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winCardDialog"));
    // Fixed at the size its controls are laid out for.
    applyDialogWindowSettings(this, QStringLiteral("Create Card"), QSize(520, 650), QSize(520, 650),
                              QSize(32000, 32000));
    createControls();
    // Centred on the main screen, wherever the main window stands.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void winCardDialog::createControls()
{
    const QColor black(0, 0, 0);
    const QColor white(0xFF, 0xFF, 0xFF);
    // Every change signal is connected once the initial values are in, so building the dialog refreshes
    // nothing; the first preview comes with Opening.
    const auto refreshOn = [this](auto *sender, auto signal) {
        // The lambda takes no arguments, so one helper serves signals that carry a text, a row, a
        // checked state or nothing. Giving this as the context ends the connection with the
        // dialog.
        connect(sender, signal, this, [this] { guarded("UpdatePreview", [this] { UpdatePreview(); }); });
    };
    const auto label = [this](const char *name, const QRect &rect, const QString &text, bool bold = false) {
        return addDialogLabel(this, QLatin1String(name), text, rect, kLockLeftTop, 0, bold);
    };
    // A one-line field holding text, which refreshes the preview as it changes.
    const auto field = [this, refreshOn](const char *name, const QRect &rect, const QString &hint,
                                         const QString &text = QString()) {
        QLineEdit *f = addDialogField(this, QLatin1String(name), rect, kLockLeftTopRight, hint);
        f->setFont(systemFont(0));
        f->setText(text);
        refreshOn(f, &QLineEdit::textChanged);
        return f;
    };
    // A popup showing its first row, which refreshes the preview as another is chosen.
    const auto popup = [this, refreshOn](const char *name, const QRect &rect, const QStringList &rows) {
        QComboBox *p = addDialogPopup(this, QLatin1String(name), rows, rect, kLockLeftTop, 0);
        refreshOn(p, &QComboBox::currentIndexChanged);
        return p;
    };
    const auto button = [this](const char *name, const QRect &rect, const QString &caption, ButtonRole role) {
        CustomButton *b =
            addDialogButton(this, QLatin1String(name), caption, rect, kLockRightBottom, roleButtonColors(role));
        fitCaption(b);
        return b;
    };

    m_lblTitle = label("lblTitle", QRect(20, 20, 100, 20), QStringLiteral("Title:"));
    m_txtTitle = field("txtTitle", QRect(130, 20, 370, 22), QStringLiteral("Enter card title"));
    m_lblSubtitle = label("lblSubtitle", QRect(20, 50, 100, 20), QStringLiteral("Subtitle:"));
    m_txtSubtitle = field("txtSubtitle", QRect(130, 50, 370, 22), QStringLiteral("Optional subtitle"));
    m_lblContent = label("lblContent", QRect(20, 80, 100, 20), QStringLiteral("Content:"));
    m_txtContent = new QPlainTextEdit(this);
    m_txtContent->setFont(systemFont(0));
    // Tab leaves the field instead of typing a tab character into the content.
    m_txtContent->setTabChangesFocus(true);
    m_txtContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtContent->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setColors(m_txtContent, white, black);
    placeDialogControl(this, m_txtContent, QStringLiteral("txtContent"), QRect(130, 80, 370, 60), kLockLeftTopRight);
    refreshOn(m_txtContent, &QPlainTextEdit::textChanged);
    m_lblImage = label("lblImage", QRect(20, 150, 100, 20), QStringLiteral("Image URL:"));
    m_txtImageURL = field("txtImageURL", QRect(130, 150, 370, 22), QStringLiteral("Optional image URL"));

    m_lblCardType = label("lblCardType", QRect(20, 180, 100, 20), QStringLiteral("Card Type:"));
    // The row number goes to the builder as cardType, so the order here must match the cases in
    // cardFrame and GetCardTypeTextColor: Warning Card is row 2 and gets the #e53e3e border. The
    // button style popup below is tied to GetButtonStyle in the same way.
    m_popCardType = popup("popCardType", QRect(130, 180, 150, 22),
                          {QStringLiteral("Basic Card"), QStringLiteral("Info Card"), QStringLiteral("Warning Card"),
                           QStringLiteral("Success Card")});
    m_lblWidth = label("lblWidth", QRect(300, 180, 50, 20), QStringLiteral("Width:"));
    // The one field that starts with text; clearing it still gives 400px, since the builder falls
    // back to that.
    m_txtWidth = field("txtWidth", QRect(360, 180, 140, 22), QStringLiteral("400px"), QStringLiteral("400px"));
    m_lblButtonText = label("lblButtonText", QRect(20, 210, 100, 20), QStringLiteral("Button Text:"));
    // Learn More and the address below are only hints: both fields start empty, so a new card has
    // no button until the two are filled.
    m_txtButtonText = field("txtButtonText", QRect(130, 210, 370, 22), QStringLiteral("Learn More"));
    m_lblButtonURL = label("lblButtonURL", QRect(20, 240, 100, 20), QStringLiteral("Button URL:"));
    m_txtButtonURL = field("txtButtonURL", QRect(130, 240, 370, 22), QStringLiteral("https://www.example.com"));
    m_lblButtonStyle = label("lblButtonStyle", QRect(20, 270, 100, 20), QStringLiteral("Button Style:"));
    m_popButtonStyle = popup("popButtonStyle", QRect(130, 270, 120, 22),
                             {QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Success"),
                              QStringLiteral("Danger"), QStringLiteral("Outline")});

    m_lblPreview = label("lblPreview", QRect(20, 310, 100, 20), QStringLiteral("Preview:"), true);
    m_txtPreview = new QPlainTextEdit(this);
    m_txtPreview->setReadOnly(true);
    m_txtPreview->setTabChangesFocus(true);
    m_txtPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monaco"));
    mono.setPixelSize(10);
    m_txtPreview->setFont(mono);
    setColors(m_txtPreview, QColor(0xF5, 0xF5, 0xF5), black);
    placeDialogControl(this, m_txtPreview, QStringLiteral("txtPreview"), QRect(20, 330, 480, 250), kLockAll);

    // On screen from the left: Update Preview, Cancel, Copy to Clipboard (made in the reverse order, which
    // is their Tab order after the preview). Return in a one-line field or on a popup copies, as the
    // dialog's OK.
    m_btnCopyToClipboard = button("btnCopyToClipboard", QRect(362, 600, 135, 30), QStringLiteral("Copy to Clipboard"),
                                  ButtonRole::Confirm);
    connect(m_btnCopyToClipboard, &QPushButton::clicked, this,
            [this] { guarded("btnCopyToClipboard_Pressed", [this] { btnCopyToClipboard_Pressed(); }); });
    finishOnReturn(this, m_btnCopyToClipboard);
    m_btnCancel = button("btnCancel", QRect(280, 600, 70, 30), QStringLiteral("Cancel"), ButtonRole::Cancel);
    connect(m_btnCancel, &QPushButton::clicked, this,
            [this] { guarded("btnCancel_Pressed", [this] { btnCancel_Pressed(); }); });
    m_btnUpdatePreview =
        button("btnUpdatePreview", QRect(143, 600, 125, 30), QStringLiteral("Update Preview"), ButtonRole::Other);
    refreshOn(m_btnUpdatePreview, &QPushButton::clicked);
}

// The initializers must stay in the order CardInputs declares its members, or this does not
// compile. A popup with no row chosen reports -1, which the builder treats like row 0.
CardInputs winCardDialog::cardInputs() const
{
    return {.title = m_txtTitle->text(),
            .subtitle = m_txtSubtitle->text(),
            .content = m_txtContent->toPlainText(),
            .imageUrl = m_txtImageURL->text(),
            .width = m_txtWidth->text(),
            .buttonText = m_txtButtonText->text(),
            .buttonUrl = m_txtButtonURL->text(),
            .cardType = m_popCardType->currentIndex(),
            .buttonStyle = m_popButtonStyle->currentIndex()};
}

QString winCardDialog::BuildCardHTML() const
{
    // The leading :: picks the free function; inside the class the plain name finds this member,
    // which takes no arguments.
    return ::BuildCardHTML(cardInputs());
}

void winCardDialog::UpdatePreview()
{
    // Replacing the text cannot start another refresh, because the preview's own change signal is
    // not connected.
    m_txtPreview->setPlainText(BuildCardHTML());
}

void winCardDialog::btnCopyToClipboard_Pressed()
{
    // Built anew from the inputs instead of read from the preview, because a text edit gives its
    // line breaks back as LF and the card's lines end in CR LF.
    const QString html = BuildCardHTML();
    try {
        // The clipboard must hold the card before the dialog goes: a refusal keeps the dialog open.
        if (!Prompts::instance().setClipboardText(html))
            throw AppError(QStringLiteral("the clipboard did not take the card's text."));
        // Set before done(), because run() takes the result from m_copied once exec() returns
        // Accepted. done() hides the dialog, so the message below appears without it, and exec()
        // returns only after this handler ends.
        m_copied = html;
        done(QDialog::Accepted);
        Prompts::instance().message(QStringLiteral("Card HTML copied to clipboard!\r\n\r\n"
                                                   "Position your cursor where you want the card and paste with "
                                                   "Cmd+V."));
    } catch (...) {
        Prompts::instance().message(QStringLiteral("Error copying to clipboard: ") + currentExceptionMessage());
    }
}

void winCardDialog::btnCancel_Pressed()
{
    // close() rejects the dialog, so run() returns nothing, just as for the close box; the flag is
    // what tells the two apart.
    mWasCancelled = true;
    close();
}

void winCardDialog::Event_Opening()
{
    m_txtTitle->setFocus();
    // No change signal was connected while the initial values went in, so the first preview has to
    // be asked for: it shows the default card, titled Card Title with a max-width of 400px.
    UpdatePreview();
    mWasCancelled = false;
}

void winCardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt also sends a show event when a minimized window is restored; m_opened keeps a later one
    // from moving the focus and clearing the cancel flag.
    if (!m_opened) {
        m_opened = true;
        guarded("Event_Opening", [this] { Event_Opening(); });
    }
}

std::optional<CardResult> winCardDialog::run(const CardRequest &)
{
    // The dialog lives for this call alone, so nothing typed carries over to the next one, and the
    // markup is copied into the result before the dialog is destroyed.
    winCardDialog dialog(dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return CardResult{dialog.m_copied};
}
