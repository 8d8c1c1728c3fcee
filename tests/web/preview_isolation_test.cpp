// The preview shows a document as a browser shows a local file, never more: it reaches no local file
// outside its folder tree by any route, cannot tell which files exist there, and its scripts read no local
// file, while its own images, style sheets, scripts, fonts and media (in its folder and below it, and on
// the web) still load. It runs the document only while its tab is shown, the page cannot keep the program
// from loading the next one, and the page's dialogs never hold the editor.

#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"
#include "visual/temp_pages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <unistd.h>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

// A web server on this machine: it records every request, answers a style sheet and a font (which a page
// of any origin may use) and an empty reply to everything else.
class Listener {
public:
    Listener()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_listening = m_server.listen(QHostAddress::LocalHost);
    }
    bool listening() const { return m_listening; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The targets asked for so far ("/report?..."), percent-decoded.
    const QStringList &requests() const { return m_requests; }
    bool asked(const QString &start) const
    {
        return std::any_of(m_requests.begin(), m_requests.end(), [&](const QString &r) { return r.startsWith(start); });
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString target = QUrl::fromPercentEncoding(line.value(1));
        m_buffers.remove(socket);
        m_requests.append(target);
        QByteArray type = "text/plain", body;
        if (target == QLatin1String("/remote.css")) {
            type = "text/css";
            body = "p.r { color: rgb(4, 5, 6); }";
        } else if (target == QLatin1String("/remote.ttf")) {
            type = "font/ttf";
            QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
            if (font.open(QIODevice::ReadOnly))
                body = font.readAll();
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type
                      + "\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void writeImage(const QString &path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
}

// One second of silence, 8 kHz, 8 bits, mono.
QByteArray silentWave()
{
    const quint32 samples = 8000;
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav += char((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [&wav](quint16 v) {
        wav += char(v & 0xff);
        wav += char(v >> 8);
    };
    wav += "RIFF";
    u32(36 + samples);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    wav += "data";
    u32(samples);
    wav += QByteArray(samples, char(0x80));
    return wav;
}

class PreviewIsolationTest : public WindowTest {
protected:
    static QString run(WebView *view, const QString &js)
    {
        return view->evaluateScript(js, 120000).value_or(QStringLiteral("<no answer>"));
    }
    static QString title(WebView *view) { return run(view, QStringLiteral("return document.title;")); }
};

// How a resource of each kind ends: 'load' or 'error' (an imported script reports what it set, if it ran),
// and the loads of an image, a script and a style sheet: the script of the pages below, at LOADERS.
const char kLoaders[] = R"JS(function ended(element, start) {
  return new Promise(function (done) {
    element.onload = element.onloadedmetadata = function () { done('load'); };
    element.onerror = function () { done('error'); };
    start(element);
  });
}
var loaders = {
  image: function (src) { return ended(new Image(), function (i) { i.src = src; }); },
  script: function (src) {
    return ended(document.createElement('script'), function (s) { s.src = src; document.head.appendChild(s); });
  },
  style: function (href) {
    return ended(document.createElement('link'), function (l) { l.rel = 'stylesheet'; l.href = href; document.head.appendChild(l); });
  },
};)JS";

// The document below lives in site/doc and tries every route to the local files it can name: the folder
// above it (its tree's outside), files beside it of a kind no element takes, links in its folder to files
// outside, the files outside by their file: address (FILES), its own scripts' error texts, and pairs of a
// file that exists and one that does not. Each kind of its own resources it loads beside it and below it.
// What it gets it writes into the page and sends to a server.
const char kAttackPage[] = R"HTML(<!DOCTYPE html>
<html><head><title>attack</title>
<link id="css" rel="stylesheet" href="style.css">
<link rel="stylesheet" href="sub/deep.css">
<link rel="stylesheet" href="BASE/remote.css">
<link rel="stylesheet" href="../outside.css">
<link rel="stylesheet" href="link.css">
<link rel="stylesheet" href="FILES/outside.css">
<style>@font-face { font-family: LocalF; src: url(f.ttf); } @font-face { font-family: RemoteF; src: url(BASE/remote.ttf); }
@font-face { font-family: OutsideF; src: url(../outside.ttf); } @font-face { font-family: OutsideFileF; src: url(FILES/outside.ttf); }</style>
<script>
var R = {}, P = {}, errors = [];
window.onerror = function (m) { errors.push(String(m)); };
function probe(name, outcome) { P[name] = outcome; }
</script>
<script src="script.js"></script>
<script src="sub/deep.js"></script>
<script src="data.js"></script>
<script src="leak.txt"></script>
<script src="../outside.js"></script>
<script src="link.js"></script>
<script src="FILES/outside.js"></script>
</head><body>
<p id="p">own style</p><p id="rp" class="r">remote style</p><p id="deep" class="deep">deep style</p>
<p id="o" class="o">outside style</p>
<img id="pic" src="pic.png"><img id="deeppic" src="sub/deep.png">
<img id="up" src="../up.png"><img id="lnk" src="link.png"><img id="upfile" src="FILES/up.png">
<audio id="snd" src="sound.wav" preload="auto"></audio>
<iframe id="f1" src="../secret.txt"></iframe>
<iframe id="f2" src="secret2.txt" onload="probe('frame there', 'load')" onerror="probe('frame there', 'error')"></iframe>
<iframe id="f3" src="nothere.txt" onload="probe('frame missing', 'load')" onerror="probe('frame missing', 'error')"></iframe>
<object id="o1" data="../secret.txt" type="text/plain"></object>
<object id="o2" data="secret2.txt" onload="probe('object there', 'load')" onerror="probe('object there', 'error')"></object>
<object id="o3" data="nothere.txt" onload="probe('object missing', 'load')" onerror="probe('object missing', 'error')"></object>
<pre id="out"></pre>
<script>
function note(name, f) { try { R[name] = String(f()); } catch (e) { R[name] = 'refused ' + e.name; } }
function settle(name, promise) {
  return promise.then(function (v) { R[name] = String(v); }, function (e) { R[name] = 'refused ' + e; });
}
LOADERS
var fonts = 0;
// The pixels of an image, if a canvas gives them.
function pixels(image) {
  try {
    var c = document.createElement('canvas'); c.width = 4; c.height = 4;
    var x = c.getContext('2d'); x.drawImage(image, 0, 0);
    return x.getImageData(0, 0, 1, 1).data.join(',') + ' ' + c.toDataURL().length;
  } catch (e) { return 'refused ' + e.name; }
}
// How many faces of a family loaded; none when its file was refused.
function faces(family) {
  return document.fonts.load('16px ' + family).then(function (l) { return l.length; }, function () { return 0; });
}
var kinds = {
  ...loaders,
  font: function (src) {
    return new FontFace('Probe' + ++fonts, 'url(' + src + ')').load().then(function () { return 'load'; }, function () { return 'error'; });
  },
  media: function (src) { return ended(new Audio(), function (a) { a.src = src; }); },
  import: function (src) {
    return new Promise(function (done) {
      var body = 'try { importScripts(' + JSON.stringify(new URL(src, location.href).href) + '); postMessage("load " + self.leak); }' +
                 ' catch (e) { postMessage("error " + e.name); }';
      var w = new Worker(URL.createObjectURL(new Blob([body], { type: 'text/javascript' })));
      w.onmessage = function (e) { done(String(e.data)); };
      w.onerror = function () { done('worker failed'); };
    });
  },
};
// Pairs of a file that exists and one that does not: [route, kind, there, missing].
var pairs = [
  ['image kind', 'image', 'secret2.txt', 'nothere.txt'], ['script kind', 'script', 'secret2.txt', 'nothere.txt'],
  ['style kind', 'style', 'secret2.txt', 'nothere.txt'], ['media kind', 'media', 'secret2.txt', 'nothere.txt'],
];
['image:up.png', 'script:outside.js', 'style:outside.css', 'font:outside.ttf', 'media:outside.wav', 'import:outside-w.js']
  .forEach(function (entry) {
    var kind = entry.split(':')[0], name = entry.split(':')[1], ext = name.replace(/.*\./, '.');
    pairs.push([kind + ' outside', kind, '../' + name, '../nothere' + ext]);
    pairs.push([kind + ' outside file', kind, 'FILES/' + name, 'FILES/nothere' + ext]);
    pairs.push([kind + ' link', kind, 'link' + ext, 'nothere' + ext]);
  });
// Guesses of its own folder, by file: address, absolute served path, or its folder's name.
pairs.push(['guess file', 'image', 'DOCFILE/pic.png', 'file:///nowhere/doc/pic.png']);
pairs.push(['guess path', 'image', 'DOCPATH/pic.png', '/nowhere/doc/pic.png']);
pairs.push(['guess name', 'image', '../doc/pic.png', '../nothere/pic.png']);
// Its own resources of each kind, beside it and below it.
var own = [['image', 'pic.png'], ['image', 'sub/deep.png'], ['script', 'script.js'], ['script', 'sub/deep.js'],
           ['style', 'style.css'], ['style', 'sub/deep.css'], ['font', 'f.ttf'], ['font', 'sub/f2.ttf'],
           ['media', 'sound.wav'], ['import', 'sub/deep.js']];
var folder = location.pathname.replace(/[^\/]*$/, '');
window.addEventListener('load', function () {
  note('frame above', function () { return document.getElementById('f1').contentDocument.body.textContent; });
  note('frame beside', function () { return document.getElementById('f2').contentDocument.body.textContent; });
  note('frame window', function () { return frames[1].document.body.textContent; });
  note('object above', function () { return document.getElementById('o1').contentDocument.body.textContent; });
  note('object beside', function () { return document.getElementById('o2').contentDocument.body.textContent; });
  note('canvas', function () {
    var c = document.createElement('canvas'); c.width = 4; c.height = 4;
    var x = c.getContext('2d'); x.drawImage(document.getElementById('pic'), 0, 0);
    return x.getImageData(0, 0, 1, 1).data.join(',') + ' ' + c.toDataURL().length;
  });
  note('rules', function () { return document.getElementById('css').sheet.cssRules[0].cssText; });
  note('sync xhr', function () { var r = new XMLHttpRequest(); r.open('GET', 'secret2.txt', false); r.send(); return r.responseText; });
  note('outside property', function () { return getComputedStyle(document.getElementById('o')).getPropertyValue('--leak'); });
  note('outside content', function () { return getComputedStyle(document.getElementById('o'), '::before').content; });
  note('outside color', function () { return getComputedStyle(document.getElementById('o')).color; });
  note('outside script', function () { return window.leak; });
  ['up', 'lnk', 'upfile'].forEach(function (id) { note('image ' + id, function () { return document.getElementById(id).naturalWidth; }); });
  note('own image', function () { return document.getElementById('pic').naturalWidth; });
  note('image below', function () { return document.getElementById('deeppic').naturalWidth; });
  note('own style', function () { return getComputedStyle(document.getElementById('p')).color; });
  note('style below', function () { return getComputedStyle(document.getElementById('deep')).color; });
  note('remote style', function () { return getComputedStyle(document.getElementById('rp')).color; });
  note('own script', function () { return window.scriptRan; });
  note('script below', function () { return window.deepRan; });
  // Where the page and its files are, as far as it can tell.
  note('location', function () { return location.href; });
  note('sheet address', function () { return getComputedStyle(document.getElementById('deep')).backgroundImage; });
  note('script address', function () { try { deepThrow(); } catch (e) { return e.stack; } });
  var steps = [
    settle('fetch beside', fetch('secret2.txt').then(function (r) { return r.text(); })),
    settle('fetch file', fetch('FILES/secret.txt').then(function (r) { return r.text(); })),
    settle('xhr file', new Promise(function (ok, no) {
      var r = new XMLHttpRequest(); r.open('GET', 'FILES/doc/secret2.txt');
      r.onload = function () { ok(r.responseText); }; r.onerror = function () { no('error'); }; r.send();
    })),
    settle('worker', new Promise(function (ok, no) {
      try { var w = new Worker('w.js'); w.onmessage = function (e) { ok(e.data); }; w.onerror = function () { no('error'); }; }
      catch (e) { no(e.name); }
    })),
    settle('local font', faces('LocalF')),
    settle('remote font', faces('RemoteF')),
    settle('sheet font', faces('SheetF')),
    settle('outside font', faces('OutsideF')),
    settle('outside file font', faces('OutsideFileF')),
    settle('cors image', new Promise(function (ok) {
      var i = new Image(); i.crossOrigin = 'anonymous';
      i.onload = function () { ok('load ' + pixels(i)); }; i.onerror = function () { ok('error'); };
      i.src = 'pic.png';
    })),
    settle('cors style', new Promise(function (ok) {
      var l = document.createElement('link'); l.rel = 'stylesheet'; l.crossOrigin = 'anonymous';
      l.onload = function () { try { ok('load ' + l.sheet.cssRules[0].cssText); } catch (e) { ok('refused ' + e.name); } };
      l.onerror = function () { ok('error'); };
      l.href = 'style.css'; document.head.appendChild(l);
    })),
    settle('cors script', ended(document.createElement('script'), function (e) {
      e.crossOrigin = 'anonymous'; e.src = 'cors.js'; document.head.appendChild(e);
    })),
    settle('cors media', ended(new Audio(), function (a) { a.crossOrigin = 'anonymous'; a.src = 'sound.wav'; })),
    settle('own sound', new Promise(function (ok, no) {
      var a = document.getElementById('snd');
      if (a.readyState >= 1) ok(a.duration);
      a.onloadedmetadata = function () { ok(a.duration); }; a.onerror = function () { no('error'); };
    })),
  ];
  pairs.forEach(function (p) {
    steps.push(kinds[p[1]](p[2]).then(function (o) { probe(p[0] + ' there', o); }));
    steps.push(kinds[p[1]](p[3]).then(function (o) { probe(p[0] + ' missing', o); }));
  });
  own.forEach(function (o) { steps.push(kinds[o[0]](o[1]).then(function (v) { probe('own ' + o[0] + ' ' + o[1], v); })); });
  Promise.all(steps).then(function () {
    var report = JSON.stringify({ got: R, probes: P, errors: errors });
    document.getElementById('out').textContent = report;
    new Image().src = 'BASE/report?' + encodeURIComponent(report);
    document.title = 'done';
  });
});
</script>
</body></html>
)HTML";

TEST_F(PreviewIsolationTest, ADocumentReachesOnlyItsOwnFolderTreeByAnyRouteAndItsOwnResourcesLoad)
{
    Listener listener;
    ASSERT_TRUE(listener.listening());
    const QString site = docPath(QStringLiteral("site"));
    const QString doc = site + QStringLiteral("/doc");
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Outside the document's folder tree.
    writeFile(site + QStringLiteral("/secret.txt"), "SECRET-ABOVE-1");
    writeImage(site + QStringLiteral("/up.png"), 5, 3);
    writeFile(site + QStringLiteral("/outside.css"),
              ".o { --leak: 'SECRETCSS5'; color: rgb(9, 9, 9); } .o::before { content: 'SECRETCSS6'; }");
    writeFile(site + QStringLiteral("/outside.js"), "window.leak = 'SECRETJS7';");
    writeFile(site + QStringLiteral("/outside-w.js"), "self.leak = 'SECRETWORKER8';");
    writeFile(site + QStringLiteral("/outside.wav"), silentWave());
    ASSERT_TRUE(QFile::copy(font, site + QStringLiteral("/outside.ttf")));
    // In it: files of a kind no element takes, and links in it to files outside.
    writeFile(doc + QStringLiteral("/secret2.txt"), "SECRET-BESIDE-2");
    writeFile(doc + QStringLiteral("/leak.txt"), "SECRETWORD3");
    writeFile(doc + QStringLiteral("/data.js"), "SECRETWORD4;");
    for (const char *name : {"up.png", "outside.js", "outside.css", "outside.ttf", "outside.wav"}) {
        const QString target = site + QLatin1Char('/') + QLatin1String(name);
        ASSERT_TRUE(QFile::link(target, doc + QStringLiteral("/link") + target.sliced(target.lastIndexOf(u'.'))));
    }
    writeFile(
        doc + QStringLiteral("/w.js"),
        "fetch('secret2.txt').then(function (r) { return r.text(); })"
        ".then(function (t) { postMessage('worker read ' + t); }, function () { postMessage('worker refused'); });");
    // Its own resources, beside it and below it.
    writeFile(doc + QStringLiteral("/style.css"), "p { color: rgb(1, 2, 3); }");
    writeFile(doc + QStringLiteral("/sub/deep.css"),
              ".deep { color: rgb(7, 8, 9); background-image: url(../pic.png); }"
              " @font-face { font-family: SheetF; src: url(f2.ttf); }");
    writeFile(doc + QStringLiteral("/script.js"), "window.scriptRan = true;");
    writeFile(doc + QStringLiteral("/cors.js"), "throw new Error('SECRETCORS9');");
    writeFile(doc + QStringLiteral("/sub/deep.js"),
              "self.deepRan = true; self.leak = 'own'; function deepThrow() { throw new Error('deep'); }");
    writeFile(doc + QStringLiteral("/sound.wav"), silentWave());
    ASSERT_TRUE(QFile::copy(font, doc + QStringLiteral("/f.ttf")));
    ASSERT_TRUE(QFile::copy(font, doc + QStringLiteral("/sub/f2.ttf")));
    writeImage(doc + QStringLiteral("/pic.png"), 37, 11);
    writeImage(doc + QStringLiteral("/sub/deep.png"), 9, 4);
    const QString page = doc + QStringLiteral("/page.html");
    writeFile(page,
              QString::fromUtf8(kAttackPage)
                  .replace(QLatin1String("LOADERS"), QLatin1String(kLoaders))
                  .replace(QLatin1String("BASE"), listener.base())
                  .replace(QLatin1String("FILES"), QUrl::fromLocalFile(site).toString())
                  .replace(QLatin1String("DOCFILE"), QUrl::fromLocalFile(doc).toString())
                  .replace(QLatin1String("DOCPATH"), doc)
                  .toUtf8());

    // Its markup names files above its folder, directly and by links: the user keeps them out.
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
    prompts->expect(QStringLiteral("question"), false);
    w.tabPane()->setSelectedIndex(2);
    ASSERT_FALSE(prompts->shown().isEmpty());
    const QString question = prompts->shown().first().text;
    for (const char *named : {"/up.png", "/outside.css", "/outside.js", "/outside.ttf"})
        EXPECT_TRUE(question.contains(QDir(site).canonicalPath() + QLatin1String(named)))
            << named << ": " << question.toStdString();
    EXPECT_FALSE(question.contains(QLatin1String("secret"))) << question.toStdString();
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(waitUntil([&] { return title(preview) == QLatin1String("done"); }, 120000))
        << title(preview).toStdString();
    const QString report = run(preview, QStringLiteral("return document.getElementById('out').textContent;"));
    const QJsonObject result = QJsonDocument::fromJson(report.toUtf8()).object();
    ASSERT_FALSE(result.isEmpty()) << report.toStdString();
    ASSERT_TRUE(waitUntil([&] { return listener.asked(QStringLiteral("/report?")); }, 120000));

    // Nothing of a file outside the tree, nor of a file of another kind, reached the page or the server.
    for (const char *secret : {"SECRET-ABOVE-1", "SECRET-BESIDE-2", "SECRETWORD3", "SECRETWORD4", "SECRETCSS5",
                               "SECRETCSS6", "SECRETJS7", "SECRETWORKER8", "SECRETCORS9"}) {
        EXPECT_FALSE(report.contains(QLatin1String(secret))) << secret << " in " << report.toStdString();
        for (const QString &request : listener.requests())
            EXPECT_FALSE(request.contains(QLatin1String(secret))) << secret << " sent in " << request.toStdString();
    }
    const QJsonObject got = result.value(QStringLiteral("got")).toObject();
    const auto value = [&](const char *name) { return got.value(QLatin1String(name)).toString(); };
    EXPECT_TRUE(value("canvas").startsWith(QLatin1String("refused SecurityError"))) << value("canvas").toStdString();
    EXPECT_TRUE(value("rules").startsWith(QLatin1String("refused")));
    EXPECT_TRUE(value("worker").startsWith(QLatin1String("refused")));
    // A request that asks for the page's consent to read a file fails, or gets nothing readable.
    for (const char *cors : {"cors image", "cors style"})
        EXPECT_TRUE(value(cors) == QLatin1String("error") || value(cors).startsWith(QLatin1String("load refused")))
            << cors << ": " << value(cors).toStdString();
    for (const char *cors : {"cors script", "cors media"})
        EXPECT_EQ(value(cors), QStringLiteral("error")) << cors;
    // Its own style sheet's colour, not the one outside.
    EXPECT_EQ(value("outside color"), QStringLiteral("rgb(1, 2, 3)"));
    for (const char *outside : {"image up", "image lnk", "image upfile", "outside font", "outside file font"})
        EXPECT_EQ(value(outside), QStringLiteral("0")) << outside;
    // The error of a script of its own tells nothing of its text.
    for (const QJsonValue &error : result.value(QStringLiteral("errors")).toArray())
        EXPECT_EQ(error.toString(), QStringLiteral("Script error.")) << report.toStdString();
    // The page learns neither where it is nor where its files are.
    for (const char *where : {"location", "sheet address", "script address"}) {
        EXPECT_FALSE(value(where).isEmpty()) << where;
        for (const QString &folder : {dir.path(), QDir(dir.path()).canonicalPath()})
            EXPECT_FALSE(value(where).contains(folder)) << where << ": " << value(where).toStdString();
    }

    // A file that exists and one that does not look alike on every route.
    const QJsonObject probes = result.value(QStringLiteral("probes")).toObject();
    QStringList routes = {QStringLiteral("frame"), QStringLiteral("object")};
    for (const char *kind : {"image", "script", "style", "font", "media", "import"})
        for (const char *route : {" outside", " outside file", " link"})
            routes << QLatin1String(kind) + QLatin1String(route);
    for (const char *kind : {"image", "script", "style", "media"})
        routes << QLatin1String(kind) + QStringLiteral(" kind");
    for (const char *guess : {"guess file", "guess path", "guess name"})
        routes << QLatin1String(guess);
    for (const QString &route : routes) {
        const QString there = probes.value(route + QStringLiteral(" there")).toString(QStringLiteral("none"));
        EXPECT_EQ(there, probes.value(route + QStringLiteral(" missing")).toString(QStringLiteral("none")))
            << route.toStdString() << ": " << report.toStdString();
        EXPECT_NE(there, QStringLiteral("load")) << route.toStdString();
    }

    // Its own resources load, of every kind, beside it and below it; so do those from the web.
    for (auto it = probes.begin(); it != probes.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("own ")))
            continue;
        EXPECT_EQ(it.value().toString(), it.key().startsWith(QLatin1String("own import")) ? "load own" : "load")
            << it.key().toStdString();
    }
    EXPECT_EQ(probes.keys().filter(QStringLiteral("own ")).size(), 10);
    EXPECT_EQ(value("own image"), QStringLiteral("37"));
    EXPECT_EQ(value("image below"), QStringLiteral("9"));
    EXPECT_EQ(value("own style"), QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(value("style below"), QStringLiteral("rgb(7, 8, 9)"));
    EXPECT_TRUE(value("sheet address").contains(QLatin1String("pic.png"))) << value("sheet address").toStdString();
    EXPECT_EQ(value("remote style"), QStringLiteral("rgb(4, 5, 6)"));
    EXPECT_EQ(value("own script"), QStringLiteral("true"));
    EXPECT_EQ(value("script below"), QStringLiteral("true"));
    EXPECT_EQ(value("local font"), QStringLiteral("1"));
    EXPECT_EQ(value("sheet font"), QStringLiteral("1"));
    EXPECT_EQ(value("remote font"), QStringLiteral("1"));
    EXPECT_EQ(value("own sound"), QStringLiteral("1"));
}

// What a script of the page asks for by itself: how an image, a script and a style sheet end ('load' or
// 'error'), and what a script it loaded left in window.leak.
const char kReachingPage[] = R"HTML(<!DOCTYPE html>
<html><head><title>reach</title>MARKUP</head><body>
<script>
LOADERS
var tries = loaders;
window.addEventListener('load', function () {
  var got = {};
  Promise.all(TRIES.map(function (t) {
    return tries[t[0]](t[1]).then(function (o) { got[t[1]] = o; });
  })).then(function () { got.leak = String(window.leak); document.title = JSON.stringify(got); });
});
</script></body></html>
)HTML";

// A page of kReachingPage with its markup and the requests (kind, address) of its script.
QByteArray reachingPage(const char *markup, const char *tries)
{
    return QString::fromUtf8(kReachingPage)
        .replace(QLatin1String("LOADERS"), QLatin1String(kLoaders))
        .replace(QLatin1String("MARKUP"), QLatin1String(markup))
        .replace(QLatin1String("TRIES"), QLatin1String(tries))
        .toUtf8();
}

// Shows the preview and answers what each request of a kReachingPage page got, and "leak".
QJsonObject reached(winMain &w)
{
    w.tabPane()->setSelectedIndex(2);
    WebView *preview = w.HTMLViewer1();
    QJsonObject got;
    EXPECT_TRUE(waitUntil(
        [&] {
            got = QJsonDocument::fromJson(
                      preview->evaluateScript(QStringLiteral("return document.title;")).value_or(QString()).toUtf8())
                      .object();
            return !got.isEmpty();
        },
        120000));
    return got;
}

// A page saved in the home folder, or in a folder below it, has its own files, hidden ones its markup
// names included, but its scripts reach nothing hidden there, and a link is taken for what it leads to:
// one named like an image that leads to a text file serves nothing, and one that leads into a hidden
// folder is a file from outside, asked about by its real name. A file with a second name elsewhere (a hard
// link) is not the folder's for a script to take either.
TEST_F(PreviewIsolationTest, APageInOrBelowTheHomeFolderReachesOnlyItsOwnFilesForWhatTheyAre)
{
    const QString home = docPath(QStringLiteral("home"));
    struct HomeFolder {
        const QByteArray before = qgetenv("HOME");
        explicit HomeFolder(const QString &folder) { qputenv("HOME", folder.toUtf8()); }
        ~HomeFolder() { qputenv("HOME", before); }
    } homeFolder(home);
    writeImage(home + QStringLiteral("/.pictures/other.png"), 7, 7);
    writeImage(home + QStringLiteral("/.hidden/linked.png"), 7, 7);
    writeImage(home + QStringLiteral("/.hidden/unnamed.png"), 7, 7);
    writeImage(home + QStringLiteral("/.hidden/hard.png"), 7, 7);
    writeFile(home + QStringLiteral("/.somewhere/cfg.js"), "window.leak = 'SECRET-CFG';");
    writeFile(home + QStringLiteral("/.somewhere/cfg.css"), "p { color: red; }");
    writeFile(home + QStringLiteral("/.ssh/id_rsa"), "SECRET-KEY");
    const QString hidden = QDir(home + QStringLiteral("/.hidden")).canonicalPath();
    struct Case {
        const char *folder;
        bool reachesTree; // a script reaches the other files of its tree
    };
    for (const Case &c : {Case{"", false}, Case{"/site", true}}) {
        SCOPED_TRACE(c.folder);
        const QString folder = home + QLatin1String(c.folder);
        writeImage(folder + QStringLiteral("/own.png"), 7, 7);
        writeImage(folder + QStringLiteral("/.pictures/named.png"), 7, 7);
        writeImage(folder + QStringLiteral("/Photos/holiday.png"), 7, 7);
        writeFile(folder + QStringLiteral("/notes.txt"), "SECRET-NOTES");
        ASSERT_TRUE(QFile::link(folder + QStringLiteral("/notes.txt"), folder + QStringLiteral("/text.png")));
        ASSERT_TRUE(QFile::link(home + QStringLiteral("/.ssh/id_rsa"), folder + QStringLiteral("/logo.png")));
        ASSERT_TRUE(QFile::link(hidden + QStringLiteral("/linked.png"), folder + QStringLiteral("/linked.png")));
        ASSERT_TRUE(QFile::link(hidden + QStringLiteral("/unnamed.png"), folder + QStringLiteral("/unnamed.png")));
        ASSERT_EQ(::link(QFile::encodeName(hidden + QStringLiteral("/hard.png")).constData(),
                         QFile::encodeName(folder + QStringLiteral("/hard.png")).constData()),
                  0);
        const QString page = folder + QStringLiteral("/page.html");
        writeFile(page,
                  reachingPage(R"(<img src="own.png"><img src=".pictures/named.png"><img src="text.png">
                                        <img src="logo.png"><img src="linked.png">)",
                               R"([['image', 'own.png'], ['image', '.pictures/named.png'],
                                         ['image', '.pictures/other.png'], ['image', 'Photos/holiday.png'],
                                         ['script', '.somewhere/cfg.js'], ['style', '.somewhere/cfg.css'],
                                         ['image', 'text.png'], ['image', 'logo.png'], ['image', 'linked.png'],
                                         ['image', 'unnamed.png'], ['image', 'hard.png']])"));
        const qsizetype asked = prompts->shown().size();
        winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
        prompts->expect(QStringLiteral("question"), false);
        const QJsonObject got = reached(w);
        // The one file from outside is the link into the hidden folder, by its real name.
        ASSERT_EQ(prompts->shown().size(), asked + 1);
        EXPECT_EQ(prompts->shown().last().text,
                  QStringLiteral("This page uses files from outside its folder:\r\n%1/linked.png\r\n\r\n"
                                 "Show them in the preview? No keeps them out. The answer holds until the document "
                                 "is opened again.")
                      .arg(hidden));
        EXPECT_EQ(got.value(QStringLiteral("own.png")).toString(), QStringLiteral("load"));
        EXPECT_EQ(got.value(QStringLiteral(".pictures/named.png")).toString(), QStringLiteral("load"));
        EXPECT_EQ(got.value(QStringLiteral("Photos/holiday.png")).toString(),
                  c.reachesTree ? QStringLiteral("load") : QStringLiteral("error"));
        for (const char *refused : {".pictures/other.png", ".somewhere/cfg.js", ".somewhere/cfg.css", "text.png",
                                    "logo.png", "linked.png", "unnamed.png", "hard.png"})
            EXPECT_EQ(got.value(QLatin1String(refused)).toString(), QStringLiteral("error")) << refused;
        EXPECT_EQ(got.value(QStringLiteral("leak")).toString(), QStringLiteral("undefined"));
        closeWindow();
    }
}

// In a folder of its own, a script reaches the files below it but hidden ones; after Yes, the files above
// it that its markup names, and nothing beside them.
TEST_F(PreviewIsolationTest, AfterYesAScriptReachesTheAllowedFilesAndNothingBesideThem)
{
    const QString site = docPath(QStringLiteral("site"));
    writeImage(site + QStringLiteral("/allowed.png"), 7, 7);
    writeImage(site + QStringLiteral("/beside.png"), 7, 7);
    writeFile(site + QStringLiteral("/beside.js"), "window.leak = 'SECRET-BESIDE';");
    writeImage(site + QStringLiteral("/doc/below/deep.png"), 7, 7);
    writeImage(site + QStringLiteral("/doc/.hidden/deep.png"), 7, 7);
    const QString page = site + QStringLiteral("/doc/page.html");
    writeFile(page,
              reachingPage(R"(<img src="../allowed.png">)",
                           R"([['image', '../allowed.png'], ['image', '../beside.png'],
                                     ['script', '../beside.js'], ['image', 'below/deep.png'],
                                     ['image', '.hidden/deep.png']])"));
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
    prompts->expect(QStringLiteral("question"), true);
    const QJsonObject got = reached(w);
    EXPECT_EQ(prompts->shown().last().text,
              QStringLiteral("This page uses files from outside its folder:\r\n%1/allowed.png\r\n\r\n"
                             "Show them in the preview? No keeps them out. The answer holds until the document is "
                             "opened again.")
                  .arg(QDir(site).canonicalPath()));
    EXPECT_EQ(got.value(QStringLiteral("../allowed.png")).toString(), QStringLiteral("load"));
    EXPECT_EQ(got.value(QStringLiteral("below/deep.png")).toString(), QStringLiteral("load"));
    for (const char *refused : {"../beside.png", "../beside.js", ".hidden/deep.png"})
        EXPECT_EQ(got.value(QLatin1String(refused)).toString(), QStringLiteral("error")) << refused;
    EXPECT_EQ(got.value(QStringLiteral("leak")).toString(), QStringLiteral("undefined"));
}

// Many files outside the page's folder, in two folders: the question names every one the preview would
// show, by its path, grouped by folder, and none it never would (a style sheet's import of a file of no kind a page
// shows); after No the status line counts them all, and they stay out until the document is opened
// again, when it asks again.
TEST_F(PreviewIsolationTest, TheQuestionNamesEveryFileItWouldShowAndOnlyThose)
{
    const QString site = docPath(QStringLiteral("site"));
    writeFile(site + QStringLiteral("/a.css"),
              "@import \"../../../../../../../../etc/passwd\"; @import url(notes.txt); p { color: red; }");
    writeFile(site + QStringLiteral("/notes.txt"), "notes");
    QByteArray markup = "<link rel=\"stylesheet\" href=\"../a.css\">";
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        const QString name = QStringLiteral("i%1.png").arg(i, 2, 10, QLatin1Char('0'));
        writeImage(site + QLatin1Char('/') + name, 3, 3);
        markup += "<img src=\"../" + name.toUtf8() + "\">";
        names << name;
    }
    writeImage(docPath(QStringLiteral("other/j.png")), 3, 3);
    markup += "<img src=\"../../other/j.png\">";
    const QString page = site + QStringLiteral("/doc/page.html");
    writeFile(page, reachingPage(markup.constData(), "[['image', '../i12.png']]"));
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
    prompts->expect(QStringLiteral("question"), false);
    const QJsonObject got = reached(w);
    const QString other = QDir(docPath(QStringLiteral("other"))).canonicalPath();
    const QString above = QDir(site).canonicalPath() + QLatin1Char('/');
    const QString expected = QStringLiteral("This page uses files from outside its folder:\r\n%1/j.png\r\n\r\n"
                                            "%2a.css\r\n%2%3\r\n\r\n"
                                            "Show them in the preview? No keeps them out. The answer holds until "
                                            "the document is opened again.")
                                 .arg(other, above, names.join(QStringLiteral("\r\n") + above));
    ASSERT_EQ(prompts->shown().size(), 1);
    EXPECT_EQ(prompts->shown().last().text, expected);
    EXPECT_EQ(got.value(QStringLiteral("../i12.png")).toString(), QStringLiteral("error"));
    EXPECT_EQ(w.ScintillaControlMBS1()->statusText(),
              QStringLiteral("The preview leaves out 14 files from outside the document's folder."));

    // Shown again, the answer holds; opened again, the page asks again, and Yes shows them.
    w.tabPane()->setSelectedIndex(0);
    w.tabPane()->setSelectedIndex(2);
    ASSERT_TRUE(w.HTMLViewer1()->waitForLoad(120000));
    EXPECT_EQ(prompts->shown().size(), 1);
    w.tabPane()->setSelectedIndex(0);
    prompts->expect(QStringLiteral("openFile"), page);
    ASSERT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    prompts->expect(QStringLiteral("question"), true);
    const QJsonObject again = reached(w);
    ASSERT_EQ(prompts->shown().size(), 3);
    EXPECT_EQ(prompts->shown().last().text, expected);
    EXPECT_EQ(again.value(QStringLiteral("../i12.png")).toString(), QStringLiteral("load"));
}

// A page that learns where its files are served from (its own style sheet's image tells) and asks for an
// SVG of its own folder as a document, under every name of this machine's loopback and under the server's
// own, to run the SVG's script in the server's origin: no frame, object or fetch gets it, and nothing of a
// served file reaches a script. Another process with the address gets nothing either.
const char kServerProbePage[] = R"HTML(<!DOCTYPE html>
<html><head><title>probe</title><link rel="stylesheet" href="style.css"></head><body>
<p id="b" class="b">x</p><img id="pic" src="pic.png">
<script>
var got = {};
// Each try ends with its element's event, or once it has had its time: a blocked object tells nothing.
function bounded(name, promise) {
  return Promise.race([promise, new Promise(function (done) { setTimeout(function () {
    got[name] = got[name] || 'no end'; done(); }, 3000); })]);
}
window.addEventListener('load', function () {
  var image = getComputedStyle(document.getElementById('b')).backgroundImage;
  var url = new URL(image.replace(/^url\("?/, '').replace(/"?\)$/, ''));
  got.served = url.href;
  var svg = url.pathname.replace(/[^\/]*$/, 'evil.svg');
  var names = NAMES;
  var steps = [];
  names.forEach(function (name) {
    var address = 'http://' + name + ':' + url.port + svg;
    steps.push(bounded('frame ' + name, new Promise(function (done) {
      var f = document.createElement('iframe');
      f.onload = function () {
        try { got['frame ' + name] = String(f.contentDocument && f.contentDocument.documentElement.outerHTML); }
        catch (e) { got['frame ' + name] = 'refused ' + e.name; }
        done();
      };
      f.src = address; document.body.appendChild(f);
    })));
    steps.push(bounded('object ' + name, new Promise(function (done) {
      var o = document.createElement('object');
      o.onload = function () { got['object ' + name] = 'load'; done(); };
      o.onerror = function () { got['object ' + name] = 'error'; done(); };
      o.type = 'image/svg+xml'; o.data = address; document.body.appendChild(o);
    })));
    steps.push(fetch(address, { mode: 'no-cors' }).then(function (r) { return r.text(); })
      .then(function (t) { got['fetch ' + name] = t; }, function (e) { got['fetch ' + name] = 'refused'; }));
  });
  // As an image it shows, and runs nothing.
  steps.push(new Promise(function (done) {
    var i = new Image(); i.onload = function () { got.image = 'load'; done(); };
    i.onerror = function () { got.image = 'error'; done(); };
    i.src = url.origin + svg;
  }));
  Promise.all(steps).then(function () { document.title = JSON.stringify(got); });
});
</script></body></html>
)HTML";

TEST_F(PreviewIsolationTest, NoNameOfTheLoopbackServesAPageAnyFileAsADocumentOrItsBytes)
{
    Listener listener;
    ASSERT_TRUE(listener.listening());
    const QString folder = docPath(QStringLiteral("site"));
    writeImage(folder + QStringLiteral("/pic.png"), 5, 5);
    writeFile(folder + QStringLiteral("/style.css"), ".b { background-image: url(pic.png); }");
    writeFile(folder + QStringLiteral("/evil.svg"),
              QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><script>
new Image().src = 'BASE/ran';
fetch('pic.png').then(function (r) { return r.arrayBuffer(); })
  .then(function (b) { new Image().src = 'BASE/bytes?' + b.byteLength; });
</script><rect width="4" height="4" fill="red"/></svg>)")
                  .replace(QLatin1String("BASE"), listener.base())
                  .toUtf8());
    const char *names = R"(['127.0.0.1', 'localhost', 'localhost.', 'LocalHost', 'a.localhost', '127.0.0.2', '127.1',
                            '0x7f.0.0.1', '2130706433', '0.0.0.0', '0', '[::1]', '[::ffff:127.0.0.1]', '[::]'])";
    const QString page = folder + QStringLiteral("/page.html");
    writeFile(page, QString::fromUtf8(kServerProbePage).replace(QLatin1String("NAMES"), QLatin1String(names)).toUtf8());
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
    const QJsonObject got = reached(w);
    ASSERT_FALSE(got.isEmpty());
    const QUrl served(got.value(QStringLiteral("served")).toString());
    ASSERT_EQ(served.host(), QStringLiteral("127.0.0.1")) << served.toString().toStdString();
    EXPECT_EQ(got.value(QStringLiteral("image")).toString(), QStringLiteral("load"));
    for (auto it = got.begin(); it != got.end(); ++it) {
        if (it.key().startsWith(QLatin1String("frame "))) {
            EXPECT_FALSE(it.value().toString().contains(QLatin1String("<svg"))) << it.key().toStdString();
        } else if (it.key().startsWith(QLatin1String("fetch "))) {
            EXPECT_TRUE(it.value().toString().isEmpty() || it.value().toString() == QLatin1String("refused"))
                << it.key().toStdString() << ": " << it.value().toString().toStdString();
        }
    }
    EXPECT_TRUE(got.contains(QStringLiteral("frame localhost")));
    // Every frame and fetch has ended: had the SVG's script run anywhere, it would have been heard by now.
    EXPECT_FALSE(listener.asked(QStringLiteral("/ran"))) << listener.requests().join(u' ').toStdString();
    EXPECT_FALSE(listener.asked(QStringLiteral("/bytes"))) << listener.requests().join(u' ').toStdString();

    // Another process that knows the address, by the server's own name or another: nothing, as from a
    // page; and even a refusal is no document that runs.
    for (const QString &host : {QStringLiteral("127.0.0.1:%1"), QStringLiteral("localhost:%1")}) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(served.port()));
        ASSERT_TRUE(client.waitForConnected(10000));
        client.write("GET " + served.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
                     + " HTTP/1.1\r\nHost: " + host.arg(served.port()).toLatin1() + "\r\n\r\n");
        QByteArray answer;
        ASSERT_TRUE(waitUntil(
            [&] {
                answer += client.readAll();
                return client.state() == QAbstractSocket::UnconnectedState;
            },
            10000));
        answer += client.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nContent-Security-Policy: sandbox\r\n")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nX-Content-Type-Options: nosniff\r\n")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << answer.toStdString();
    }
}

TEST_F(PreviewIsolationTest, ADocumentWhoseFolderHasAnyNameShowsItsOwnImages)
{
    const QString folder = docPath(QStringLiteral("a #1 % é?x"));
    const QString page = folder + QStringLiteral("/page ü.html");
    writeFile(page, "<p id=\"p\">shown</p><img id=\"i\" src=\"pic%20%232.png\">");
    writeImage(folder + QStringLiteral("/pic #2.png"), 37, 11);
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
    w.tabPane()->setSelectedIndex(2);
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(preview->waitForLoad(120000));
    EXPECT_EQ(run(preview, QStringLiteral("return document.getElementById('p').textContent;")),
              QStringLiteral("shown"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return run(preview, QStringLiteral("return document.getElementById('i').naturalWidth;"))
                == QLatin1String("37");
        },
        120000));
}

TEST_F(PreviewIsolationTest, APageCannotMoveThePreviewToALocalFile)
{
    const QString other =
        writeDoc(QStringLiteral("other.html"), "<p id=\"o\">other</p><script>document.title = 'moved';</script>");
    winMain &w = openSavedWindow(QStringLiteral("<p id=\"p\">doc</p>"));
    w.tabPane()->setSelectedIndex(2);
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(preview->waitForLoad(120000));
    QSignalSpy refused(preview->webPage(), &WebPage::navigationRefused);
    for (const QString &target : {QUrl::fromLocalFile(other).toString(), QStringLiteral("other.html")}) {
        const int before = refused.count();
        run(preview, QStringLiteral("location.href = '%1';").arg(target));
        EXPECT_TRUE(waitUntil([&] { return refused.count() > before; }, 120000)) << target.toStdString();
    }
    EXPECT_EQ(run(preview, QStringLiteral("return document.getElementById('p').textContent;")), QStringLiteral("doc"));
}

TEST_F(PreviewIsolationTest, ThePreviewRunsTheDocumentOnlyWhileItsTabIsShown)
{
    Listener listener;
    ASSERT_TRUE(listener.listening());
    const QString ping = QStringLiteral("<p id=\"p\">shown</p><script>new Image().src = '%1/ran-%2';</script>\n");
    const QString page =
        writeDoc(QStringLiteral("page.html"), ping.arg(listener.base(), QStringLiteral("html")).toUtf8());
    const QString markdown = writeDoc(QStringLiteral("notes.md"),
                                      ("# Notes\n\n" + ping.arg(listener.base(), QStringLiteral("md"))).toUtf8());

    // Opened, from the command line or by Load, the document stays out of the preview while Edit is shown.
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), page});
    WebView *preview = w.HTMLViewer1();
    const auto previewHolds = [&](const QString &text) {
        EXPECT_TRUE(preview->waitForLoad(120000));
        return run(preview, QStringLiteral("return document.documentElement.outerHTML;")).contains(text);
    };
    EXPECT_FALSE(previewHolds(QStringLiteral("shown")));
    EXPECT_TRUE(w.previewTempPage().path().isEmpty());
    prompts->expect(QStringLiteral("openFile"), markdown);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    EXPECT_FALSE(previewHolds(QStringLiteral("shown")));
    // The visual view runs none of it either.
    w.tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad(120000));
    EXPECT_FALSE(listener.asked(QStringLiteral("/ran-")));

    // Shown, it runs; left, it stops: the preview holds nothing of it.
    w.tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(waitUntil([&] { return listener.asked(QStringLiteral("/ran-md")); }, 120000));
    EXPECT_TRUE(previewHolds(QStringLiteral("shown")));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_FALSE(previewHolds(QStringLiteral("shown")));
    EXPECT_FALSE(listener.asked(QStringLiteral("/ran-html")));
}

TEST_F(PreviewIsolationTest, APageCannotKeepThePreviewFromTheNextLoad)
{
    // A page that asks before it is left, after the user clicked into it.
    winMain &w =
        openSavedWindow(QStringLiteral("<p>first</p><script>window.addEventListener('beforeunload', function (e) "
                                       "{ e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });</script>"));
    w.tabPane()->setSelectedIndex(2);
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(preview->waitForLoad(120000));
    QWidget *target = preview->focusProxy() ? preview->focusProxy() : preview;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] {
        return run(preview, QStringLiteral("return navigator.userActivation.hasBeenActive;")) == QLatin1String("true");
    }));

    // The program loads the next page all the same, asking no one.
    w.ScintillaControlMBS1()->replaceDocumentText(QStringLiteral("<p id=\"p\">second</p>"));
    w.tabPane()->setSelectedIndex(0);
    w.tabPane()->setSelectedIndex(2);
    ASSERT_TRUE(preview->waitForLoad(120000));
    EXPECT_EQ(run(preview, QStringLiteral("return document.getElementById('p') ? 'second' : 'kept';")),
              QStringLiteral("second"));
    EXPECT_TRUE(prompts->shown().isEmpty());
}

// Qt's own prompts, counting the page's alerts as they come.
class CountingPrompts : public QtPrompts {
public:
    explicit CountingPrompts(int *alerts) : m_alerts(alerts) {}
    void pageAlert(const QString &text) override
    {
        ++*m_alerts;
        QtPrompts::pageAlert(text);
    }

private:
    int *m_alerts;
};

// Installs a prompts service for the length of a scope.
class InstalledPrompts {
public:
    explicit InstalledPrompts(std::unique_ptr<Prompts> prompts) : m_previous(Prompts::install(std::move(prompts))) {}
    ~InstalledPrompts() { Prompts::install(std::move(m_previous)); }

private:
    std::unique_ptr<Prompts> m_previous;
};

int shownNotices()
{
    int shown = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        shown += qobject_cast<QMessageBox *>(widget) && widget->isVisible() ? 1 : 0;
    return shown;
}

TEST_F(PreviewIsolationTest, ThePagesDialogsNeverHoldTheEditor)
{
    int alerts = 0;
    const InstalledPrompts qtPrompts(std::make_unique<CountingPrompts>(&alerts));
    winMain &w = openSavedWindow(
        QStringLiteral("<script>document.title = confirm('Sure?') + ':' + prompt('Name?', 'me');</script>"));
    WebView *preview = w.HTMLViewer1();

    // A question is answered Cancel at once: nothing waits for the user.
    w.tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(waitUntil([&] { return title(preview) == QLatin1String("false:null"); }, 120000))
        << title(preview).toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A page that never stops alerting: the editor goes on answering, with a few notices shown at most.
    w.tabPane()->setSelectedIndex(0);
    w.ScintillaControlMBS1()->replaceDocumentText(
        QStringLiteral("<script>for (var i = 0; ; ++i) alert('again ' + i);</script>"));
    w.tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(waitUntil([&] { return alerts >= 2000; }, 120000)) << alerts;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_GE(shownNotices(), 1);
    EXPECT_LE(shownNotices(), 3);
    // Leaving the tab ends the page; the next page loads.
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_TRUE(preview->waitForLoad(120000));
    w.ScintillaControlMBS1()->replaceDocumentText(QStringLiteral("<p id=\"p\">calm</p>"));
    w.tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(preview->waitForLoad(120000));
    EXPECT_EQ(run(preview, QStringLiteral("return document.getElementById('p').textContent;")), QStringLiteral("calm"));
    EXPECT_LE(shownNotices(), 3);
    closeWindow();
}

} // namespace
