#include "dialogs/find/find_window.h"

#include "app/win_main.h"
#include "dialogs/common/dialog_controls.h"
#include "dialogs/find/editor_search.h"
#include "platform/custom_button.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "visual/view_switching.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

const QColor kFindButtonColor(0x80, 0xFF, 0x80);
const QColor kReplaceButtonColor(0xFF, 0xFF, 0x80);

QFont controlFont(bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

void blackOnWhite(QWidget *w, bool field)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    if (field)
        p.setColor(QPalette::Base, Qt::white);
    w->setPalette(p);
}

} // namespace

FindWindow::FindWindow()
    : QWidget(winMain::existingInstance(),
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("FindWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Find"));
    setFixedSize(600, 207);
    createControls();
    if (QWidget *mainWindow = parentWidget())
        move(mainWindow->frameGeometry().center() - rect().center());
}

void FindWindow::createControls()
{
    const auto label = [this](const char *name, const QRect &geometry, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        l->setFont(controlFont(true));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        blackOnWhite(l, false);
    };
    const auto field = [this](const char *name, const QRect &geometry) {
        auto *f = new QLineEdit(this);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(geometry);
        f->setFont(controlFont(false));
        blackOnWhite(f, true);
        return f;
    };
    const auto box = [this](const char *name, const QRect &geometry, const QString &caption,
                            void (FindWindow::*handler)(QCheckBox *)) {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        b->setFont(controlFont(true));
        // A Tab stop, but a click leaves the keyboard in the field it was in, so Return goes on searching.
        b->setFocusPolicy(Qt::TabFocus);
        const QByteArray context = QByteArray(name) + "_ValueChanged";
        connect(b, &QCheckBox::toggled, this,
                [this, b, handler, context] { guarded(context.constData(), [&] { (this->*handler)(b); }); });
        return b;
    };
    const auto button = [this](const char *name, const QRect &geometry, const QString &caption, const QColor &face,
                               bool enabled, void (FindWindow::*handler)(QPushButton *)) {
        auto *b = new CustomButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setGeometry(geometry);
        b->setFont(controlFont(true));
        CustomButton::Colors colors;
        colors.button = face;
        b->setColors(colors);
        b->setEnabled(enabled);
        takeTabFocus(b);
        const QByteArray context = QByteArray(name) + "_Pressed";
        connect(b, &QPushButton::clicked, this,
                [this, b, handler, context] { guarded(context.constData(), [&] { (this->*handler)(b); }); });
        return b;
    };

    label("SearchLabel", QRect(20, 22, 100, 20), QStringLiteral("Search for:"));
    QLineEdit *findField = field("FindField", QRect(132, 20, 448, 22));
    connect(findField, &QLineEdit::textChanged, this,
            [this, findField] { guarded("FindField_TextChanged", [&] { FindField_TextChanged(findField); }); });
    findField->installEventFilter(this);
    label("ReplaceLabel", QRect(20, 56, 100, 20), QStringLiteral("Replace with:"));
    QLineEdit *replaceField = field("ReplaceField", QRect(132, 54, 448, 22));
    QCheckBox *matchCase = box("CheckMatchCase", QRect(132, 88, 125, 20), QStringLiteral("Match Case"),
                               &FindWindow::CheckMatchCase_ValueChanged);
    QCheckBox *wholeWord = box("CheckWholeWord", QRect(301, 88, 125, 20), QStringLiteral("Whole Word"),
                               &FindWindow::CheckWholeWord_ValueChanged);
    QCheckBox *wordStart = box("CheckWordStart", QRect(301, 120, 125, 20), QStringLiteral("Word Start"),
                               &FindWindow::CheckWordStart_ValueChanged);
    QCheckBox *regEx = box("CheckRegEx", QRect(132, 120, 160, 20), QStringLiteral("Regular Expression"),
                           &FindWindow::CheckRegEx_ValueChanged);
    QPushButton *find = button("FindButton", QRect(316, 154, 80, 33), QStringLiteral("Find"), kFindButtonColor, true,
                               &FindWindow::FindButton_Pressed);
    QPushButton *next = button("NextButton", QRect(408, 154, 80, 33), QStringLiteral("Find Next"), kFindButtonColor,
                               false, &FindWindow::NextButton_Pressed);
    QPushButton *replace = button("ReplaceButton", QRect(500, 154, 80, 33), QStringLiteral("Replace"),
                                  kReplaceButtonColor, false, &FindWindow::ReplaceButton_Pressed);
    QPushButton *replaceAll = button("ReplaceAllButton", QRect(214, 154, 90, 33), QStringLiteral("Replace All"),
                                     kReplaceButtonColor, false, &FindWindow::ReplaceAllButton_Pressed);

    // Tab goes as the eye reads the window: the two fields, the option boxes row by row, then the buttons
    // from left to right (a disabled button is passed over).
    QWidget *const order[] = {findField, replaceField, matchCase, wholeWord, regEx,
                              wordStart, replaceAll,   find,      next,      replace};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QLabel *FindWindow::SearchLabel() const
{
    return findChild<QLabel *>(QStringLiteral("SearchLabel"));
}

QLineEdit *FindWindow::FindField() const
{
    return findChild<QLineEdit *>(QStringLiteral("FindField"));
}

QLabel *FindWindow::ReplaceLabel() const
{
    return findChild<QLabel *>(QStringLiteral("ReplaceLabel"));
}

QLineEdit *FindWindow::ReplaceField() const
{
    return findChild<QLineEdit *>(QStringLiteral("ReplaceField"));
}

QCheckBox *FindWindow::CheckMatchCase() const
{
    return findChild<QCheckBox *>(QStringLiteral("CheckMatchCase"));
}

QCheckBox *FindWindow::CheckWholeWord() const
{
    return findChild<QCheckBox *>(QStringLiteral("CheckWholeWord"));
}

QCheckBox *FindWindow::CheckWordStart() const
{
    return findChild<QCheckBox *>(QStringLiteral("CheckWordStart"));
}

QCheckBox *FindWindow::CheckRegEx() const
{
    return findChild<QCheckBox *>(QStringLiteral("CheckRegEx"));
}

QPushButton *FindWindow::FindButton() const
{
    return findChild<QPushButton *>(QStringLiteral("FindButton"));
}

QPushButton *FindWindow::NextButton() const
{
    return findChild<QPushButton *>(QStringLiteral("NextButton"));
}

QPushButton *FindWindow::ReplaceButton() const
{
    return findChild<QPushButton *>(QStringLiteral("ReplaceButton"));
}

QPushButton *FindWindow::ReplaceAllButton() const
{
    return findChild<QPushButton *>(QStringLiteral("ReplaceAllButton"));
}

// ---- control events ----

void FindWindow::FindField_TextChanged(QLineEdit *sender)
{
    const bool hasText = !sender->text().isEmpty();
    FindButton()->setEnabled(hasText);
    ReplaceButton()->setEnabled(hasText);
    ReplaceAllButton()->setEnabled(hasText);
}

bool FindWindow::FindField_KeyDown(QLineEdit *sender, const QString &key)
{
    const bool returnKey = key == QString(QChar(13)) || key == QString(QChar(3));
    if (!returnKey || sender->text().isEmpty())
        return false;
    Find();
    return true;
}

void FindWindow::CheckMatchCase_ValueChanged(QCheckBox *sender)
{
    setFlag(EditorSearch::MatchCase, sender->isChecked());
}

void FindWindow::CheckWholeWord_ValueChanged(QCheckBox *sender)
{
    setFlag(EditorSearch::WholeWord, sender->isChecked());
}

void FindWindow::CheckWordStart_ValueChanged(QCheckBox *sender)
{
    setFlag(EditorSearch::WordStart, sender->isChecked());
}

void FindWindow::CheckRegEx_ValueChanged(QCheckBox *sender)
{
    setFlag(EditorSearch::RegularExpression, sender->isChecked());
}

void FindWindow::FindButton_Pressed(QPushButton *)
{
    if (!editorForCommand())
        return;
    if (FindField()->text().isEmpty()) {
        Prompts::instance().beep();
        return;
    }
    NextPos = 0;
    Find();
}

void FindWindow::NextButton_Pressed(QPushButton *)
{
    Find();
}

void FindWindow::ReplaceButton_Pressed(QPushButton *sender)
{
    SourceEditor *editor = editorForCommand();
    if (!editor)
        return;
    EditorSearch search(*editor, FindField()->text(), SearchFlags);
    if (search.isEmpty()) {
        Prompts::instance().beep();
        return;
    }
    // Only the match that Find selected is replaced, while it still is one; otherwise this finds the next.
    const SourceEditor::Range selection = editor->selectionRange();
    if (!m_match || *m_match != selection || !search.matchesExactly(selection)) {
        Find();
        return;
    }
    const std::optional<QByteArray> text = search.replacementFor(ReplaceField()->text());
    if (!text) {
        Prompts::instance().beep();
        return;
    }
    editor->replaceBytes(selection.start, selection.end, *text);
    const long end = selection.start + text->size();
    editor->selectAndReveal(selection.start, end);
    // An empty match replaced by nothing leaves the text as it was: go one character on.
    NextPos = (selection.isEmpty() && text->isEmpty()) ? search.resumeAfter(selection) : end;
    m_match.reset();
    sender->setEnabled(false);
}

void FindWindow::ReplaceAllButton_Pressed(QPushButton *)
{
    SourceEditor *editor = editorForCommand();
    if (!editor)
        return;
    EditorSearch search(*editor, FindField()->text(), SearchFlags);
    const std::optional<std::vector<FindText::Replacement>> all = search.replacementsOfAll(ReplaceField()->text());
    // A search that could not look through the text replaces nothing: what it found is not every match.
    if (const QString problem = search.problem(); !problem.isEmpty()) {
        Prompts::instance().message(problem);
        return;
    }
    if (search.isEmpty() || !all || all->empty()) {
        Prompts::instance().beep();
        return;
    }
    // The whole span from the first match to the last is rebuilt once and replaced once: one undo step.
    const long start = all->front().range.start;
    const long end = all->back().range.end;
    const QByteArray span = FindText::replacedSpan(editor->bytesFrom(start), start, *all);
    editor->replaceBytes(start, end, span);
    const long caret = start + span.size();
    editor->selectAndReveal(caret, caret);
    NextPos = caret;
    m_match.reset();
    ReplaceButton()->setEnabled(false);
}

// ---- window events ----

void FindWindow::Event_Closing()
{
    if (Parent)
        Parent->myFindWindow = nullptr;
    Parent = nullptr;
    control = nullptr;
}

void FindWindow::Event_Opening()
{
    FindField()->setFocus();
}

void FindWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        guarded("Event_Opening", [this] { Event_Opening(); });
    }
}

void FindWindow::closeEvent(QCloseEvent *event)
{
    guarded("Event_Closing", [this] { Event_Closing(); });
    event->accept();
}

void FindWindow::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        close();
        return;
    }
    // Return and Enter that the focused control left: a focused button is pressed; in the replace field or
    // on an option box they search on, as in the search field.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            if (button->isEnabled())
                button->click();
            return;
        }
        const QString key = QString(QChar(event->key() == Qt::Key_Return ? 13 : 3));
        guarded("FindField_KeyDown", [&] { FindField_KeyDown(FindField(), key); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool FindWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (event->type() == QEvent::KeyPress && field && field == FindField()) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Return and keypad Enter arrive as the characters of codes 13 and 3.
        const QString key = keyEvent->key() == Qt::Key_Return ? QString(QChar(13))
            : keyEvent->key() == Qt::Key_Enter                ? QString(QChar(3))
                                                              : keyEvent->text();
        bool handled = false;
        guarded("FindField_KeyDown", [&] { handled = FindField_KeyDown(field, key); });
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- searching ----

void FindWindow::Find()
{
    SourceEditor *editor = editorForCommand();
    if (!editor)
        return;
    EditorSearch search(*editor, FindField()->text(), SearchFlags);
    const std::optional<SourceEditor::Range> found = search.next(NextPos);
    if (!found) {
        // Nothing (more) to find, or a search that could not look: the selection and the search position stay.
        if (const QString problem = search.problem(); !problem.isEmpty())
            Prompts::instance().message(problem);
        else
            Prompts::instance().beep();
        if (!search.isEmpty()) {
            showMatchButtons(false);
            m_match.reset();
        }
        return;
    }
    editor->selectAndReveal(found->start, found->end);
    NextPos = search.resumeAfter(*found);
    m_match = *found;
    showMatchButtons(true);
}

SourceEditor *FindWindow::editorForCommand()
{
    if (!control)
        throw AppError(QStringLiteral("The find window has no editor to search."));
    // A change in the hidden source would be overwritten by the next copy of the edited page.
    if (Parent && shownView(*Parent) != View::Source) {
        Prompts::instance().message(QStringLiteral("Find and Replace are only available in the HTML Edit tab."));
        return nullptr;
    }
    return control;
}

void FindWindow::setFlag(qint64 bit, bool on)
{
    SearchFlags = on ? (SearchFlags | bit) : (SearchFlags & ~bit);
}

void FindWindow::showMatchButtons(bool on)
{
    NextButton()->setEnabled(on);
    ReplaceButton()->setEnabled(on);
}
