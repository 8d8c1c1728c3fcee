#pragma once

// A local web server that takes every connection and never answers: a page that asks it for anything
// stays loading until the test lets the connections go.

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

class StalledServer {
public:
    explicit StalledServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost)) : m_address(address)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                if (m_released)
                    socket->abort();
                else
                    m_held.append(socket);
            }
        });
        m_listening = m_server.listen(m_address);
    }
    bool listening() const { return m_listening; }
    // An address on this server.
    QString url(const QString &name) const
    {
        return QStringLiteral("http://%1:%2/").arg(m_address.toString()).arg(m_server.serverPort()) + name;
    }
    bool hasConnections() const { return !m_held.isEmpty(); }
    // Drops every connection held so far: the requests fail. The server keeps listening and holds the next ones.
    void release()
    {
        for (QTcpSocket *socket : m_held)
            socket->abort();
        m_held.clear();
    }
    // Drops every connection and stops listening: a browser that tries a failed request again finds no
    // server rather than another held connection.
    void shutDown()
    {
        m_released = true;
        m_server.close();
        release();
    }

private:
    QHostAddress m_address;
    QTcpServer m_server;
    QList<QTcpSocket *> m_held;
    bool m_listening = false;
    bool m_released = false;
};

} // namespace testsupport
