// The single-file export's text steps: resolving and reading local files (regular files only, never a
// pipe, device or folder, never outside a saved document's references), style sheet, script and image
// inlining, the generator comment and viewport, the UTF-8 declaration, and the whole pipeline over a
// fixture folder and the corpus.
#include "document/document_file.h"
#include "html/html5_conversion.h"
#include "html/single_file_export.h"
#include "platform/errors.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::corpusPath;
using testsupport::writeBytes;

// A document folder holding every kind of thing a page can name: style sheets with CR LF, an empty file,
// a 3-byte image, a sub-folder, a symbolic link, a pipe, a link to a device, a folder, a file too large,
// and a file beside the folder.
class ExportFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        site = root.filePath(QStringLiteral("site"));
        QDir().mkpath(site + QStringLiteral("/css"));
        QDir().mkpath(site + QStringLiteral("/js"));
        QDir().mkpath(site + QStringLiteral("/img"));
        QDir().mkpath(site + QStringLiteral("/folder.css"));
        writeBytes(site + QStringLiteral("/css/site.css"), "p {\r\n  color: red; /* </style> */\r\n}\r\n");
        writeBytes(site + QStringLiteral("/empty.css"), "");
        writeBytes(root.filePath(QStringLiteral("outside.css")), "b{}");
        writeBytes(site + QStringLiteral("/js/app.js"), "document.write(\"</SCRIPT>\");");
        writeBytes(site + QStringLiteral("/img/tiny.gif"), "GIF");
        writeBytes(site + QStringLiteral("/img/empty.png"), "");
        QFile big(site + QStringLiteral("/big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxResourceBytes + 1));
        big.close();
        ASSERT_TRUE(QFile::link(site + QStringLiteral("/css/site.css"), site + QStringLiteral("/link.css")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), site + QStringLiteral("/dev.css")));
        ASSERT_EQ(::mkfifo(QFile::encodeName(site + QStringLiteral("/fifo.css")).constData(), 0600), 0);
        document = QDir::toNativeSeparators(site + QStringLiteral("/page.html"));
    }

    QTemporaryDir root;
    QString site;
    QString document;
};

TEST(SingleFileExport, ResolvesOnlyRelativeValuesOfASavedDocument)
{
    const QString doc = QStringLiteral("/site/page.html");
    const struct {
        const char *value;
        const char *saved;
    } cases[] = {
        {"style.css", "/site/style.css"},
        {"css/site.css", "/site/css/site.css"},
        {"../up.css", "/site/../up.css"},
        {"style.css?v=2", "/site/style.css?v=2"},
        {"/styles/site.css", "/styles/site.css"},
        {"//cdn.example/x.css", "//cdn.example/x.css"},
        {"D:\\lib\\site.css", "D:\\lib\\site.css"},
        {"C:/site/a.css", "C:/site/a.css"},
        {"file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ResolveFilePath(QLatin1String(c.value), doc), QLatin1String(c.saved)) << c.value;
        EXPECT_EQ(ResolveFilePath(QLatin1String(c.value), QString()), QLatin1String(c.value)) << c.value;
    }
}

TEST(SingleFileExport, AttributeReaders)
{
    const struct {
        const char *tag;
        const char *href;
        const char *src;
    } cases[] = {
        {"<link href=\"a.css\">", "a.css", ""},
        {"<link href='a.css'>", "a.css", ""},
        {"<link href=a.css>", "", ""},
        {"<link href=a.css title=\"t\">", "t", ""},
        {"<link href='a.css' title=\"t\">", "t", ""},
        {"<link data-href=\"x\" href=\"y\">", "x", ""},
        {"<script src=\"a.js\">", "", "a.js"},
        {"<SCRIPT SRC='A.js'>", "", "A.js"},
        {"<img data-src=\"lazy.png\">", "", "lazy.png"},
        {"<script src=\"\">", "", ""},
        {"<script src=a.js type=\"module\">", "", "module"},
        {"<script src=\"a.js>", "", ""},
    };
    for (const auto &c : cases) {
        const QString tag = QString::fromUtf8(c.tag);
        EXPECT_EQ(ExtractHrefFromLink(tag), QLatin1String(c.href)) << c.tag;
        EXPECT_EQ(ExtractSrcFromScript(tag), QLatin1String(c.src)) << c.tag;
        EXPECT_EQ(ExtractSrcFromImg(tag), QLatin1String(c.src)) << c.tag;
    }
}

TEST_F(ExportFolder, StyleSheetsInlinedFromRegularFilesOnly)
{
    ResourceReader files(document);
    const QString page = QStringLiteral(
        "<link rel=\"stylesheet\" href=\"css/site.css\">\r\n"
        "<LINK REL=\"STYLESHEET\" HREF=\"link.css\" media=\"print\">\r\n"
        "<link rel='stylesheet' href=\"../outside.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"empty.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"fifo.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"dev.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"folder.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"missing.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"/etc/hostname\">\r\n"
        "<link rel=\"stylesheet\" href=\"https://cdn.example/x.css\">\r\n"
        "<link rel=\"alternate stylesheet\" href=\"css/site.css\">\r\n"
        "<link rel = \"stylesheet\" href=\"css/site.css\">\r\n"
        "<link rel=\"stylesheet\" href=\"css/site.css\"");
    const QString css = QStringLiteral("p {\r\n  color: red; /* <\\/style> */\r\n}\r\n");
    EXPECT_EQ(InlineExternalCSS(page, files),
              "<style type=\"text/css\">\r\n" + css + "\r\n</style>\r\n"
              "<style type=\"text/css\" media=\"print\">\r\n" + css + "\r\n</style>\r\n"
              "<style type=\"text/css\">\r\nb{}\r\n</style>\r\n"
              "<link rel=\"stylesheet\" href=\"empty.css\">\r\n"
              "<link rel=\"stylesheet\" href=\"fifo.css\">\r\n"
              "<link rel=\"stylesheet\" href=\"dev.css\">\r\n"
              "<link rel=\"stylesheet\" href=\"folder.css\">\r\n"
              "<link rel=\"stylesheet\" href=\"missing.css\">\r\n"
              "<link rel=\"stylesheet\" href=\"/etc/hostname\">\r\n"
              "<link rel=\"stylesheet\" href=\"https://cdn.example/x.css\">\r\n"
              "<link rel=\"alternate stylesheet\" href=\"css/site.css\">\r\n"
              "<link rel = \"stylesheet\" href=\"css/site.css\">\r\n"
              "<link rel=\"stylesheet\" href=\"css/site.css\"");
    EXPECT_EQ(files.leftExternal(),
              (QStringList{"empty.css", "fifo.css", "dev.css", "folder.css", "missing.css", "/etc/hostname"}));

    // A never-saved document reads nothing, whatever its references name.
    ResourceReader unsaved{QString()};
    EXPECT_EQ(InlineExternalCSS(page, unsaved), page);
    EXPECT_EQ(unsaved.leftExternal().size(), 9);
}

TEST_F(ExportFolder, ScriptsInlinedAndCannotEndTheirElement)
{
    ResourceReader files(document);
    const QString page = QStringLiteral(
        "<script src=\"js/app.js\" defer></script>\r\n"
        "<SCRIPT SRC='js/app.js'>old</SCRIPT>\r\n"
        "<script src='js/app.js' type=\"module\"></script>\r\n"
        "<script>var s = \"<script src=js/app.js>\";</script>\r\n"
        "<script src=\"HTTPS://cdn.example/x.js\"></script>\r\n"
        "<script src=\"fifo.css\"></script>\r\n"
        "<script src=\"js/app.js\">");
    const QString block = QStringLiteral("<script type=\"text/javascript\">\r\ndocument.write(\"<\\/SCRIPT>\");\r\n</script>");
    EXPECT_EQ(InlineExternalJavaScript(page, files),
              block + "\r\n" + block + "\r\n"
              "<script src='js/app.js' type=\"module\"></script>\r\n"
              "<script>var s = \"<script src=js/app.js>\";</script>\r\n"
              "<script src=\"HTTPS://cdn.example/x.js\"></script>\r\n"
              "<script src=\"fifo.css\"></script>\r\n"
              "<script src=\"js/app.js\">");
    // A single-quoted source followed by a double-quoted attribute reads that attribute's value.
    EXPECT_EQ(files.leftExternal(), (QStringList{"module", "fifo.css"}));
}

TEST_F(ExportFolder, ImagesBecomeDataUrlsOnOneLine)
{
    ResourceReader files(document);
    const QString gif = QStringLiteral("data:image/gif;base64,R0lG");
    const QString page = QStringLiteral(
        "<img src=\"img/tiny.gif\" alt=\"\" data-src=\"img/tiny.gif\">"
        "<IMG SRC='img/tiny.gif'>"
        "<img src=\"img/empty.png\">"
        "<img src=\"Data:image/png;base64,AAAA\">"
        "<img src=\"http://example.com/a.png\">"
        "<img src=\"big.png\">"
        "<img src=\"img/tiny.gif?v=1\">"
        "<img title=\"a>b\" src=\"img/tiny.gif\">"
        "<img src=\"img/tiny.gif\"");
    EXPECT_EQ(ConvertImagesToBase64(page, files),
              "<img src=\"" + gif + "\" alt=\"\" data-src=\"" + gif + "\">"
              "<IMG src=\"" + gif + "\">"
              "<img src=\"data:image/png;base64,\">"
              "<img src=\"Data:image/png;base64,AAAA\">"
              "<img src=\"http://example.com/a.png\">"
              "<img src=\"big.png\">"
              "<img src=\"img/tiny.gif?v=1\">"
              "<img title=\"a>b\" src=\"img/tiny.gif\">"
              "<img src=\"img/tiny.gif\"");
    EXPECT_EQ(files.leftExternal(), (QStringList{"big.png", "img/tiny.gif?v=1"}));

    // Long files stay on one line.
    writeBytes(site + QStringLiteral("/img/long.png"), QByteArray(200, 'x'));
    EXPECT_FALSE(ConvertImageToBase64(QStringLiteral("img/long.png"), files).contains(QLatin1Char('\n')));

    const struct {
        const char *name;
        const char *type;
    } types[] = {{"a.PNG", "image/png"}, {"a.jpeg", "image/jpeg"}, {"a.svg", "image/svg+xml"}, {"a.webp", "image/webp"},
                 {"a.bmp", "image/bmp"}, {".ico", "image/x-icon"}, {"a.gif", "image/gif"}, {"a.tiff", "image/jpeg"},
                 {"noext", "image/jpeg"}, {"dot.", "image/jpeg"}};
    for (const auto &t : types)
        EXPECT_EQ(GetImageMimeType(QLatin1String(t.name)), QLatin1String(t.type)) << t.name;
}

TEST(SingleFileExport, GeneratorCommentViewportAndUtf8)
{
    const QString comment =
        QStringLiteral("<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\r\n");
    const QString viewport =
        QStringLiteral("\r\n    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
    const struct {
        QString input, expected;
    } optimize[] = {
        {"<!DOCTYPE html>\r\n<html lang=\"en\">", "<!DOCTYPE html>\r\n" + comment + "\r\n<html lang=\"en\">"},
        {"<p>x</p>", comment + "<p>x</p>"},
        {"<!doctype html><HEAD>\r\n</HEAD>", "<!doctype html>\r\n" + comment + "<HEAD>" + viewport + "\r\n</HEAD>"},
        {"<!DOCTYPE html><head><style>.viewport{}</style>", "<!DOCTYPE html>\r\n" + comment + "<head><style>.viewport{}</style>"},
        {"<!DOCTYPE html><head lang=\"en\">", "<!DOCTYPE html>\r\n" + comment + "<head lang=\"en\">"},
        {"<!DOCTYPE html", "<!DOCTYPE html"},
        // Both lines at one place, or the head before the document type.
        {"<!DOCTYPE <head>", "<!DOCTYPE <head>" + viewport + "\r\n" + comment},
        {"<head><!DOCTYPE x>", "<head>" + viewport + "<!DOCTYPE x>\r\n" + comment},
        {"<head>x", comment + "<head>" + viewport + "x"},
    };
    for (const auto &c : optimize)
        EXPECT_EQ(OptimizeSingleFileHTML(c.input), c.expected) << c.input.toStdString();

    const struct {
        QString input, expected;
    } utf8[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=ISO-8859-1\" />",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=UTF-8\" />"},
        {"<META CHARSET=windows-1252><meta charset=\"utf-8\">", "<META CHARSET=UTF-8><meta charset=\"utf-8\">"},
        {"<p>charset=latin1</p><pre><meta charset=latin1></pre>", "<p>charset=latin1</p><pre><meta charset=UTF-8></pre>"},
    };
    for (const auto &c : utf8)
        EXPECT_EQ(DeclareUtf8(c.input), c.expected) << c.input.toStdString();
}

TEST_F(ExportFolder, PipelineOverAFolder)
{
    const QString page = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"></head>"
        "<body><center><img src=\"img/tiny.gif\"></center><script src=\"js/missing.js\"></script></body></html>");
    QStringList log;
    const SingleFileExport result = ConvertToSingleFileHTML5(page, document, log);
    ASSERT_FALSE(result.error);
    const QString &t = result.text;
    EXPECT_TRUE(t.startsWith(QStringLiteral(
        "<!DOCTYPE html>\r\n<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\r\n\r\n"
        "<html lang=\"en\"><head>\r\n <meta charset=\"UTF-8\">\r\n <meta name=\"viewport\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("<style type=\"text/css\">\r\np {\r\n  color: red;")));
    EXPECT_TRUE(t.contains(QStringLiteral("<div style=\"text-align: center;\"><img src=\"data:image/gif;base64,R0lG\">")));
    EXPECT_EQ(result.leftExternal, QStringList{"js/missing.js"});
    EXPECT_EQ(log.last(), QStringLiteral("success: Cleaned up HTML structure"));

    // Any failing step: nothing to write.
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("ConvertImagesToBase64"))
            throw AppError(QStringLiteral("no memory"));
    });
    const SingleFileExport failed = ConvertToSingleFileHTML5(page, document, log);
    setConversionStepProbe({});
    EXPECT_EQ(failed.error, QStringLiteral("no memory"));
    EXPECT_EQ(failed.text, page);
}

TEST(SingleFileExport, CorpusLatin1PageDeclaresUtf8)
{
    const QString path = corpusPath(QStringLiteral("legacy-xhtml-latin1.html"));
    const QString page = DocumentFile::read(path).text;
    QStringList log;
    const SingleFileExport result = ConvertToSingleFileHTML5(page, path, log);
    ASSERT_FALSE(result.error);
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(result.text.contains(QStringLiteral("content=\"text/html; charset=UTF-8\"")));
    EXPECT_FALSE(result.text.contains(QStringLiteral("ISO-8859-1")));
    // Its images are not beside the corpus page: they stay references and are named.
    EXPECT_TRUE(result.leftExternal.contains(QStringLiteral("../epatents.png")));
}

} // namespace
