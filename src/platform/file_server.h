#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>

class QThread;

// The file server of the browser role's pages: their images, style sheets, scripts and media, over HTTP
// on this machine's loopback address, at /<files key>/<address> (see served_pages.h). The engine keeps
// what comes from there from the page as another origin's: its answers carry no origin consent, so no
// script reads their bytes, and a request that asks for that consent fails.
//
// It answers only the engine's requests of a served page: those the guard let through, which carry the
// server's pass (a header no page can set or read, and no other process knows), addressed to its exact
// own host, 127.0.0.1:<port> (a page's other names of the loopback, and a name a hostile DNS server points
// at it, are refused). Every answer is a sandbox that runs no script, and is taken only as what its type
// says. A request for one range of a file's bytes (Range: bytes=N-M, N- or -N) is answered with that part,
// so a media element seeks without fetching the file from its start.
//
// It runs on a thread of its own, so that no other process of this machine, however many connections it
// opens and whatever it sends on them, keeps the window waiting; and no such process keeps the engine's
// requests waiting either. The system hands the server a connection only once its request has begun to
// come in (or the client gave up waiting), so the engine's comes with the pass; the server takes the
// connections a few at a time and between two turns answers what else came in, so a flood of them never
// holds up the connections it has taken. A connection that carries the pass is never let go for another.
// Those that do not carry it are held up to a number at once: beyond it, the oldest whose request is not in
// yet (and still shows no pass) makes room for a new one, or, with none, the new one is refused. None is
// held long: a request's headers must come in a few seconds, and a transfer that stops moving is ended.
// What it holds is bounded by those numbers, whatever comes.
class FileServer {
public:
    // Made with the first page server (on the window's thread), and stopped with the application.
    static FileServer &instance();

    // Its port; 0 when it could not listen, and once it stopped.
    quint16 port() const { return m_port; }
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
    // The connections without the pass open at once, at most.
    static constexpr int kMaxConnections = 64;
    // The connections open now, and those of them that carry the pass.
    int connections() const { return m_connections; }
    int passConnections() const { return m_passConnections; }

    // Stops the server, for the program's end: its thread is asked to end and given a moment; one that does
    // not end in it (a read of a file the system does not answer) is left to the end of the process.
    // Answers whether it ended.
    bool stop();

    // The part of a file of size bytes that a request's Range header asks for (empty: none). The whole file
    // for none, for more than one range and for one that is not well formed; unsatisfiable for a range
    // that begins past the file's end.
    struct Part {
        bool whole = true;
        bool unsatisfiable = false;
        qint64 first = 0;
        qint64 last = -1;
    };
    static Part partOf(const QByteArray &range, qint64 size);

    class Connections; // the server's side, on its thread

private:
    FileServer();

    QByteArray m_pass;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_passConnections{0};
    QThread *m_thread = nullptr;
};
