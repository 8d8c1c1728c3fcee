#include "dialogs/card/card_dialog.h"

#include "app/win_main.h"
#include "platform/custom_button.h"
#include "platform/errors.h"
#include "platform/prompts.h"

#include <QApplication>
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
    if (background.isValid())
        p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

} // namespace

winCardDialog::winCardDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("winCardDialog"));
    setWindowTitle(QStringLiteral("Create Card"));
    setFixedSize(520, 650);
    createControls();
    // Centred on the main screen, wherever the main window stands.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void winCardDialog::createControls()
{
    const QColor black(0, 0, 0);
    const QColor white(0xFF, 0xFF, 0xFF);
    const auto label = [&](const char *name, const QRect &geometry, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        setColors(l, QColor(), black);
        return l;
    };
    const auto field = [&](const char *name, const QRect &geometry, const QString &hint) {
        auto *f = new QLineEdit(this);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(geometry);
        f->setPlaceholderText(hint);
        setColors(f, white, black);
        return f;
    };
    const auto popup = [&](const char *name, const QRect &geometry, const QStringList &rows) {
        auto *p = new QComboBox(this);
        p->setObjectName(QLatin1String(name));
        p->setGeometry(geometry);
        p->addItems(rows);
        p->setCurrentIndex(0);
        return p;
    };
    const auto button = [&](const char *name, const QRect &geometry, const QString &caption, const QColor &face,
                            const QColor &outline) {
        auto *b = new CustomButton(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        b->setText(caption);
        QFont font = QApplication::font();
        font.setPixelSize(14);
        font.setBold(true);
        // Where the system's face runs wider than the caption's room, a smaller size keeps it whole.
        while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(caption) > geometry.width() - 10)
            font.setPixelSize(font.pixelSize() - 1);
        b->setFont(font);
        CustomButton::Colors colors;
        colors.button = colors.buttonDown = colors.buttonHover = colors.focus = face;
        colors.border = colors.splitLine = outline;
        b->setColors(colors);
        b->setArcSize(8);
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
    content->setObjectName(QStringLiteral("txtContent"));
    content->setGeometry(130, 80, 370, 60);
    content->setTabChangesFocus(true);
    content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setColors(content, white, black);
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
    refreshOn(field("txtButtonText", QRect(130, 210, 370, 22), QStringLiteral("Learn More")),
              &QLineEdit::textChanged);
    label("lblButtonURL", QRect(20, 240, 100, 20), QStringLiteral("Button URL:"));
    refreshOn(field("txtButtonURL", QRect(130, 240, 370, 22), QStringLiteral("https://www.example.com")),
              &QLineEdit::textChanged);
    label("lblButtonStyle", QRect(20, 270, 100, 20), QStringLiteral("Button Style:"));
    refreshOn(popup("popButtonStyle", QRect(130, 270, 120, 22),
                    {QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Success"),
                     QStringLiteral("Danger"), QStringLiteral("Outline")}),
              &QComboBox::currentIndexChanged);

    QLabel *previewLabel = label("lblPreview", QRect(20, 310, 100, 20), QStringLiteral("Preview:"));
    QFont bold = previewLabel->font();
    bold.setBold(true);
    previewLabel->setFont(bold);
    auto *preview = new QPlainTextEdit(this);
    preview->setObjectName(QStringLiteral("txtPreview"));
    preview->setGeometry(20, 330, 480, 250);
    preview->setReadOnly(true);
    preview->setTabChangesFocus(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monaco"));
    mono.setPixelSize(10);
    preview->setFont(mono);
    setColors(preview, QColor(0xF5, 0xF5, 0xF5), black);

    // On screen from the left: Update Preview, Cancel, Copy to Clipboard (made in the reverse order).
    connect(button("btnCopyToClipboard", QRect(362, 600, 135, 30), QStringLiteral("Copy to Clipboard"),
                   QColor(0x80, 0xFF, 0x80), QColor(0x00, 0x80, 0x00)),
            &QPushButton::clicked, this,
            [this] { guarded("btnCopyToClipboard_Pressed", [this] { btnCopyToClipboard_Pressed(); }); });
    connect(button("btnCancel", QRect(280, 600, 70, 30), QStringLiteral("Cancel"), QColor(0xFF, 0xA2, 0xA2),
                   QColor(0xF0, 0x00, 0x00)),
            &QPushButton::clicked, this, [this] { guarded("btnCancel_Pressed", [this] { btnCancel_Pressed(); }); });
    refreshOn(button("btnUpdatePreview", QRect(143, 600, 125, 30), QStringLiteral("Update Preview"),
                     QColor(0xFF, 0xFF, 0x80), QColor(0xC4, 0xC4, 0x00)),
              &QPushButton::clicked);
}

template <typename T> T *winCardDialog::control(const char *name) const
{
    T *c = findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!c)
        throw AppError(QStringLiteral("The card dialog has no control %1.").arg(QLatin1String(name)));
    return c;
}

QLabel *winCardDialog::lblTitle() const { return control<QLabel>("lblTitle"); }
QLineEdit *winCardDialog::txtTitle() const { return control<QLineEdit>("txtTitle"); }
QLabel *winCardDialog::lblSubtitle() const { return control<QLabel>("lblSubtitle"); }
QLineEdit *winCardDialog::txtSubtitle() const { return control<QLineEdit>("txtSubtitle"); }
QLabel *winCardDialog::lblContent() const { return control<QLabel>("lblContent"); }
QPlainTextEdit *winCardDialog::txtContent() const { return control<QPlainTextEdit>("txtContent"); }
QLabel *winCardDialog::lblImage() const { return control<QLabel>("lblImage"); }
QLineEdit *winCardDialog::txtImageURL() const { return control<QLineEdit>("txtImageURL"); }
QLabel *winCardDialog::lblCardType() const { return control<QLabel>("lblCardType"); }
QComboBox *winCardDialog::popCardType() const { return control<QComboBox>("popCardType"); }
QLabel *winCardDialog::lblWidth() const { return control<QLabel>("lblWidth"); }
QLineEdit *winCardDialog::txtWidth() const { return control<QLineEdit>("txtWidth"); }
QLabel *winCardDialog::lblButtonText() const { return control<QLabel>("lblButtonText"); }
QLineEdit *winCardDialog::txtButtonText() const { return control<QLineEdit>("txtButtonText"); }
QLabel *winCardDialog::lblButtonURL() const { return control<QLabel>("lblButtonURL"); }
QLineEdit *winCardDialog::txtButtonURL() const { return control<QLineEdit>("txtButtonURL"); }
QLabel *winCardDialog::lblButtonStyle() const { return control<QLabel>("lblButtonStyle"); }
QComboBox *winCardDialog::popButtonStyle() const { return control<QComboBox>("popButtonStyle"); }
QLabel *winCardDialog::lblPreview() const { return control<QLabel>("lblPreview"); }
QPlainTextEdit *winCardDialog::txtPreview() const { return control<QPlainTextEdit>("txtPreview"); }
CustomButton *winCardDialog::btnCopyToClipboard() const { return control<CustomButton>("btnCopyToClipboard"); }
CustomButton *winCardDialog::btnCancel() const { return control<CustomButton>("btnCancel"); }
CustomButton *winCardDialog::btnUpdatePreview() const { return control<CustomButton>("btnUpdatePreview"); }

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
    QWidget *parent = winMain::existingInstance();
    if (!parent)
        parent = QApplication::activeWindow();
    winCardDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return CardResult{dialog.m_copied};
}
