#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// The file server of the browser role's pages: their images, style sheets, scripts and media, over HTTP
// on this machine's loopback address, at /<files key>/<address> (see served_pages.h). The engine keeps
// what comes from there from the page as another origin's: its answers carry no origin consent, so no
// script reads their bytes, and a request that asks for that consent fails.
//
// It answers only the engine's requests of a served page: those the guard let through, which carry the
// server's pass (a header no page can set or read, and no other process knows), addressed to its exact
// own host, 127.0.0.1:<port> (a page's other names of the loopback, and a name a hostile DNS server points
// at it, are refused). Every answer is a sandbox that runs no script, and is taken only as what its type
// says. It holds no client long: a request's headers must come in a few seconds, a transfer that stops
// moving is ended, and beyond a number of connections the oldest still-unfinished request that does not
// carry the pass makes room for a new one, or, with none, the new one is refused.
class FileServer {
public:
    // Made once the application runs, and closed with it.
    static FileServer &instance();

    // Its port; 0 when it could not listen.
    quint16 port() const;
    // The address of a served page's file.
    QUrl urlOf(const QString &filesKey, const QString &address) const;
    // Whether an address is this server's own, spelt as the server answers it.
    bool isOwn(const QUrl &url) const;
    // Whether an address reaches this server, by any name of the loopback.
    bool reaches(const QUrl &url) const;
    // The header, and its value, that a request of the engine must carry.
    static QByteArray passHeader();
    QByteArray pass() const { return m_pass; }

    // How long a client has for its request's headers, and for taking each piece of an answer.
    static constexpr int kHeadersDeadlineMs = 5000;
    static constexpr int kStalledTransferMs = 30000;
    // The connections open at once, at most.
    static constexpr int kMaxConnections = 64;
    // The connections open now.
    int connections() const { return int(m_open.size()); }

private:
    FileServer();
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &request);

    QPointer<QTcpServer> m_server;
    QByteArray m_pass;
    QList<QTcpSocket *> m_open; // oldest first
};
