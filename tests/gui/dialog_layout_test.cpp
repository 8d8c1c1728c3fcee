// Every dialog shows its whole text on this platform's fonts: no label, prompt, caption or popup row is
// wider (or, for a label, taller) than its control, no control leaves its window or group box and no two
// controls overlap, at the size the window opens at and at the smallest and largest sizes the window
// allows.

#include "dialogs/about/about_window.h"
#include "dialogs/card/card_dialog.h"
#include "dialogs/find/find_window.h"
#include "dialogs/form/form_dialog.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/license/license_window.h"
#include "dialogs/link/link_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "platform/custom_button.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

// The largest window a user can give a dialog whose own limit is larger: a large desktop screen.
const QSize kLargestScreen(1920, 1200);

QString describe(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The controls of window: its own children and those of its group boxes (not the parts Qt builds inside a
// control, such as a popup's list or a text area's scroll bars), as far as they are shown.
QList<QWidget *> controlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    QList<QWidget *> containers{window};
    while (!containers.isEmpty()) {
        QWidget *container = containers.takeFirst();
        for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || !child->isVisibleTo(window))
                continue;
            controls << child;
            if (qobject_cast<QGroupBox *>(child))
                containers << child;
        }
    }
    return controls;
}

// What a control's text needs beyond its own size, or nothing when the text fits.
QString textFault(QWidget *w)
{
    const auto tooSmall = [&](const QString &text, const QSize &needed, const QSize &has) {
        return QStringLiteral("%1 \"%2\" needs %3 in %4").arg(describe(w), text, sizeText(needed), sizeText(has));
    };
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty())
            return QString();
        // A wrapping label needs the height its text takes at its width; another one its one-line size.
        const QSize needed =
            label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
        if (needed.width() > label->width() || needed.height() > label->height())
            return tooSmall(label->text(), needed, label->size());
        return QString();
    }
    if (auto *popup = qobject_cast<QComboBox *>(w)) {
        // The popup's own size hint is the width its longest row takes with the arrow beside it.
        for (int row = 0; row < popup->count(); ++row) {
            QComboBox probe;
            probe.setFont(popup->font());
            probe.addItem(popup->itemText(row));
            if (probe.sizeHint().width() > popup->width())
                return tooSmall(popup->itemText(row), probe.sizeHint(), popup->size());
        }
        return QString();
    }
    if (auto *button = qobject_cast<CustomButton *>(w)) {
        // The caption inside the rounded border, with 5 pixels to spare on either side.
        const QSize needed(button->fontMetrics().horizontalAdvance(button->text()) + 10, button->height());
        if (needed.width() > button->width())
            return tooSmall(button->text(), needed, button->size());
        return QString();
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        if (w->sizeHint().width() > w->width())
            return tooSmall(static_cast<QAbstractButton *>(w)->text(), w->sizeHint(), w->size());
        return QString();
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        // The style's push buttons ask for a minimum width beyond their caption: only the caption counts.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.rect = button->rect();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (needed > contents.width())
            return tooSmall(button->text(), QSize(needed, contents.height()), contents.size());
        return QString();
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->minimumSizeHint().width() > group->width())
            return tooSmall(group->title(), group->minimumSizeHint(), group->size());
        return QString();
    }
    return QString();
}

// Every fault of window's layout at its current size.
QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    const QList<QWidget *> controls = controlsOf(window);
    for (QWidget *w : controls) {
        const QString fault = textFault(w);
        if (!fault.isEmpty())
            faults << fault;
        const QRect inside(QPoint(), w->parentWidget()->size());
        if (!inside.contains(w->geometry()))
            faults << QStringLiteral("%1 leaves %2").arg(describe(w), describe(w->parentWidget()));
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (controls[i]->parentWidget() == controls[j]->parentWidget()
                && controls[i]->geometry().intersects(controls[j]->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(describe(controls[i]), describe(controls[j]));
    return faults;
}

// The sizes window can be given: the one it opens at and the four corners of the range from the smallest
// size it allows (its minimum, or what its layout needs) to the largest (one size for a window that cannot
// be resized).
QList<QSize> allowedSizes(const QWidget *window)
{
    const QSize opened = window->size();
    const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint()).boundedTo(opened);
    const QSize largest = window->maximumSize().boundedTo(kLargestScreen).expandedTo(opened);
    QList<QSize> sizes{opened};
    for (const QSize &s :
         {smallest, QSize(largest.width(), smallest.height()), QSize(smallest.width(), largest.height()), largest})
        if (!sizes.contains(s))
            sizes << s;
    return sizes;
}

// Shows window at each of its allowed sizes and fails with every fault found.
void expectWholeLayout(QWidget *window, const QString &what)
{
    window->show();
    for (const QSize &size : allowedSizes(window)) {
        window->resize(size);
        ASSERT_TRUE(testsupport::waitUntil([&] { return window->size() == size; })) << what.toStdString();
        const QStringList faults = layoutFaults(window);
        EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << " at " << sizeText(size).toStdString() << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST(DialogLayout, EveryPromptOfTheInputDialogIsShownWhole)
{
    // The program's prompts, and their titles and defaults.
    const struct {
        const char *prompt;
        const char *title;
        const char *defaultAnswer;
    } prompts[] = {
        {"Font size for the Edit tab", "Font Size (Whole Number 8-72)", "12"},
        {"Add citation source? (Optional - leave blank for plain blockquote):", "Blockquote Citation", ""},
        {"Add id or class? (Optional - leave blank for plain section):", "Section Options", ""},
        {"Enter background image URL or path:", "Background Image", "image.jpg"},
        {"Background repeat (repeat, no-repeat, repeat-x, repeat-y):", "Background Repeat", "no-repeat"},
        {"Background position (center, top, bottom, left, right):", "Background Position", "center"},
        {"Number of rows:", "Insert Table", "3"},
    };
    for (const auto &p : prompts) {
        const QString prompt = QString::fromLatin1(p.prompt);
        testsupport::answerAfter<winInputDialog>(
            [&](winInputDialog &d) {
                EXPECT_EQ(d.lblPrompt()->text(), prompt);
                expectWholeLayout(&d, prompt);
                d.btnCancel()->click();
            },
            [&] {
                return Prompts::showDialog(InputRequest{.prompt = prompt,
                                                        .title = QString::fromLatin1(p.title),
                                                        .defaultAnswer = QString::fromLatin1(p.defaultAnswer)});
            });
    }
}

TEST(DialogLayout, EveryOtherDialogIsShownWhole)
{
    {
        winListDialog d;
        expectWholeLayout(&d, QStringLiteral("list"));
    }
    {
        winLinkDialog d;
        d.fill(LinkRequest{QStringLiteral("Text"), QStringLiteral("a.html"), QString(), QString(), QString(), true});
        expectWholeLayout(&d, QStringLiteral("link"));
    }
    // An existing image (Remove Image shown) without its Alt Text, and a new one with neither field: OK
    // is grey and the dialog says what it waits for, in its longest words.
    for (const bool existing : {true, false}) {
        winImageDialog d;
        ImageRequest request;
        request.src = existing ? QStringLiteral("a.png") : QString();
        request.isExisting = existing;
        d.prefill(request);
        expectWholeLayout(&d, existing ? QStringLiteral("image") : QStringLiteral("new image"));
    }
    {
        winVideoDialog d;
        expectWholeLayout(&d, QStringLiteral("video"));
    }
    {
        winFormDialog d;
        expectWholeLayout(&d, QStringLiteral("form"));
    }
    {
        winCardDialog d;
        expectWholeLayout(&d, QStringLiteral("card"));
    }
    {
        winAbout *about = winAbout::instance();
        expectWholeLayout(about, QStringLiteral("About"));
        about->hide();
    }
    {
        FindWindow *find = FindWindow::instance();
        expectWholeLayout(find, QStringLiteral("find"));
        find->close();
    }
    {
        winLicense *license = winLicense::instance();
        expectWholeLayout(license, QStringLiteral("licence"));
        license->close();
    }
}

// The sizes tried run from the smallest a window allows to the largest, besides the one it opens at.
TEST(DialogLayout, TheSizesTriedRunFromTheSmallestToTheLargest)
{
    QWidget resizable;
    resizable.setMinimumSize(300, 200);
    resizable.setMaximumSize(5000, 400);
    resizable.resize(350, 250);
    EXPECT_EQ(allowedSizes(&resizable), (QList<QSize>{{350, 250}, {300, 200}, {1920, 200}, {300, 400}, {1920, 400}}));
    QWidget fixed;
    fixed.setFixedSize(100, 50);
    EXPECT_EQ(allowedSizes(&fixed), QList<QSize>{QSize(100, 50)});
}

// The check itself finds a cut label, a cut popup row and two controls that overlap.
TEST(DialogLayout, TheCheckFindsCutTextAndOverlaps)
{
    QWidget window;
    window.resize(300, 100);
    auto *label = new QLabel(QStringLiteral("Autocomplete:"), &window);
    label->setObjectName(QStringLiteral("lblCut"));
    label->setGeometry(10, 10, 20, 20);
    auto *popup = new QComboBox(&window);
    popup->setObjectName(QStringLiteral("popCut"));
    popup->addItems({QStringLiteral("on"), QStringLiteral("application/x-www-form-urlencoded")});
    popup->setGeometry(40, 10, 60, 22);
    auto *over = new QLineEdit(&window);
    over->setObjectName(QStringLiteral("txtOver"));
    over->setGeometry(90, 10, 50, 22);
    window.show();
    const QStringList faults = layoutFaults(&window);
    ASSERT_EQ(faults.size(), 3) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("lblCut \"Autocomplete:\" needs")));
    EXPECT_TRUE(faults[1].startsWith(QStringLiteral("popCut \"application/x-www-form-urlencoded\" needs")));
    EXPECT_EQ(faults[2], QStringLiteral("popCut overlaps txtOver"));
}

} // namespace
