// The shell registration: the verb written with the running program's path, a refused write, and the
// desktop entry.

#include "app/application.h"
#include "app/shell_registration.h"
#include "platform/registry.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records every write; refuses from the given step on (1-based), as a registry without write access would.
class FakeRegistry : public Registry {
public:
    // 0, the default, refuses nothing.
    explicit FakeRegistry(int refuseFromStep = 0) : m_refuseFrom(refuseFromStep) {}
    QStringList log;

    // The path itself serves as the key, so each later log line shows in full where a write went.
    QString openKey(const QString &path) override
    {
        step(QStringLiteral("open ") + path);
        return path;
    }
    QString addSubkey(const QString &key, const QString &rel) override
    {
        step(QStringLiteral("add ") + key + QStringLiteral(" + ") + rel);
        return key + QLatin1Char('\\') + rel;
    }
    void setValue(const QString &key, const QString &name, const QString &data) override
    {
        step(QStringLiteral("set ") + key + QStringLiteral(" [") + name + QStringLiteral("] = ") + data);
    }

private:
    // A refused step is not logged, so the log stops growing and each later step is refused as
    // well. With 3, two steps are logged; the third sees 2 + 1 >= 3 and throws.
    void step(const QString &what)
    {
        if (m_refuseFrom > 0 && log.size() + 1 >= m_refuseFrom)
            throw RegistryAccessError(QStringLiteral("access denied"));
        log << what;
    }
    int m_refuseFrom;
};

// Puts a fake registry in place for one scope. install() hands back the registry it replaces,
// which the destructor puts back, so no test writes to the real one or leaves the fake behind.
struct RegistrySwap {
    FakeRegistry *fake;
    std::unique_ptr<Registry> old;
    explicit RegistrySwap(int refuseFrom = 0)
    {
        auto f = std::make_unique<FakeRegistry>(refuseFrom);
        // Taken before the move. The pointer does not own the fake and holds only while the fake
        // is installed.
        fake = f.get();
        old = Registry::install(std::move(f));
    }
    ~RegistrySwap() { Registry::install(std::move(old)); }
};

TEST(ShellRegistration, WritesTheVerbWithTheRunningProgramsOwnPath)
{
    testsupport::ScopedPrompts prompts; // no prompt allowed
    RegistrySwap swap;
    RegisterZovezurHTMLEditor();
    RegisterZovezurHTMLEditor(); // a second run writes the same again

    const QString program = QDir::toNativeSeparators(App::ExecutableFile());
    const QString verb = QStringLiteral("HKEY_CLASSES_ROOT\\*\\shell\\Zovezur HTML Editor");
    // The five steps of one registration in order; a key has to be opened or added before a value
    // is set under it. The quotes around the program and "%1" keep paths with spaces whole.
    const QStringList once = {
        QStringLiteral("open HKEY_CLASSES_ROOT\\*"),
        QStringLiteral("add HKEY_CLASSES_ROOT\\* + shell\\Zovezur HTML Editor"),
        QStringLiteral("set ") + verb + QStringLiteral(" [Icon] = ") + program,
        QStringLiteral("add ") + verb + QStringLiteral(" + command"),
        QStringLiteral("set ") + verb + QStringLiteral("\\command [] = \"") + program + QStringLiteral("\" \"%1\""),
    };
    EXPECT_EQ(swap.fake->log, once + once);
}

TEST(ShellRegistration, RefusedAccessShowsOneMessageAndKeepsEarlierWrites)
{
    // One registration takes five steps, so each is refused once. A refusal at step 4 leaves three
    // in the log: nothing is rolled back, and nothing is tried after the refusal.
    for (int refuseAt = 1; refuseAt <= 5; ++refuseAt) {
        testsupport::ScopedPrompts prompts;
        prompts->expect(QStringLiteral("message"));
        RegistrySwap swap(refuseAt);
        RegisterZovezurHTMLEditor();
        EXPECT_EQ(swap.fake->log.size(), refuseAt - 1);
        EXPECT_EQ(prompts->messages(),
                  QStringList{
                      QStringLiteral("Error: Administrator privileges may be required to modify HKEY_CLASSES_ROOT.")});
    }
}

TEST(ShellRegistration, DesktopEntryOffersTheProgramForDocuments)
{
    QTemporaryDir dir;
    // The "applications" folder does not exist yet at this point.
    DesktopEntryRegistry reg(dir.filePath(QStringLiteral("applications")));
    const QString star = reg.openKey(QStringLiteral("HKEY_CLASSES_ROOT\\*"));
    const QString verb = reg.addSubkey(star, QStringLiteral("shell\\Zovezur HTML Editor"));
    reg.setValue(verb, QStringLiteral("Icon"), QStringLiteral("/opt/my apps/zovezur"));
    // The command is the default value of its key, hence the empty name.
    reg.setValue(reg.addSubkey(verb, QStringLiteral("command")), QString(),
                 shellVerbCommand(QStringLiteral("/opt/my apps/zovezur")));

    QFile f(reg.entryPath(QStringLiteral("Zovezur HTML Editor")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Zovezur HTML Editor\n")));
    // The path has a space, so it must stand in quotes; %f is the desktop entry's field code for a
    // single file.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/my apps/zovezur\" %f\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("text/html;")));
    EXPECT_TRUE(entry.contains(QStringLiteral("text/markdown;")));

    // A folder that cannot be created refuses access.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // A regular file in the place of the parent folder makes "file/applications" impossible to
    // create, whatever rights the test runs with.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopEntryRegistry refused(dir.filePath(QStringLiteral("file/applications")));
    EXPECT_THROW(refused.openKey(QStringLiteral("HKEY_CLASSES_ROOT\\*")), RegistryAccessError);
}

} // namespace
