#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <string>

class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;

// Where the browser role's pages come from, and what they may reach. A page is served under an address of
// its own (scheme()://<host>/<address>, a new host for every page), and its guard lets its requests reach
// only the web and, of the kinds a page shows, its own files and the files of its folder tree that a page
// there may have (see page_server.cpp). One server serves one view's page at a time.
class PageServer {
public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    // The scheme of the served pages.
    static const char *scheme();
    // Makes the scheme known to the engine, which takes new schemes only before it starts: at start-up,
    // before the application object exists (Startup::prepareEnvironment).
    static void registerScheme();
    // Readies a profile, once: the guard every view has (no request hands a local file's content to a
    // script) and the handler that answers the served pages.
    static void prepareProfile(QWebEngineProfile *profile);

    // Serves the page at path (read from the file, or given as bytes) in place of the one served before,
    // and answers its address. localFiles: whether it may show local files at all. ownFiles: the page's
    // own files (absolute paths), which it may have wherever they are, hidden names included.
    QUrl serve(const QString &path, const QByteArray &bytes, bool fromFile, bool localFiles,
               const QStringList &ownFiles = {});
    // Stops serving the page (and removes its folder of links).
    void stop();
    // The host of the page served now; empty when none is.
    const QString &host() const { return m_host; }
    // The guard over every request of the page served now, for the view that shows it.
    QWebEngineUrlRequestInterceptor *guard() const;

    // The template of a view's private folder (for QTemporaryDir): named after this process, so that a
    // later start can tell it was left behind.
    static QString privateFolderTemplate();
    // Removes the private folders that views of processes no longer running left in tempFolder (a process
    // that was killed leaves its own). Folders of running processes, of other users, links and anything
    // named otherwise stay.
    static void removeAbandonedPrivateFolders(const QString &tempFolder);
    // Removes this process's own private folders from tempFolder (its name as the system spells it), with
    // no Qt: for the program's last moments, when its views cannot remove their own.
    static void removeOwnPrivateFolders(const std::string &tempFolder);

private:
    class Guard;
    QString m_host;
    std::unique_ptr<Guard> m_guard;
};
