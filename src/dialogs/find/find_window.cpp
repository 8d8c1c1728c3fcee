#include "dialogs/find/find_window.h"

#include "app/win_main.h"
#include "dialogs/common/dialog_controls.h"
#include "dialogs/find/background_search.h"
#include "dialogs/find/editor_search.h"
#include "platform/custom_button.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "visual/view_switching.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// The buttons' colours: the program's plain button with a green face for the searches and a yellow one for
// the replacements.
CustomButton::Colors buttonColors(const QColor &face)
{
    CustomButton::Colors colors;
    colors.button = face;
    return colors;
}

const QColor kFindButtonColor(0x80, 0xFF, 0x80);
const QColor kReplaceButtonColor(0xFF, 0xFF, 0x80);
constexpr int kFontPixels = 12;

// Runs work on a search of pattern with flags over a copy of the editor's text, off the window's thread
// (BackgroundSearch::run), and answers what it answered. Nothing when the user cancelled it, or when the
// text changed or the editor went while it ran: its answer would tell of another text.
template <typename Work>
auto searchOffThread(SourceEditor &editor, const QString &pattern, qint64 flags, const QString &progressText, Work work)
    -> std::optional<decltype(work(std::declval<EditorSearch &>()))>
{
    using Result = decltype(work(std::declval<EditorSearch &>()));
    const QPointer<SourceEditor> watched = &editor;
    const quint64 version = editor.textVersion();
    std::optional<Result> result;
    const bool ended = BackgroundSearch::run(
        [&, text = SearchText::of(editor)](const std::atomic<bool> &cancel) {
            EditorSearch search(text, pattern, flags);
            search.setCancel(&cancel);
            result = work(search);
        },
        progressText);
    if (!ended || !watched || watched->textVersion() != version)
        return std::nullopt;
    return result;
}

SourceEditor::Range editorRange(SearchText::Range r)
{
    return SourceEditor::Range{r.start, r.end};
}

// The editor replaces half a megabyte in a few milliseconds (ten on a busy machine).
constexpr qsizetype kReplacePieceBytes = 1 << 19;

// What the editor's status line says after Replace All.
QString replacedStatus(qsizetype count)
{
    return count == 1 ? QStringLiteral("Replace All: 1 match replaced.")
                      : QStringLiteral("Replace All: %1 matches replaced.").arg(count);
}

const QString kSearching = QStringLiteral("Searching…");
const QString kReplacing = QStringLiteral("Replacing…");

} // namespace

FindWindow::FindWindow()
    : QWidget(winMain::existingInstance(),
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("FindWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    applyFixedWindowSettings(this, QStringLiteral("Find"), QSize(600, 207));
    createControls();
    if (QWidget *mainWindow = parentWidget())
        move(mainWindow->frameGeometry().center() - rect().center());
}

void FindWindow::createControls()
{
    const auto label = [this](const QString &name, const QString &text, const QRect &rect) {
        addDialogLabel(this, name, text, rect, kLockLeftTop, kFontPixels, true)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    const auto field = [this](const QString &name, const QRect &rect) {
        QLineEdit *f = addDialogField(this, name, rect, kLockLeftTop);
        f->setFont(systemFont(kFontPixels));
        return f;
    };
    const auto box = [this](const QString &name, const QString &caption, const QRect &rect,
                            void (FindWindow::*handler)(QCheckBox *)) {
        QCheckBox *b = addDialogCheckBox(this, name, caption, rect, kLockLeftTop, kFontPixels, true);
        // A Tab stop, but a click leaves the keyboard in the field it was in, so Return goes on searching.
        takeTabFocus(b);
        const QByteArray context = name.toLatin1() + "_ValueChanged";
        connect(b, &QCheckBox::toggled, this,
                [this, b, handler, context] { guarded(context.constData(), [&] { (this->*handler)(b); }); });
    };
    const auto button = [this](const QString &name, const QString &caption, const QRect &rect, const QColor &face,
                               bool enabled, void (FindWindow::*handler)(QPushButton *)) {
        CustomButton *b =
            addDialogButton(this, name, caption, rect, kLockLeftTop, buttonColors(face), true, kFontPixels);
        b->setEnabled(enabled);
        const QByteArray context = name.toLatin1() + "_Pressed";
        connect(b, &QPushButton::clicked, this,
                [this, b, handler, context] { guarded(context.constData(), [&] { (this->*handler)(b); }); });
    };

    // In keyboard order: Tab goes as the eye reads the window, the two fields, the option boxes row by row,
    // then the buttons from left to right (a disabled button is passed over).
    label(QStringLiteral("SearchLabel"), QStringLiteral("Search for:"), QRect(20, 22, 100, 20));
    QLineEdit *findField = field(QStringLiteral("FindField"), QRect(132, 20, 448, 22));
    connect(findField, &QLineEdit::textChanged, this,
            [this, findField] { guarded("FindField_TextChanged", [&] { FindField_TextChanged(findField); }); });
    findField->installEventFilter(this);
    label(QStringLiteral("ReplaceLabel"), QStringLiteral("Replace with:"), QRect(20, 56, 100, 20));
    field(QStringLiteral("ReplaceField"), QRect(132, 54, 448, 22));
    box(QStringLiteral("CheckMatchCase"), QStringLiteral("Match Case"), QRect(132, 88, 125, 20),
        &FindWindow::CheckMatchCase_ValueChanged);
    box(QStringLiteral("CheckWholeWord"), QStringLiteral("Whole Word"), QRect(301, 88, 125, 20),
        &FindWindow::CheckWholeWord_ValueChanged);
    box(QStringLiteral("CheckRegEx"), QStringLiteral("Regular Expression"), QRect(132, 120, 160, 20),
        &FindWindow::CheckRegEx_ValueChanged);
    box(QStringLiteral("CheckWordStart"), QStringLiteral("Word Start"), QRect(301, 120, 125, 20),
        &FindWindow::CheckWordStart_ValueChanged);
    button(QStringLiteral("ReplaceAllButton"), QStringLiteral("Replace All"), QRect(214, 154, 90, 33),
           kReplaceButtonColor, false, &FindWindow::ReplaceAllButton_Pressed);
    button(QStringLiteral("FindButton"), QStringLiteral("Find"), QRect(316, 154, 80, 33), kFindButtonColor, true,
           &FindWindow::FindButton_Pressed);
    button(QStringLiteral("NextButton"), QStringLiteral("Find Next"), QRect(408, 154, 80, 33), kFindButtonColor, false,
           &FindWindow::NextButton_Pressed);
    button(QStringLiteral("ReplaceButton"), QStringLiteral("Replace"), QRect(500, 154, 80, 33), kReplaceButtonColor,
           false, &FindWindow::ReplaceButton_Pressed);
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
    // Only the match that Find selected is replaced, while it still is one; otherwise this finds the next.
    const SourceEditor::Range selection = editor->selectionRange();
    const bool selectedByFind = m_match && *m_match == selection;
    const QString replaceText = ReplaceField()->text();
    struct Outcome {
        bool empty = false;
        bool match = false;
        std::optional<QByteArray> text;
        long resume = 0;
    };
    const std::optional<Outcome> outcome =
        searchOffThread(*editor, FindField()->text(), SearchFlags, kReplacing, [&](EditorSearch &search) {
            Outcome o;
            o.empty = search.isEmpty();
            const SearchText::Range range{selection.start, selection.end};
            o.match = !o.empty && selectedByFind && search.matchesExactly(range);
            if (o.match) {
                o.text = search.replacementFor(replaceText);
                o.resume = search.resumeAfter(range);
            }
            return o;
        });
    if (!outcome)
        return;
    if (outcome->empty) {
        Prompts::instance().beep();
        return;
    }
    if (!outcome->match) {
        Find();
        return;
    }
    if (!outcome->text) {
        Prompts::instance().beep();
        return;
    }
    const QByteArray &text = *outcome->text;
    editor->replaceBytes(selection.start, selection.end, text);
    const long end = selection.start + text.size();
    editor->selectAndReveal(selection.start, end);
    // An empty match replaced by nothing leaves the text as it was: go one character on.
    NextPos = (selection.isEmpty() && text.isEmpty()) ? outcome->resume : end;
    m_match.reset();
    sender->setEnabled(false);
}

void FindWindow::ReplaceAllButton_Pressed(QPushButton *)
{
    SourceEditor *editor = editorForCommand();
    if (!editor)
        return;
    const QString replaceText = ReplaceField()->text();
    struct Outcome {
        QString problem;
        bool none = false;
        std::vector<SourceEditor::Piece> pieces; // the matches' new text, in pieces
        qsizetype replaced = 0;                  // how many matches
        // Each match's start and end, and how far the text after it moved: where the user is goes with it.
        std::vector<long> starts, ends, shifts;
    };
    const std::optional<Outcome> outcome =
        searchOffThread(*editor, FindField()->text(), SearchFlags, kReplacing, [&](EditorSearch &search) {
            Outcome o;
            const std::optional<std::vector<FindText::Replacement>> all = search.replacementsOfAll(replaceText);
            o.problem = search.problem();
            o.none = search.isEmpty() || !all || all->empty();
            if (o.problem.isEmpty() && !o.none) {
                o.replaced = qsizetype(all->size());
                long shift = 0;
                for (const FindText::Replacement &r : *all) {
                    o.starts.push_back(long(r.range.start));
                    o.ends.push_back(long(r.range.end));
                    shift += long(r.text.size()) - long(r.range.end - r.range.start);
                    o.shifts.push_back(shift);
                }
                for (FindText::Replacement &piece :
                     FindText::replacedPieces(search.text().bytes(), 0, *all, kReplacePieceBytes))
                    o.pieces.push_back({long(piece.range.start), long(piece.range.end), std::move(piece.text)});
            }
            return o;
        });
    if (!outcome)
        return; // cancelled: nothing replaced
    // A search that could not look through the text replaces nothing: what it found is not every match.
    if (!outcome->problem.isEmpty()) {
        Prompts::instance().message(outcome->problem);
        return;
    }
    if (outcome->none) {
        Prompts::instance().beep();
        return;
    }
    // The editor replaces a large span slowly: piece by piece, the window answering between two, as one
    // change of the undo history made in parts; the caret, the view and the closed folds stay as they were.
    // A position keeps its place among the text around it; one inside a match goes to the start of its
    // replacement.
    const auto moved = [&o = *outcome](long position) {
        const auto after = std::lower_bound(o.starts.begin(), o.starts.end(), position);
        const size_t before = size_t(after - o.starts.begin()); // the matches that start before position
        const auto shiftAfter = [&o](size_t matches) { return matches == 0 ? 0L : o.shifts[matches - 1]; };
        if (before > 0 && o.ends[before - 1] > position)
            return o.starts[before - 1] + shiftAfter(before - 1);
        return position + shiftAfter(before);
    };
    const QPointer<SourceEditor> watched = editor;
    const bool replaced = editor->replaceInParts(outcome->pieces, kReplacing, moved);
    if (!watched || !replaced)
        return;
    NextPos = editor->caretPosition();
    m_match.reset();
    ReplaceButton()->setEnabled(false);
    editor->setStatusText(replacedStatus(outcome->replaced));
}

// ---- window events ----

void FindWindow::Event_Closing()
{
    if (Parent) {
        Parent->myFindWindow = nullptr;
        Prompts::keyboardBack(Parent);
    }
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
    struct Outcome {
        bool empty = false;
        std::optional<SearchText::Range> found;
        long resume = 0;
        QString problem;
        qsizetype skipped = 0; // lines passed over before the match
    };
    const long from = long(NextPos);
    const std::optional<Outcome> outcome =
        searchOffThread(*editor, FindField()->text(), SearchFlags, kSearching, [from](EditorSearch &search) {
            Outcome o;
            o.empty = search.isEmpty();
            o.found = search.next(from);
            if (o.found) {
                o.resume = search.resumeAfter(*o.found);
                o.skipped = search.unsearchedLines();
            } else
                o.problem = search.problem();
            return o;
        });
    if (!outcome)
        return; // cancelled: the selection and the search position stay
    if (!outcome->found) {
        // Nothing (more) to find, or a search that could not look: the selection and the search position stay.
        if (!outcome->problem.isEmpty())
            Prompts::instance().message(outcome->problem);
        else
            Prompts::instance().beep();
        if (!outcome->empty) {
            showMatchButtons(false);
            m_match.reset();
        }
        return;
    }
    const SourceEditor::Range found = editorRange(*outcome->found);
    editor->selectAndReveal(found.start, found.end);
    NextPos = outcome->resume;
    m_match = found;
    showMatchButtons(true);
    if (outcome->skipped > 0)
        Prompts::instance().message(
            QStringLiteral("Before this match the search passed over %1, which it could not look through: this "
                           "regular expression takes too long there.")
                .arg(outcome->skipped == 1 ? QStringLiteral("1 line")
                                           : QStringLiteral("%1 lines").arg(outcome->skipped)));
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
