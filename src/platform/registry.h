#pragma once

#include "platform/errors.h"

#include <QMap>
#include <QString>
#include <memory>

// A registry key path could not be opened or written.
class RegistryAccessError : public AppError {
public:
    using AppError::AppError;
};

// The keys and values that register the program with the desktop's file managers. Key paths use
// backslashes ("HKEY_CLASSES_ROOT\*\shell\Name"); an empty value name is the key's default value.
// Every operation throws RegistryAccessError when it may not write.
class Registry {
public:
    virtual ~Registry();
    // Opens a key by its full path, creating it when missing; answers the key's path.
    virtual QString openKey(const QString &path) = 0;
    // Adds (or opens) a subkey path, one or more levels deep, under key; answers the subkey's path.
    virtual QString addSubkey(const QString &key, const QString &relativePath) = 0;
    virtual void setValue(const QString &key, const QString &name, const QString &data) = 0;

    // The registry the program writes to; tests install their own.
    static Registry &instance();
    static std::unique_ptr<Registry> install(std::unique_ptr<Registry> r);
};

// On Linux the verb lives in a freedesktop desktop entry in the user's applications folder: a
// "<HKEY_CLASSES_ROOT\*>\shell\<Name>" key with an "Icon" value and a "command" subkey becomes an entry
// named <Name> whose Exec is the command ("%1" becomes the file argument), offered for HTML, Markdown and
// text files.
class DesktopEntryRegistry : public Registry {
public:
    // applicationsFolder: where the entry is written; empty for the user's XDG applications folder.
    explicit DesktopEntryRegistry(QString applicationsFolder = QString());

    QString openKey(const QString &path) override;
    QString addSubkey(const QString &key, const QString &relativePath) override;
    void setValue(const QString &key, const QString &name, const QString &data) override;

    // The desktop entry text for a verb, or empty while it has no command.
    static QString desktopEntry(const QString &verbName, const QString &icon, const QString &command);
    QString entryPath(const QString &verbName) const;

private:
    void writeEntry(const QString &verbKey);

    QString m_folder;
    QMap<QString, QMap<QString, QString>> m_values; // key -> value name -> data
};
