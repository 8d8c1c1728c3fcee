#include "platform/prompts.h"

#include "platform/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {
std::unique_ptr<Prompts> &current()
{
    static std::unique_ptr<Prompts> p;
    return p;
}

QPointer<QWidget> &theMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// While a modal window of the program's is up; once it closes, the window it was opened over is made the
// active window again, so that the keyboard reaches it (and the control that had the focus there) at once.
// Without a window manager, or with one that hands the focus elsewhere (to the window under the pointer),
// the keys would otherwise go nowhere until a click.
class KeyboardBack {
public:
    KeyboardBack() : m_window(QApplication::activeWindow() ? QApplication::activeWindow() : Prompts::mainWindow()) {}
    ~KeyboardBack()
    {
        if (m_window && m_window->isVisible() && !QApplication::activeModalWidget())
            m_window->activateWindow();
    }
    KeyboardBack(const KeyboardBack &) = delete;
    KeyboardBack &operator=(const KeyboardBack &) = delete;

private:
    QPointer<QWidget> m_window;
};

// A message box over the main window that shows its texts as written.
void preparePlainMessage(QMessageBox &box, QMessageBox::Icon icon, const QString &text)
{
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon);
    box.setText(text);
}

QMessageBox::StandardButton askPlain(const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    const KeyboardBack back;
    QMessageBox box(Prompts::mainWindow());
    preparePlainMessage(box, QMessageBox::Question, text);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QHash<QString, Prompts::DialogRunner> &dialogRunners()
{
    static QHash<QString, Prompts::DialogRunner> runners;
    return runners;
}
} // namespace

Prompts::~Prompts() = default;
ProgressPrompt::~ProgressPrompt() = default;

Prompts &Prompts::instance()
{
    auto &p = current();
    if (!p)
        p = std::make_unique<QtPrompts>();
    return *p;
}

std::unique_ptr<Prompts> Prompts::install(std::unique_ptr<Prompts> p)
{
    auto &cur = current();
    std::unique_ptr<Prompts> old = std::move(cur);
    cur = std::move(p);
    if (!old)
        old = std::make_unique<QtPrompts>();
    return old;
}

void Prompts::setMainWindow(QWidget *window)
{
    theMainWindow() = window;
}

QWidget *Prompts::mainWindow()
{
    return theMainWindow() ? theMainWindow().data() : QApplication::activeWindow();
}

void Prompts::keyboardBack(QWidget *to)
{
    if (!to || !to->isVisible())
        to = mainWindow();
    if (to && to->isVisible())
        to->activateWindow();
}

void Prompts::registerDialog(const QString &kind, DialogRunner runner)
{
    dialogRunners().insert(kind, std::move(runner));
}

bool Prompts::isDialogRegistered(const QString &kind)
{
    return dialogRunners().contains(kind);
}

QVariant Prompts::runRegisteredDialog(const QString &kind, const QVariant &request)
{
    const auto it = dialogRunners().constFind(kind);
    if (it == dialogRunners().constEnd())
        return {};
    return (*it)(request);
}

void Prompts::throwWrongDialogAnswer(const QString &kind)
{
    throw AppError(QStringLiteral("The dialog \"%1\" answered with a value of the wrong type.").arg(kind));
}

QWidget *QtPrompts::parentWidget()
{
    return QApplication::activeWindow();
}

namespace {

// A message box grows with its text and a long one (a Tidy report, a question naming many files) would
// run off the screen: a text taller than half the screen is shown in a box that fits the screen and
// scrolls inside, with buttons (OK, or Yes and No with No the default). Answers the button pressed, or
// nothing when the text fits a message box.
std::optional<QDialogButtonBox::StandardButton> showScrolledMessage(
    const QString &text, QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok)
{
    QWidget *owner = Prompts::mainWindow();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect available = screen->availableGeometry();
    const QFontMetrics metrics(QApplication::font());
    const int width = available.width() * 3 / 5;
    if (metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text).height() <= available.height() / 2)
        return std::nullopt;
    QDialog box(owner);
    box.setWindowTitle(QApplication::applicationDisplayName());
    auto *layout = new QVBoxLayout(&box);
    auto *view = new QPlainTextEdit(&box);
    view->setReadOnly(true);
    view->setPlainText(text);
    layout->addWidget(view);
    auto *row = new QDialogButtonBox(buttons, &box);
    QDialogButtonBox::StandardButton pressed = QDialogButtonBox::NoButton;
    QObject::connect(row, &QDialogButtonBox::clicked, &box, [&](QAbstractButton *button) {
        pressed = row->standardButton(button);
        box.accept();
    });
    layout->addWidget(row);
    QPushButton *focused = row->button(buttons & QDialogButtonBox::No ? QDialogButtonBox::No : QDialogButtonBox::Ok);
    focused->setDefault(true);
    focused->setFocus();
    box.resize(width, available.height() * 2 / 3);
    box.move(available.center() - box.rect().center());
    box.exec();
    return pressed;
}

} // namespace

void QtPrompts::message(const QString &text)
{
    const KeyboardBack back;
    if (showScrolledMessage(text))
        return;
    QMessageBox box(mainWindow());
    preparePlainMessage(box, QMessageBox::NoIcon, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtPrompts::question(const QString &text)
{
    // No is the default: Return alone never agrees to what the question asks.
    const KeyboardBack back;
    if (const auto pressed = showScrolledMessage(text, QDialogButtonBox::Yes | QDialogButtonBox::No))
        return *pressed == QDialogButtonBox::Yes;
    return askPlain(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

Prompts::SaveAnswer QtPrompts::savePrompt(const QString &text, const QString &explanation)
{
    const KeyboardBack back;
    QMessageBox box(mainWindow());
    preparePlainMessage(box, QMessageBox::Question, text);
    box.setInformativeText(explanation);
    QPushButton *save = box.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *dontSave = box.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == dontSave)
        return SaveAnswer::DontSave;
    return SaveAnswer::Cancel;
}

int QtPrompts::choice(const QString &text, const QStringList &buttons)
{
    Q_ASSERT(!buttons.isEmpty());
    const KeyboardBack back;
    QMessageBox box(mainWindow());
    preparePlainMessage(box, QMessageBox::Question, text);
    QList<QPushButton *> pushButtons;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        pushButtons << box.addButton(buttons.at(i),
                                     i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    box.setDefaultButton(pushButtons.last());
    box.setEscapeButton(pushButtons.last());
    box.exec();
    const qsizetype pressed = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return pressed < 0 ? int(buttons.size() - 1) : int(pressed);
}

namespace {
// The folder of the file last chosen in a file dialog, where the next dialog that names none starts (as
// desktop file dialogs do); empty until one is answered: the folder the program was started from.
QString &lastDialogFolder()
{
    static QString folder;
    return folder;
}

QString remembered(const QString &chosen)
{
    if (!chosen.isEmpty())
        lastDialogFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}
} // namespace

QString QtPrompts::openFileName(const QString &title, const QString &filter, const QString &folder)
{
    const KeyboardBack back;
    return remembered(
        QFileDialog::getOpenFileName(parentWidget(), title, folder.isEmpty() ? lastDialogFolder() : folder, filter));
}

QString QtPrompts::saveFileName(const QString &title, const QString &filter, const QString &suggestedPath)
{
    const KeyboardBack back;
    // A bare name is offered in the last folder answered; a path keeps its own folder.
    const QString start = QFileInfo(suggestedPath).isRelative() && !lastDialogFolder().isEmpty()
        ? QDir(lastDialogFolder()).filePath(suggestedPath)
        : suggestedPath;
    return remembered(QFileDialog::getSaveFileName(parentWidget(), title, start, filter));
}

std::optional<QColor> QtPrompts::chooseColor(const QColor &initial, const QString &title)
{
    const KeyboardBack back;
    const QColor c = QColorDialog::getColor(initial, parentWidget(), title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

bool QtPrompts::printDialog(QPrinter *printer)
{
    const KeyboardBack back;
    QPrintDialog dialog(printer, parentWidget());
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrompts::openUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

bool QtPrompts::setClipboardText(const QString &text)
{
    // The clipboard reports no failure: read the text back.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    return clipboard->text() == text;
}

QString QtPrompts::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtPrompts::beep()
{
    QApplication::beep();
}

namespace {
class QtProgressPrompt : public ProgressPrompt {
public:
    QtProgressPrompt(const QString &text, QWidget *parent) : m_dialog(text, QStringLiteral("Cancel"), 0, 0, parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("Zovezur HTML Editor"));
        // Nothing else in the program takes input while the run goes on: the document stays as it was.
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumDuration(0);
        m_dialog.setValue(0);
        m_dialog.show();
    }
    bool cancelRequested() override { return m_dialog.wasCanceled(); }
    QWidget *widget() override { return &m_dialog; }

private:
    QProgressDialog m_dialog;
};
} // namespace

std::unique_ptr<ProgressPrompt> QtPrompts::progress(const QString &text)
{
    return std::make_unique<QtProgressPrompt>(text, parentWidget());
}

// A page's script waits for the answer to its dialog, and a page can ask without end: nothing it asks may
// hold the editor. Its messages are shown beside the window, a few at a time; its questions are answered
// Cancel at once.
void QtPrompts::pageAlert(const QString &text)
{
    static QList<QPointer<QMessageBox>> shown;
    shown.removeIf([](const QPointer<QMessageBox> &box) { return box.isNull() || !box->isVisible(); });
    if (shown.size() >= kMaxPageMessages)
        return;
    auto *box = new QMessageBox(mainWindow());
    preparePlainMessage(*box, QMessageBox::Information, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    shown.append(box);
}

bool QtPrompts::pageConfirm(const QString &)
{
    return false;
}

std::optional<QString> QtPrompts::pagePrompt(const QString &, const QString &)
{
    return std::nullopt;
}

QStringList QtPrompts::pageChooseFiles(bool multiple, const QStringList &oldFiles)
{
    const QString folder = oldFiles.isEmpty() ? QString() : oldFiles.first();
    if (multiple)
        return QFileDialog::getOpenFileNames(parentWidget(), QString(), folder);
    const QString one = QFileDialog::getOpenFileName(parentWidget(), QString(), folder);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QVariant QtPrompts::runDialog(const QString &kind, const QVariant &request)
{
    const KeyboardBack back;
    return runRegisteredDialog(kind, request);
}
