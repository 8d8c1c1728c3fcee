// The net under the bindings by name: a handler, a menu command or a dialog that names something that does
// not exist would otherwise do nothing, silently (a button that never lights up, a dialog that answers
// Cancel without showing).

#include "app/main_menu_bar.h"
#include "platform/prompts.h"
#include "platform/tab_bar.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

namespace {

using testsupport::WindowTest;

// The events each kind of control raises, as the window's controls forward them to "<name>_<event>".
QStringList eventsOf(const QWidget *control)
{
    if (qobject_cast<const TabBar *>(control))
        return {QStringLiteral("Opening"), QStringLiteral("SelectionChanged")};
    if (qobject_cast<const QComboBox *>(control))
        return {QStringLiteral("SelectionChanged")};
    if (qobject_cast<const QPushButton *>(control))
        return {QStringLiteral("Pressed")};
    return {};
}

TEST_F(WindowTest, EveryBoundHandlerNamesAControlThatRaisesItsEvent)
{
    winMain &w = openWindow();
    const QStringList names = w.handlerNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
        ASSERT_GT(cut, 0) << "a handler is named <control>_<event>";
        const QWidget *control = w.control(name.left(cut));
        ASSERT_NE(control, nullptr) << "no control carries the name " << name.left(cut).toStdString();
        EXPECT_TRUE(eventsOf(control).contains(name.mid(cut + 1)))
            << control->metaObject()->className() << " raises no " << name.mid(cut + 1).toStdString();
    }
}

TEST_F(WindowTest, EveryBoundMenuCommandBelongsToAnItemOfTheMenuBar)
{
    winMain &w = openWindow();
    const QStringList names = w.menuActionNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Menu commands are looked up without regard to letter case.
        const MenuEntry *item = nullptr;
        for (const MenuEntry &e : MainMenuBar::entries())
            if (e.kind == MenuEntry::Kind::Item && name.compare(QLatin1String(e.command), Qt::CaseInsensitive) == 0)
                item = &e;
        ASSERT_NE(item, nullptr) << "no menu item runs the command";
        EXPECT_NE(w.menuItem(QString::fromLatin1(item->name)), nullptr) << "the menu bar has no item " << item->name;
    }
}

// Every dialog request declared under src/dialogs names its kind, and every kind was registered at start-up
// (the tests' start-up is the program's own).
TEST(DialogRegistration, EveryRequestKindUnderTheDialogsFolderIsRegistered)
{
    const QString folder = QStringLiteral(ZOVEZUR_FIXTURES_DIR "/../../src/dialogs");
    const QRegularExpression kind(
        QStringLiteral(R"re(static\s+constexpr\s+const\s+char\s*\*\s*kind\s*=\s*"([^"]+)")re"));
    const QRegularExpression result(QStringLiteral(R"(\busing\s+Result\s*=)"));
    int requests = 0;
    QStringList kinds;
    for (QDirIterator it(folder, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile header(it.next());
        ASSERT_TRUE(header.open(QIODevice::ReadOnly)) << header.fileName().toStdString();
        const QString text = QString::fromUtf8(header.readAll());
        requests += int(text.count(result));
        for (auto m = kind.globalMatch(text); m.hasNext();)
            kinds << m.next().captured(1);
    }
    ASSERT_GT(requests, 0) << "no request found under " << folder.toStdString();
    EXPECT_EQ(kinds.size(), requests) << "every request names its kind";
    for (const QString &k : kinds)
        EXPECT_TRUE(Prompts::isDialogRegistered(k)) << "the dialog \"" << k.toStdString() << "\" is not registered";
}

} // namespace
