// Another process on this machine that opens more connections to the preview's file server than a desktop
// session has descriptors, and never finishes a request on any of them, neither ends the editor nor stops
// it: the tabs switch, the preview shows its images, Save writes the file, the File menu opens, and a
// SIGTERM still ends the program by its own way out; the server lets go of clients that never finish a
// request, and once the clients are gone it holds none of their connections. Nor does a flood of new
// connections push out a request of the engine's that has not fully come in.

#include "app/child_processes.h"
#include "app/main_menu_bar.h"
#include "app/win_main.h"
#include "platform/file_server.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "startup/end_signals.h"
#include "support/program_process.h"
#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include "support/temp_page_files.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

const char *const kChildVariable = "ZOVEZUR_IDLE_CLIENTS_DOCUMENT";
constexpr rlim_t kChildDescriptors = 1024;
constexpr int kClients = 1100;

// The lines the child and the test say to each other.
const char kHeld[] = "HELD";
const char kLeft[] = "LEFT";
const char kClean[] = "CLEAN";

// The next line on standard input, once one has come whole; empty until then.
QByteArray lineFromInput()
{
    static QByteArray buffer;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 0) == 1 && (input.revents & POLLIN)) {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1)
            break;
        buffer += c;
        if (c == '\n') {
            const QByteArray line = buffer.trimmed();
            buffer.clear();
            return line;
        }
    }
    return {};
}

// The connections to a port of this machine, as the system holds them on the port's side.
struct PortConnections {
    int closeWait = 0; // one side closed, the port's side never did
    int untaken = 0;   // not yet taken by the port's process: in its listening queue or still connecting
};

PortConnections connectionsTo(quint16 port)
{
    PortConnections connections;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &row : file.readAll().split('\n')) {
            const QList<QByteArray> fields = row.simplified().split(' ');
            if (fields.size() < 5 || !fields[1].contains(':'))
                continue;
            bool ok = false;
            const quint16 local = fields[1].sliced(fields[1].lastIndexOf(':') + 1).toUShort(&ok, 16);
            if (!ok || local != port)
                continue;
            if (fields[3] == "08")
                ++connections.closeWait;
            else if (fields[3] == "03")
                ++connections.untaken;
            else if (fields[3] == "0A") // the listening socket: its receive queue is the connections waiting
                connections.untaken += fields[4].sliced(fields[4].indexOf(':') + 1).toInt(nullptr, 16);
        }
    }
    return connections;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

class PreviewIdleClientsTest : public WindowTest {
protected:
    // The page: an image, and a style sheet whose background image is served under the server's address.
    QString writePage()
    {
        const QString document = docPath(QStringLiteral("page.html"));
        QFile page(document);
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body><p id=\"b\">A page</p>"
                   "<img id=\"i\" src=\"pic.png\"></body></html>\n");
        QFile style(docPath(QStringLiteral("style.css")));
        EXPECT_TRUE(style.open(QIODevice::WriteOnly));
        style.write("#b { background-image: url(pic.png); }");
        QImage image(7, 7, QImage::Format_RGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(docPath(QStringLiteral("pic.png"))));
        return document;
    }

    // In the child: the program under the descriptor limit of a desktop session, on the document; it tells
    // the file server's port, waits for the clients, then is used as a user would.
    [[noreturn]] void runChild(const QString &document)
    {
        const rlimit limit{kChildDescriptors, kChildDescriptors};
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), document});
        WebView *preview = w.HTMLViewer1();
        const auto run = [&](const QString &js) {
            return preview->evaluateScript(js, 60000).value_or(QStringLiteral("<no answer>"));
        };
        const auto shownImage = [&] {
            return waitUntil(
                [&] { return run(QStringLiteral("return document.getElementById('i').naturalWidth;")) == "7"; }, 60000);
        };
        w.tabPane()->setSelectedIndex(2);
        EXPECT_TRUE(shownImage());
        // The server's address, as the page itself can learn it: its style sheet's image is served there.
        const QString image =
            run(QStringLiteral("return getComputedStyle(document.getElementById('b')).backgroundImage;"));
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/")).match(image);
        EXPECT_TRUE(port.hasMatch()) << image.toStdString();
        say("PORT " + port.captured(1).toLatin1());
        QByteArray line;
        EXPECT_TRUE(waitUntil([&] { return !(line = lineFromInput()).isEmpty(); }, 120000));
        EXPECT_EQ(line, kHeld);
        // The server has taken every one of them (and let go of those it has no room for).
        const quint16 serverPort = port.captured(1).toUShort();
        EXPECT_TRUE(waitUntil([&] { return connectionsTo(serverPort).untaken == 0; }, 60000))
            << connectionsTo(serverPort).untaken << " connections not taken";

        // Under the clients: the tabs switch, the preview loads and shows its image, and Save writes.
        for (const int tab : {0, 1, 2, 0, 2}) {
            w.tabPane()->setSelectedIndex(tab);
            EXPECT_EQ(w.tabPane()->SelectedIndex(), tab);
        }
        EXPECT_TRUE(preview->waitForLoad(60000));
        EXPECT_TRUE(shownImage());
        w.tabPane()->setSelectedIndex(0);
        const QString saved = w.sourceEditor().documentText() + QStringLiteral("<p>saved under clients</p>");
        w.sourceEditor().replaceDocumentText(saved);
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        QFile file(document);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), saved);
        // From the Edit tab, the File menu opens.
        QMenu *fileMenu = w.mainMenuBar()->menu(QStringLiteral("FileMenu"));
        w.mainMenuBar()->setActiveAction(fileMenu->menuAction());
        EXPECT_TRUE(waitUntil([&] { return fileMenu->isVisible(); }, 10000));
        fileMenu->hide();
        std::fprintf(stderr, "descriptors open under %d clients: %d of %d\n", kClients, openDescriptors(),
                     int(kChildDescriptors));
        EXPECT_LT(openDescriptors(), int(kChildDescriptors) / 2);
        say("DONE");

        // Once they are gone, none of their connections stays half closed.
        EXPECT_TRUE(waitUntil([&] { return !(line = lineFromInput()).isEmpty(); }, 120000));
        EXPECT_EQ(line, kLeft);
        EXPECT_TRUE(waitUntil([&] { return connectionsTo(serverPort).closeWait == 0; }, 30000))
            << connectionsTo(serverPort).closeWait << " in CLOSE-WAIT";

        // Then the program runs as it does, until a SIGTERM under a new flood of clients ends it: the loop
        // returns once the window is gone, as in the program's main.
        EndSignals::install();
        say(kClean);
        const int code = QCoreApplication::exec();
        std::fflush(nullptr);
        endChildProcesses();
        std::_Exit(::testing::Test::HasFailure() ? 1 : code);
    }
};

TEST_F(PreviewIdleClientsTest, ThousandsOfIdleClientsLeaveTheEditorWorking)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runChild(qEnvironmentVariable(kChildVariable));

    // This side holds the clients: it needs more descriptors than they are.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(kClients + 256))
        GTEST_SKIP() << "too few descriptors for the clients: " << limit.rlim_max;
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, kClients + 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    const QString document = writePage();
    testsupport::ProgramProcess program(true);
    QProcess &child = program.process();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), document);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=PreviewIdleClientsTest.ThousandsOfIdleClientsLeaveTheEditorWorking")},
                  environment);
    ASSERT_TRUE(child.waitForStarted());
    const auto childSays = [&](const QByteArray &start) {
        QByteArray line;
        const bool said = waitUntil(
            [&] {
                while (child.canReadLine()) {
                    line = child.readLine().trimmed();
                    std::fprintf(stderr, "child: %s\n", line.constData());
                    if (line.startsWith(start))
                        return true;
                }
                return child.state() == QProcess::NotRunning;
            },
            180000);
        return said && line.startsWith(start) ? line : QByteArray();
    };
    const QByteArray portLine = childSays("PORT ");
    ASSERT_FALSE(portLine.isEmpty());
    const quint16 port = portLine.sliced(5).toUShort();
    ASSERT_NE(port, 0);

    // The clients: each connects and sends the start of a request it never ends; each sends as soon as it
    // is connected (bounded: the server takes them while the child runs).
    const auto openClients = [port] {
        const QByteArray start = "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QList<int> clients;
        for (int i = 0; i < kClients; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            clients.append(fd);
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        }
        QList<int> waiting = clients;
        waitUntil(
            [&] {
                QList<int> still;
                for (const int fd : std::as_const(waiting)) {
                    pollfd p{fd, POLLOUT, 0};
                    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT))
                        (void)!::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL);
                    else
                        still.append(fd);
                }
                waiting = still;
                return waiting.isEmpty();
            },
            30000);
        std::fprintf(stderr, "%lld of %d clients connected\n", qlonglong(clients.size() - waiting.size()), kClients);
        EXPECT_GE(clients.size() - waiting.size(), kClients * 9 / 10);
        return clients;
    };
    const QList<int> clients = openClients();
    child.write(QByteArray(kHeld) + '\n');
    EXPECT_FALSE(childSays("DONE").isEmpty());
    // The server lets go of every one of them by itself: none finished its request in time.
    QList<int> open = clients;
    EXPECT_TRUE(waitUntil(
        [&] {
            QList<int> still;
            for (const int fd : std::as_const(open)) {
                char byte = 0;
                const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    still.append(fd);
            }
            open = still;
            return open.isEmpty();
        },
        30000))
        << open.size() << " clients still held";
    for (const int fd : std::as_const(clients))
        ::close(fd);
    child.write(QByteArray(kLeft) + '\n');

    // A SIGTERM while a new flood is held ends the program by its own way out: its code, and the
    // temporary pages of its views gone.
    ASSERT_FALSE(childSays(kClean).isEmpty());
    const QString folder = QFileInfo(document).path();
    EXPECT_FALSE(testsupport::tempPages(folder).isEmpty());
    const QList<int> flood = openClients();
    EXPECT_TRUE(waitUntil([&] { return connectionsTo(port).untaken == 0; }, 60000))
        << connectionsTo(port).untaken << " connections not taken";
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120000));
    for (const int fd : flood)
        ::close(fd);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(testsupport::tempPages(folder), QStringList());
    EXPECT_TRUE(waitUntil([&] { return !program.groupRuns(); }, 10000)) << "a process of the program outlived it";
}

// A request of the engine's (it carries the pass) whose headers have not all come in is not pushed out by
// a flood of newer connections that fills the server: the flood's own unfinished requests make the room.
TEST_F(PreviewIdleClientsTest, AFloodOfNewConnectionsDoesNotPushOutTheEnginesRequest)
{
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), writePage()});
    WebView *preview = w.HTMLViewer1();
    w.tabPane()->setSelectedIndex(2);
    ASSERT_TRUE(preview->waitForLoad(60000));
    QString image;
    ASSERT_TRUE(waitUntil(
        [&] {
            image = preview
                        ->evaluateScript(
                            QStringLiteral("return getComputedStyle(document.getElementById('b')).backgroundImage;"))
                        .value_or(QString());
            return image.contains(QLatin1String("http://127.0.0.1:"));
        },
        30000))
        << image.toStdString();
    const QUrl url(image.sliced(5, image.size() - 7)); // url("...")
    ASSERT_TRUE(url.isValid()) << image.toStdString();
    const quint16 port = quint16(url.port());
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";

    // All but the end of the request's headers, taken by the server.
    QTcpSocket engine;
    engine.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(engine.waitForConnected(5000));
    engine.write("GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n" + host + FileServer::passHeader()
                 + ": " + FileServer::instance().pass() + "\r\n");
    ASSERT_TRUE(engine.waitForBytesWritten(5000));
    ASSERT_TRUE(waitUntil([&] { return connectionsTo(port).untaken == 0; }));

    // Twice as many newer connections as the server holds, each with the start of a request.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 2 * FileServer::kMaxConnections; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *client = flood.back().get();
        client->connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(client, &QTcpSocket::connected, client,
                         [client, host] { client->write("GET /x HTTP/1.1\r\n" + host); });
    }
    // The server made room: the oldest of the flood were let go, and the engine's request was kept.
    EXPECT_TRUE(waitUntil(
        [&] { return connectionsTo(port).untaken == 0 && flood.front()->state() == QAbstractSocket::UnconnectedState; },
        10000));
    FileServer &server = FileServer::instance();
    EXPECT_TRUE(waitUntil(
        [&] { return server.connections() - server.passConnections() == FileServer::kMaxConnections; }, 10000))
        << server.connections() << " open, " << server.passConnections() << " with the pass";
    EXPECT_GE(server.passConnections(), 1);

    // The engine's request, ended now, is answered whole (and the connection closed, as it asks).
    engine.write("Connection: close\r\n\r\n");
    QByteArray answer;
    EXPECT_TRUE(waitUntil(
        [&] {
            answer += engine.readAll();
            return engine.state() == QAbstractSocket::UnconnectedState && !engine.bytesAvailable();
        },
        10000));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.contains("\x89PNG"));
}

} // namespace
