/*
 * Keeps registry-style keys and values in memory and turns those that describe a shell verb into
 * desktop entry files. Callers get a key from openKey or addSubkey and pass it to setValue, which
 * stores the value and, for a verb key or its command subkey, rebuilds the verb's whole entry from
 * what has been stored so far. Nothing is written until the command is known, so icon and command
 * may be set in either order. Failures to create the folder or write the file are thrown as
 * RegistryAccessError.
 */
#include "platform/registry.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

Registry::~Registry() = default;

namespace {
std::unique_ptr<Registry> &currentRegistry()
{
    static std::unique_ptr<Registry> r;
    return r;
}

QString joinKey(const QString &key, const QString &relative)
{
    // Leading backslashes are dropped so that the joined path has a single separator there: "A"
    // and "\shell" give "A\shell". An empty relative path names the key itself.
    QString rel = relative;
    while (rel.startsWith(QLatin1Char('\\')))
        rel.remove(0, 1);
    if (rel.isEmpty())
        return key;
    return key + QLatin1Char('\\') + rel;
}

// Quotes one Exec argument as the desktop entry format asks.
QString quoteExecArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    // An empty argument needs its quotes, or it would vanish from the line.
    bool needsQuotes = arg.isEmpty();
    for (QChar c : arg)
        if (reserved.contains(c))
            needsQuotes = true;
    if (!needsQuotes)
        return arg;
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Turns a Windows-style command line ("prog" "%1") into an Exec line ("prog" %f).
QString execFromCommand(const QString &command)
{
    QStringList args;
    QString token;
    bool inQuotes = false;
    // Tells an empty quoted argument, which is kept, from a run of spaces, which adds nothing.
    bool hasToken = false;
    for (QChar c : command) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            hasToken = true;
        } else if (c == QLatin1Char(' ') && !inQuotes) {
            if (hasToken)
                args << token;
            token.clear();
            hasToken = false;
        } else {
            token += c;
            hasToken = true;
        }
    }
    if (hasToken)
        args << token;
    QStringList out;
    // Only an argument that is exactly %1 becomes the field code, left unquoted because the format
    // forbids field codes inside quotes.
    for (const QString &a : args)
        out << (a == QLatin1String("%1") ? QStringLiteral("%f") : quoteExecArgument(a));
    // A dollar sign in an argument thus reaches the file as \\$: quoting puts one backslash before
    // it, and the step below doubles that.
    QString exec = out.join(QLatin1Char(' '));
    // The desktop entry's string escapes apply on top of the Exec quoting.
    exec.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return exec;
}
} // namespace

Registry &Registry::instance()
{
    auto &r = currentRegistry();
    if (!r)
        r = std::make_unique<DesktopEntryRegistry>();
    return *r;
}

// Returns null when no service was in place yet. Installing null makes the next instance() create
// the default one.
std::unique_ptr<Registry> Registry::install(std::unique_ptr<Registry> r)
{
    auto &cur = currentRegistry();
    std::unique_ptr<Registry> old = std::move(cur);
    cur = std::move(r);
    return old;
}

DesktopEntryRegistry::DesktopEntryRegistry(QString applicationsFolder) : m_folder(std::move(applicationsFolder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString DesktopEntryRegistry::openKey(const QString &path)
{
    if (!QDir().mkpath(m_folder))
        throw RegistryAccessError(QStringLiteral("Cannot create ") + m_folder);
    // Indexing creates the key when it is new and leaves the values of an existing one alone.
    m_values[path];
    return path;
}

QString DesktopEntryRegistry::addSubkey(const QString &key, const QString &relativePath)
{
    const QString path = joinKey(key, relativePath);
    m_values[path];
    return path;
}

void DesktopEntryRegistry::setValue(const QString &key, const QString &name, const QString &data)
{
    // Stored first, because writeEntry reads the values back from m_values.
    m_values[key][name] = data;
    // A verb key is "...\shell\<Name>"; its command is the subkey "command".
    QString verbKey = key;
    // Both "X\shell\Edit" and "X\shell\Edit\command" end up as "X\shell\Edit", whose last part but
    // one is "shell".
    if (verbKey.endsWith(QLatin1String("\\command"), Qt::CaseInsensitive))
        verbKey.chop(8);
    if (verbKey.section(QLatin1Char('\\'), -2, -2).compare(QLatin1String("shell"), Qt::CaseInsensitive) == 0)
        writeEntry(verbKey);
}

QString DesktopEntryRegistry::entryPath(const QString &verbName) const
{
    // "Edit Page" becomes "edit-page.desktop"; a slash is replaced too, so the file stays directly
    // in the folder.
    QString file = verbName.toLower();
    for (QChar &c : file)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    return QDir(m_folder).filePath(file + QStringLiteral(".desktop"));
}

QString DesktopEntryRegistry::desktopEntry(const QString &verbName, const QString &icon, const QString &command)
{
    if (command.isEmpty())
        return {};
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    entry += QStringLiteral("Name=") + verbName + QLatin1Char('\n');
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=") + icon + QLatin1Char('\n');
    entry += QStringLiteral("Exec=") + execFromCommand(command) + QLatin1Char('\n');
    entry += QStringLiteral("MimeType=text/html;application/xhtml+xml;text/markdown;text/x-markdown;text/plain;\n");
    entry += QStringLiteral("Terminal=false\n");
    entry += QStringLiteral("Categories=Development;WebDevelopment;TextEditor;\n");
    return entry;
}

void DesktopEntryRegistry::writeEntry(const QString &verbKey)
{
    const QString verbName = verbKey.section(QLatin1Char('\\'), -1);
    const QString icon = m_values.value(verbKey).value(QStringLiteral("Icon"));
    // The command is the value stored under the empty name.
    const QString command = m_values.value(verbKey + QStringLiteral("\\command")).value(QString());
    const QString entry = desktopEntry(verbName, icon, command);
    if (entry.isEmpty())
        return;
    if (!QDir().mkpath(m_folder))
        throw RegistryAccessError(QStringLiteral("Cannot create ") + m_folder);
    // QSaveFile replaces the old entry only on commit, so a failed write leaves it whole.
    QSaveFile file(entryPath(verbName));
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit())
        throw RegistryAccessError(file.errorString());
}
