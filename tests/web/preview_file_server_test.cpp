// The preview's file server: a part of a file for a Range request, a media element that seeks in a served
// recording and plays from there, and a flood of connections from another client of the loopback that
// neither costs the preview one of its images nor keeps the window waiting.

#include "app/win_main.h"
#include "platform/file_server.h"
#include "platform/page_server.h"
#include "platform/served_pages.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEngineSettings>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;
using testsupport::writeBytes;

// Sends a request with the engine's pass on a connected socket, and answers the server's whole answer: its
// head and the bytes of body it says it has (none for HEAD), or what came before the server closed.
QByteArray askOn(QTcpSocket &socket, const QUrl &url, const QByteArray &method, const QByteArray &extraHeaders)
{
    socket.write(method + ' ' + url.path(QUrl::FullyEncoded).toLatin1()
                 + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) + "\r\n" + FileServer::passHeader()
                 + ": " + FileServer::instance().pass() + "\r\n" + extraHeaders + "\r\n");
    QByteArray answer;
    waitUntil(
        [&] {
            answer += socket.readAll();
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end >= 0) {
                qsizetype length = 0;
                for (const QByteArray &line : answer.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.sliced(15).trimmed().toLongLong();
                if (answer.size() >= end + 4 + (method == "HEAD" ? 0 : length))
                    return true;
            }
            return socket.state() == QAbstractSocket::UnconnectedState && !socket.bytesAvailable();
        },
        10000);
    return answer;
}

// The server's whole answer to one request, sent with the engine's pass on a connection of its own.
QByteArray ask(const QUrl &url, const QByteArray &method, const QByteArray &extraHeaders)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    if (!socket.waitForConnected(5000))
        return {};
    return askOn(socket, url, method, extraHeaders);
}

// An answer's status line, one of its headers, and its body.
QByteArray statusOf(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}
QByteArray headerOf(const QByteArray &answer, const QByteArray &name)
{
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.sliced(name.size() + 1).trimmed();
    return {};
}
QByteArray bodyOf(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.sliced(end + 4);
}

// The messages of the file server's log while an instance lives.
class ServerLog {
public:
    ServerLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zovezur.fileserver.debug=true"));
        s_log = this;
        m_previous = qInstallMessageHandler(&ServerLog::handle);
    }
    ~ServerLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
        QLoggingCategory::setFilterRules(QStringLiteral("zovezur.fileserver.debug=false"));
    }
    QStringList lines()
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_log && context.category && QByteArray(context.category) == "zovezur.fileserver") {
            const QMutexLocker lock(&s_log->m_mutex);
            s_log->m_lines.append(message);
            return;
        }
        if (s_log && s_log->m_previous)
            s_log->m_previous(type, context, message);
    }
    static inline ServerLog *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_lines;
};

// A client of the loopback that opens connections to a port as fast as it can, each one idle (it sends
// nothing), holding the newest few hundred: for a bounded time and a bounded number, on its own thread.
class ConnectFlood {
public:
    ConnectFlood(quint16 port, int maxMs, int maxConnections)
    {
        m_thread = std::thread([this, port, maxMs, maxConnections] {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            std::deque<int> held;
            QElapsedTimer clock;
            clock.start();
            while (!m_stop && clock.elapsed() < maxMs && m_made < maxConnections) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0)
                    break;
                if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                    || errno == EINPROGRESS)
                    ++m_made;
                held.push_back(fd);
                if (held.size() > 400) {
                    ::close(held.front());
                    held.pop_front();
                }
            }
            m_ms = clock.elapsed();
            for (const int fd : held)
                ::close(fd);
        });
    }
    ~ConnectFlood() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int made() const { return m_made; }
    qint64 ms() const { return m_ms; }
    bool running() const { return !m_stop && m_ms == 0; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_made{0};
    std::atomic<qint64> m_ms{0};
    std::thread m_thread;
};

// The wait of the window's thread: the longest time between two turns of its event loop while it lives.
class LoopTurns {
public:
    LoopTurns()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

class PreviewFileServerTest : public WindowTest {
protected:
    // The address on the file server of a file beside a page served from the test's folder.
    QUrl servedFileUrl(PageServer &server, const QString &file)
    {
        server.serve(docPath(QStringLiteral("page.html")), QByteArray(), true, true);
        const std::shared_ptr<const ServedPage> page = ServedPages::ofHost(server.host());
        return page ? FileServer::instance().urlOf(page->filesKey, page->addressOf(file)) : QUrl();
    }

    // A WAV recording of seconds of quiet (8000 samples a second, one byte each).
    void writeRecording(const QString &path, int seconds)
    {
        const quint32 samples = quint32(seconds) * 8000;
        QByteArray wav;
        const auto put32 = [&wav](quint32 v) {
            for (int i = 0; i < 4; ++i)
                wav += char((v >> (8 * i)) & 0xff);
        };
        const auto put16 = [&wav](quint16 v) {
            wav += char(v & 0xff);
            wav += char(v >> 8);
        };
        wav += "RIFF";
        put32(36 + samples);
        wav += "WAVEfmt ";
        put32(16);
        put16(1);    // PCM
        put16(1);    // one channel
        put32(8000); // samples a second
        put32(8000); // bytes a second
        put16(1);    // bytes a sample
        put16(8);    // bits a sample
        wav += "data";
        put32(samples);
        wav += QByteArray(qsizetype(samples), char(0x80));
        writeBytes(path, wav);
    }
};

TEST_F(PreviewFileServerTest, ARangeRequestIsAnsweredWithThatPartOfTheFile)
{
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += char('a' + i % 26);
    const QString file = docPath(QStringLiteral("clip.ogg"));
    writeBytes(file, bytes);
    writeBytes(docPath(QStringLiteral("page.html")), "<audio src=\"clip.ogg\"></audio>");
    PageServer server;
    const QUrl url = servedFileUrl(server, file);

    struct Case {
        const char *range;
        const char *status;
        const char *contentRange; // empty: none
        int first, last;          // the bytes of the body; last < first: none
    };
    const Case cases[] = {
        {nullptr, "HTTP/1.1 200 OK", "", 0, 999},
        {"bytes=10-19", "HTTP/1.1 206 Partial Content", "bytes 10-19/1000", 10, 19},
        {"bytes=0-", "HTTP/1.1 206 Partial Content", "bytes 0-999/1000", 0, 999},
        {"bytes=990-", "HTTP/1.1 206 Partial Content", "bytes 990-999/1000", 990, 999},
        {"bytes=-5", "HTTP/1.1 206 Partial Content", "bytes 995-999/1000", 995, 999},
        {"bytes=-5000", "HTTP/1.1 206 Partial Content", "bytes 0-999/1000", 0, 999},
        {"bytes=500-99999", "HTTP/1.1 206 Partial Content", "bytes 500-999/1000", 500, 999},
        {"bytes=999-999", "HTTP/1.1 206 Partial Content", "bytes 999-999/1000", 999, 999},
        {"bytes=1000-", "HTTP/1.1 416 Range Not Satisfiable", "bytes */1000", 0, -1},
        {"bytes=2000-3000", "HTTP/1.1 416 Range Not Satisfiable", "bytes */1000", 0, -1},
        {"bytes=-0", "HTTP/1.1 416 Range Not Satisfiable", "bytes */1000", 0, -1},
        // Not one well-formed range of bytes: the whole file.
        {"bytes=0-1,5-6", "HTTP/1.1 200 OK", "", 0, 999},
        {"bytes=9-3", "HTTP/1.1 200 OK", "", 0, 999},
        {"bytes=x-3", "HTTP/1.1 200 OK", "", 0, 999},
        {"items=0-1", "HTTP/1.1 200 OK", "", 0, 999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range ? c.range : "no range");
        const QByteArray answer = ask(url, "GET", c.range ? "Range: " + QByteArray(c.range) + "\r\n" : QByteArray());
        EXPECT_EQ(statusOf(answer).toStdString(), c.status);
        EXPECT_EQ(headerOf(answer, "Content-Range").toStdString(), c.contentRange);
        const QByteArray body = c.last >= c.first ? bytes.mid(c.first, c.last - c.first + 1) : QByteArray();
        EXPECT_EQ(bodyOf(answer).toStdString(), body.toStdString());
        EXPECT_EQ(headerOf(answer, "Content-Length").toInt(), body.size());
        if (QByteArray(c.status).contains(" 2")) {
            EXPECT_EQ(headerOf(answer, "Accept-Ranges").toStdString(), "bytes");
        }
    }
    // HEAD tells the part's headers without its bytes.
    const QByteArray head = ask(url, "HEAD", "Range: bytes=10-19\r\n");
    EXPECT_EQ(statusOf(head).toStdString(), "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(headerOf(head, "Content-Range").toStdString(), "bytes 10-19/1000");
    EXPECT_EQ(bodyOf(head).toStdString(), "");
    // Without the pass, no part of it.
    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write("GET " + url.path(QUrl::FullyEncoded).toLatin1()
                   + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) + "\r\nRange: bytes=0-9\r\n\r\n");
    QByteArray refused;
    waitUntil(
        [&] {
            refused += stranger.readAll();
            return stranger.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    EXPECT_EQ(statusOf(refused).toStdString(), "HTTP/1.1 404 Not Found");
}

// The engine's connection is kept for its next request, so that a page's files do not each take a
// connection of their own (a flood of other connections then holds up none of them); one that asks to be
// closed is closed once answered, and so is one whose request came with more bytes after it.
TEST_F(PreviewFileServerTest, TheEnginesConnectionIsKeptForItsNextRequest)
{
    const QByteArray bytes = "0123456789abcdefghij";
    const QString file = docPath(QStringLiteral("clip.ogg"));
    writeBytes(file, bytes);
    writeBytes(docPath(QStringLiteral("page.html")), "<audio src=\"clip.ogg\"></audio>");
    PageServer server;
    const QUrl url = servedFileUrl(server, file);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    const struct {
        const char *method, *headers, *status, *body;
    } asks[] = {
        {"GET", "", "HTTP/1.1 200 OK", "0123456789abcdefghij"},
        {"GET", "Range: bytes=5-9\r\n", "HTTP/1.1 206 Partial Content", "56789"},
        {"HEAD", "", "HTTP/1.1 200 OK", ""},
        {"GET", "Range: bytes=50-\r\n", "HTTP/1.1 416 Range Not Satisfiable", ""},
        {"GET", "Connection: close\r\n", "HTTP/1.1 200 OK", "0123456789abcdefghij"},
    };
    for (const auto &a : asks) {
        SCOPED_TRACE(std::string(a.method) + ' ' + a.headers);
        const QByteArray answer = askOn(socket, url, a.method, a.headers);
        EXPECT_EQ(statusOf(answer).toStdString(), a.status);
        EXPECT_EQ(bodyOf(answer).toStdString(), a.body);
        const bool last = QByteArray(a.headers).startsWith("Connection: close");
        EXPECT_EQ(headerOf(answer, "Connection").toStdString(), last ? "close" : "keep-alive");
    }
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000));

    // Two requests in one go: the first is answered, and the connection closed.
    QTcpSocket twice;
    twice.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    ASSERT_TRUE(twice.waitForConnected(5000));
    const QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toLatin1()
        + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) + "\r\n" + FileServer::passHeader() + ": "
        + FileServer::instance().pass() + "\r\n\r\n";
    twice.write(request + request);
    QByteArray answers;
    EXPECT_TRUE(waitUntil(
        [&] {
            answers += twice.readAll();
            return twice.state() == QAbstractSocket::UnconnectedState && !twice.bytesAvailable();
        },
        10000));
    EXPECT_EQ(answers.count("HTTP/1.1 200 OK"), 1);
    EXPECT_EQ(headerOf(answers, "Connection").toStdString(), "close");
}

TEST_F(PreviewFileServerTest, AServedRecordingSeeksAndPlaysFromThere)
{
    writeRecording(docPath(QStringLiteral("talk.wav")), 600);
    winMain &w = openSavedWindow(QStringLiteral("<html><body><audio id=\"a\" preload=\"metadata\" src=\"talk.wav\">"
                                                "</audio></body></html>\n"));
    WebView *preview = w.HTMLViewer1();
    // The page's script starts the playing, where a user would press its button.
    preview->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    ServerLog log;
    w.tabPane()->setSelectedIndex(2);
    ASSERT_TRUE(preview->waitForLoad(60000));
    const auto run = [&](const QString &js) {
        return preview->evaluateScript(js, 30000).value_or(QStringLiteral("<no answer>"));
    };
    ASSERT_TRUE(waitUntil(
        [&] { return run(QStringLiteral("return document.getElementById('a').readyState;")).toInt() >= 1; }, 60000));
    EXPECT_EQ(run(QStringLiteral("var a = document.getElementById('a');"
                                 "return a.seekable.length + ' ' + Math.round(a.seekable.end(0));")),
              QStringLiteral("1 600"));

    run(QStringLiteral("var a = document.getElementById('a'); window.__seeked = false;"
                       "a.addEventListener('seeked', function () { window.__seeked = true; });"
                       "a.currentTime = 500;"));
    ASSERT_TRUE(waitUntil([&] { return run(QStringLiteral("return window.__seeked;")) == "true"; }, 60000));
    EXPECT_NEAR(run(QStringLiteral("return document.getElementById('a').currentTime;")).toDouble(), 500.0, 0.5);
    // The server sent the part from there: the bytes of second 500 on, not the file from its start.
    const qint64 at500 = 44 + 500 * 8000;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QString &line : log.lines()) {
                const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (words.value(0) == QLatin1String("206") && words.size() >= 4
                    && std::abs(words.value(2).toLongLong() - at500) < 64 * 1024)
                    return true;
            }
            return false;
        },
        10000))
        << log.lines().join(QLatin1Char('\n')).toStdString();

    // Played, it goes on from there.
    run(QStringLiteral("document.getElementById('a').play();"));
    double now = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            now = run(QStringLiteral("return document.getElementById('a').currentTime;")).toDouble();
            return now > 500.3;
        },
        30000))
        << now;
    EXPECT_LT(now, 560.0);
    run(QStringLiteral("document.getElementById('a').pause();"));
}

TEST_F(PreviewFileServerTest, AConnectFloodCostsThePreviewNoImageAndTheWindowNoWait)
{
    constexpr int kImages = 40;
    QByteArray page = "<html><body>";
    for (int i = 0; i < kImages; ++i) {
        QImage image(5 + i % 7, 5, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 9, 200, 200));
        ASSERT_TRUE(image.save(docPath(QStringLiteral("pic%1.png").arg(i))));
        page += "<img src=\"pic" + QByteArray::number(i) + ".png\">";
    }
    page += "</body></html>\n";
    winMain &w = openSavedWindow(QString::fromUtf8(page));
    WebView *preview = w.HTMLViewer1();
    const auto loadedImages = [&] {
        return preview
            ->evaluateScript(QStringLiteral("return Array.prototype.filter.call(document.images, function (i) {"
                                            " return i.complete && i.naturalWidth > 0; }).length;"),
                             30000)
            .value_or(QString())
            .toInt();
    };
    const auto allShown = [&] {
        int shown = 0;
        const bool all = waitUntil(
            [&] {
                shown = loadedImages();
                return shown == kImages
                    || preview
                           ->evaluateScript(QStringLiteral("return Array.prototype.every.call(document.images,"
                                                           " function (i) { return i.complete; });"))
                           .value_or(QString())
                    == QLatin1String("true");
            },
            60000);
        return all ? loadedImages() : shown;
    };
    w.tabPane()->setSelectedIndex(2);
    ASSERT_TRUE(preview->waitForLoad(60000));
    ASSERT_EQ(allShown(), kImages);
    const quint16 port = FileServer::instance().port();
    ASSERT_NE(port, 0);

    // The preview is loaded again (leaving the tab and coming back) while the flood runs: it runs until the
    // load and its images are in, however long a busy machine takes over them (its bounds only end a flood
    // nobody stops).
    ConnectFlood flood(port, 180000, 4000000);
    ASSERT_TRUE(waitUntil([&] { return flood.made() > 1000 || !flood.running(); }, 10000));
    LoopTurns turns;
    w.tabPane()->setSelectedIndex(0);
    w.tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(preview->waitForLoad(60000));
    const int shown = allShown();
    const qint64 longest = turns.longestMs();
    const bool floodRan = flood.running();
    flood.stop();
    std::printf("%d connections in %lld ms; %d of %d images shown; the window's longest wait %lld ms\n", flood.made(),
                flood.ms(), shown, kImages, longest);
    EXPECT_TRUE(floodRan) << "the flood ended before the images were in";
    EXPECT_EQ(shown, kImages);
    // A bound far above a frame, and below what the flood once cost the window.
    EXPECT_LT(longest, 500);
}

} // namespace
