// The page scripts the program's code calls by name: every name has its file, every file is called.

#include "platform/page_scripts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

struct Use {
    QString file;
    QString name;
};

// Every call of a page script in the program's sources, read off the sources: a call names its script by
// a literal, so that this list is the whole of what the program may ask for.
QList<Use> scriptUses(QStringList *unnamed)
{
    static const QRegularExpression call(
        QStringLiteral(R"re(\bpageScript(?:Call|CallWith|Function)?\(\s*([^)\s][^,)]*))re"));
    static const QRegularExpression literal(QStringLiteral(R"re(^u"([^"]+)"$)re"));
    QList<Use> uses;
    QDirIterator it(QStringLiteral(ZOVEZUR_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/platform/page_scripts.h"))
            || path.endsWith(QLatin1String("/platform/page_scripts.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QString argument = m.next().captured(1).trimmed();
            const auto name = literal.match(argument);
            if (name.hasMatch())
                uses.append({path, name.captured(1)});
            else
                unnamed->append(path + QStringLiteral(": ") + argument);
        }
    }
    return uses;
}

TEST(PageScriptNames, EveryCalledNameHasItsFileAndEveryFileIsCalled)
{
    QStringList unnamed;
    const QList<Use> uses = scriptUses(&unnamed);
    // A name made at run time would escape this check.
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    ASSERT_FALSE(uses.isEmpty());

    const QStringList files = pageScriptNames();
    const QSet<QString> carried(files.begin(), files.end());
    QSet<QString> called;
    for (const Use &use : uses) {
        called.insert(use.name);
        EXPECT_TRUE(carried.contains(use.name))
            << use.file.toStdString() << " calls the page script \"" << use.name.toStdString()
            << "\", which has no file in resources/scripts";
    }
    for (const QString &name : files)
        EXPECT_TRUE(called.contains(name)) << "resources/scripts/" << name.toStdString() << ".js is never called";
}

} // namespace
