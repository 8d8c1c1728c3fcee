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
    const auto label = [this](const char *name, const QRect &rect, const QString &text, bool bold = false) {
        return addDialogLabel(this, QLatin1String(name), text, rect, kLockLeftTop, 0, bold);
    };
    const auto field = [this](const char *name, const QRect &rect, const QString &hint) {
        QLineEdit *f = addDialogField(this, QLatin1String(name), rect, kLockLeftTopRight, hint);
        f->setFont(systemFont(0));
        return f;
    };
    const auto popup = [this](const char *name, const QRect &rect, const QStringList &rows) {
        return addDialogPopup(this, QLatin1String(name), rows, rect, kLockLeftTop, 0);
    };
    const auto button = [this](const char *name, const QRect &rect, const QString &caption, ButtonRole role) {
        CustomButton *b =
            addDialogButton(this, QLatin1String(name), caption, rect, kLockRightBottom, roleButtonColors(role));
        fitCaption(b);
        return b;
    };
    // Every change signal is connected once the initial values are in, so building the dialog refreshes
    // nothing; the first preview comes with Opening.
    const auto refreshOn = [this](auto *sender, auto signal) {
        connect(sender, signal, this, [this] { guarded("UpdatePreview", [this] { UpdatePreview(); }); });
    };

    label("lblTitle", QRect(20, 20, 100, 20), QStringLiteral("Title:"));
    refreshOn(field("txtTitle", QRect(130, 20, 370, 22), QStringLiteral("Enter card title")), &QLineEdit::textChanged);
    label("lblSubtitle", QRect(20, 50, 100, 20), QStringLiteral("Subtitle:"));
    refreshOn(field("txtSubtitle", QRect(130, 50, 370, 22), QStringLiteral("Optional subtitle")),
              &QLineEdit::textChanged);
    label("lblContent", QRect(20, 80, 100, 20), QStringLiteral("Content:"));
    auto *content = new QPlainTextEdit(this);
    content->setFont(systemFont(0));
    content->setTabChangesFocus(true);
    content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setColors(content, white, black);
    placeDialogControl(this, content, QStringLiteral("txtContent"), QRect(130, 80, 370, 60), kLockLeftTopRight);
    refreshOn(content, &QPlainTextEdit::textChanged);
    label("lblImage", QRect(20, 150, 100, 20), QStringLiteral("Image URL:"));
    refreshOn(field("txtImageURL", QRect(130, 150, 370, 22), QStringLiteral("Optional image URL")),
              &QLineEdit::textChanged);

    label("lblCardType", QRect(20, 180, 100, 20), QStringLiteral("Card Type:"));
    refreshOn(popup("popCardType", QRect(130, 180, 150, 22),
                    {QStringLiteral("Basic Card"), QStringLiteral("Info Card"), QStringLiteral("Warning Card"),
                     QStringLiteral("Success Card")}),
              &QComboBox::currentIndexChanged);
    label("lblWidth", QRect(300, 180, 50, 20), QStringLiteral("Width:"));
    QLineEdit *width = field("txtWidth", QRect(360, 180, 140, 22), QStringLiteral("400px"));
    width->setText(QStringLiteral("400px"));
    refreshOn(width, &QLineEdit::textChanged);
    label("lblButtonText", QRect(20, 210, 100, 20), QStringLiteral("Button Text:"));
    refreshOn(field("txtButtonText", QRect(130, 210, 370, 22), QStringLiteral("Learn More")), &QLineEdit::textChanged);
    label("lblButtonURL", QRect(20, 240, 100, 20), QStringLiteral("Button URL:"));
    refreshOn(field("txtButtonURL", QRect(130, 240, 370, 22), QStringLiteral("https://www.example.com")),
              &QLineEdit::textChanged);
    label("lblButtonStyle", QRect(20, 270, 100, 20), QStringLiteral("Button Style:"));
    refreshOn(popup("popButtonStyle", QRect(130, 270, 120, 22),
                    {QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Success"),
                     QStringLiteral("Danger"), QStringLiteral("Outline")}),
              &QComboBox::currentIndexChanged);

    label("lblPreview", QRect(20, 310, 100, 20), QStringLiteral("Preview:"), true);
    auto *preview = new QPlainTextEdit(this);
    preview->setReadOnly(true);
    preview->setTabChangesFocus(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monaco"));
    mono.setPixelSize(10);
    preview->setFont(mono);
    setColors(preview, QColor(0xF5, 0xF5, 0xF5), black);
    placeDialogControl(this, preview, QStringLiteral("txtPreview"), QRect(20, 330, 480, 250), kLockAll);

    // On screen from the left: Update Preview, Cancel, Copy to Clipboard (made in the reverse order, which
    // is their Tab order after the preview). Return in a one-line field or on a popup copies, as the
    // dialog's OK.
    CustomButton *copy = button("btnCopyToClipboard", QRect(362, 600, 135, 30), QStringLiteral("Copy to Clipboard"),
                                ButtonRole::Confirm);
    connect(copy, &QPushButton::clicked, this,
            [this] { guarded("btnCopyToClipboard_Pressed", [this] { btnCopyToClipboard_Pressed(); }); });
    finishOnReturn(this, copy);
    connect(button("btnCancel", QRect(280, 600, 70, 30), QStringLiteral("Cancel"), ButtonRole::Cancel),
            &QPushButton::clicked, this, [this] { guarded("btnCancel_Pressed", [this] { btnCancel_Pressed(); }); });
    refreshOn(button("btnUpdatePreview", QRect(143, 600, 125, 30), QStringLiteral("Update Preview"), ButtonRole::Other),
              &QPushButton::clicked);
}

template <typename T> T *winCardDialog::control(const char *name) const
{
    T *c = findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!c)
        throw AppError(QStringLiteral("The card dialog has no control %1.").arg(QLatin1String(name)));
    return c;
}

QLabel *winCardDialog::lblTitle() const
{
    return control<QLabel>("lblTitle");
}
QLineEdit *winCardDialog::txtTitle() const
{
    return control<QLineEdit>("txtTitle");
}
QLabel *winCardDialog::lblSubtitle() const
{
    return control<QLabel>("lblSubtitle");
}
QLineEdit *winCardDialog::txtSubtitle() const
{
    return control<QLineEdit>("txtSubtitle");
}
QLabel *winCardDialog::lblContent() const
{
    return control<QLabel>("lblContent");
}
QPlainTextEdit *winCardDialog::txtContent() const
{
    return control<QPlainTextEdit>("txtContent");
}
QLabel *winCardDialog::lblImage() const
{
    return control<QLabel>("lblImage");
}
QLineEdit *winCardDialog::txtImageURL() const
{
    return control<QLineEdit>("txtImageURL");
}
QLabel *winCardDialog::lblCardType() const
{
    return control<QLabel>("lblCardType");
}
QComboBox *winCardDialog::popCardType() const
{
    return control<QComboBox>("popCardType");
}
QLabel *winCardDialog::lblWidth() const
{
    return control<QLabel>("lblWidth");
}
QLineEdit *winCardDialog::txtWidth() const
{
    return control<QLineEdit>("txtWidth");
}
QLabel *winCardDialog::lblButtonText() const
{
    return control<QLabel>("lblButtonText");
}
QLineEdit *winCardDialog::txtButtonText() const
{
    return control<QLineEdit>("txtButtonText");
}
QLabel *winCardDialog::lblButtonURL() const
{
    return control<QLabel>("lblButtonURL");
}
QLineEdit *winCardDialog::txtButtonURL() const
{
    return control<QLineEdit>("txtButtonURL");
}
QLabel *winCardDialog::lblButtonStyle() const
{
    return control<QLabel>("lblButtonStyle");
}
QComboBox *winCardDialog::popButtonStyle() const
{
    return control<QComboBox>("popButtonStyle");
}
QLabel *winCardDialog::lblPreview() const
{
    return control<QLabel>("lblPreview");
}
QPlainTextEdit *winCardDialog::txtPreview() const
{
    return control<QPlainTextEdit>("txtPreview");
}
CustomButton *winCardDialog::btnCopyToClipboard() const
{
    return control<CustomButton>("btnCopyToClipboard");
}
CustomButton *winCardDialog::btnCancel() const
{
    return control<CustomButton>("btnCancel");
}
CustomButton *winCardDialog::btnUpdatePreview() const
{
    return control<CustomButton>("btnUpdatePreview");
}

CardInputs winCardDialog::cardInputs() const
{
    return {.title = txtTitle()->text(),
            .subtitle = txtSubtitle()->text(),
            .content = txtContent()->toPlainText(),
            .imageUrl = txtImageURL()->text(),
            .width = txtWidth()->text(),
            .buttonText = txtButtonText()->text(),
            .buttonUrl = txtButtonURL()->text(),
            .cardType = popCardType()->currentIndex(),
            .buttonStyle = popButtonStyle()->currentIndex()};
}

QString winCardDialog::BuildCardHTML() const
{
    return ::BuildCardHTML(cardInputs());
}

void winCardDialog::UpdatePreview()
{
    QPlainTextEdit *preview = txtPreview();
    preview->setPlainText(BuildCardHTML());
}

void winCardDialog::btnCopyToClipboard_Pressed()
{
    const QString html = BuildCardHTML();
    try {
        // The clipboard must hold the card before the dialog goes: a refusal keeps the dialog open.
        if (!Prompts::instance().setClipboardText(html))
            throw AppError(QStringLiteral("the clipboard did not take the card's text."));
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
    mWasCancelled = true;
    close();
}

void winCardDialog::Event_Opening()
{
    txtTitle()->setFocus();
    UpdatePreview();
    mWasCancelled = false;
}

void winCardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        guarded("Event_Opening", [this] { Event_Opening(); });
    }
}

std::optional<CardResult> winCardDialog::run(const CardRequest &)
{
    winCardDialog dialog(dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return CardResult{dialog.m_copied};
}
