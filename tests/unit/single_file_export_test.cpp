// The single-file export's text steps: resolving and reading local files (regular files only, never a
// pipe, device or folder, never outside a saved document's references), style sheet, script and image
// inlining, the generator comment and viewport, the UTF-8 declaration, and the whole pipeline over a
// fixture folder and the corpus.
#include "document/document_file.h"
#include "html/html5_conversion.h"
#include "html/single_file_export.h"
#include "platform/errors.h"
#include "source/format/html_scan.h"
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
// a small image, a sub-folder, symbolic links, a pipe, a link to a device, a folder, a file too large; and
// beside it, outside the document's folder, a style sheet, a sibling folder with an image and a script,
// and a hidden folder.
class ExportFolder : public ::testing::Test {
protected:
    // Uses ASSERT so that a test does not run on a half-built folder, where a missing pipe or link
    // would let its checks pass for the wrong reason.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        site = root.filePath(QStringLiteral("site"));
        // "/folder.css" is a folder with a style sheet's name: the extension alone must not get it
        // read. mkpath also makes the site folder itself.
        for (const char *folder : {"/css", "/js", "/img", "/folder.css", "/.private"})
            QDir().mkpath(site + QLatin1String(folder));
        QDir().mkpath(root.filePath(QStringLiteral("shared")));
        QDir().mkpath(root.filePath(QStringLiteral(".config")));
        // The "</style>" inside the comment would end a style element if it were copied unchanged,
        // and the CR LF line ends show whether the file's own bytes are kept.
        writeBytes(site + QStringLiteral("/css/site.css"), "p {\r\n  color: red; /* </style> */\r\n}\r\n");
        writeBytes(site + QStringLiteral("/empty.css"), "");
        writeBytes(root.filePath(QStringLiteral("outside.css")), "b{}");
        writeBytes(root.filePath(QStringLiteral("shared/logo.png")), png);
        writeBytes(root.filePath(QStringLiteral("shared/app.js")), "var shared = 1;");
        writeBytes(root.filePath(QStringLiteral(".config/secret.css")), "secret{}");
        writeBytes(site + QStringLiteral("/.private/secret.css"), "secret{}");
        writeBytes(site + QStringLiteral("/.hidden.css"), "hidden{}");
        writeBytes(site + QStringLiteral("/js/app.js"), "document.write(\"</SCRIPT>\");");
        // The length is given because the content ends in a NUL: ten characters of script and the
        // NUL make 11. A plain literal would lose it.
        writeBytes(site + QStringLiteral("/js/nul.js"), QByteArray("var a = 1;\0", 11));
        writeBytes(site + QStringLiteral("/css/nul.css"), QByteArray("p{}\0", 4));
        writeBytes(site + QStringLiteral("/img/tiny.gif"), "GIF89a");
        writeBytes(site + QStringLiteral("/img/pic.svg"),
                   "<?xml version=\"1.0\"?>\n<!-- drawn -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        writeBytes(site + QStringLiteral("/img/fake.png"), "this is text, not a picture");
        writeBytes(site + QStringLiteral("/img/fake.svg"), "<p>no svg here</p><svg/>");
        writeBytes(site + QStringLiteral("/img/empty.png"), "");
        QFile big(site + QStringLiteral("/big.png"));
        // One byte over the limit. Setting the size gives the file its length without writing that
        // much data.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxResourceBytes + 1));
        big.close();
        // Four links, each leading to another kind of place: a file within the folder, one outside
        // it, one in a hidden folder, and a device that would never stop giving bytes. What counts
        // is where a link ends, not its own name.
        ASSERT_TRUE(QFile::link(site + QStringLiteral("/css/site.css"), site + QStringLiteral("/link.css")));
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.css")), site + QStringLiteral("/linked.css")));
        ASSERT_TRUE(QFile::link(site + QStringLiteral("/.private/secret.css"), site + QStringLiteral("/plain.css")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), site + QStringLiteral("/dev.css")));
        // Opening a pipe for reading waits until someone writes to it, so code that opened this
        // one would hang the test instead of failing it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(site + QStringLiteral("/fifo.css")).constData(), 0600), 0);
        // No page is written at this path. The tests hand over the page's text themselves, and the
        // path only says where its references start from.
        document = QDir::toNativeSeparators(site + QStringLiteral("/page.html"));
    }

    // A file's path with every link followed, as the export names it.
    QString resolved(const QString &relativeToRoot) const
    {
        // Gives an empty string for a file that does not exist, so it can be asked only once the
        // file has been written. Following links also matters for the temporary folder, which may
        // itself be reached through one.
        return QFileInfo(root.filePath(relativeToRoot)).canonicalFilePath();
    }

    // A PNG signature and the start of its header chunk, enough to be taken for an image. The
    // length is given because the bytes include NULs.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Removes the folder and what is in it when the test ends.
    QTemporaryDir root;
    QString site;
    QString document;
};

TEST(SingleFileExport, ResolvesOnlyRelativeValuesOfASavedDocument)
{
    const QString doc = QStringLiteral("/site/page.html");
    // The document's folder is put in front and nothing is tidied: "../up.css" keeps its dots and
    // "style.css?v=2" its query. Rooted paths, drive paths, "//" and "file:" values come back as
    // they are.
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
        // With no document path there is no folder to start from, so even a relative value stays
        // as written.
        EXPECT_EQ(ResolveFilePath(QLatin1String(c.value), QString()), QLatin1String(c.value)) << c.value;
    }
}

TEST(SingleFileExport, AttributeReaders)
{
    // Each tag goes through all three readers, so a row also shows that a link gives no source and
    // a script no reference. A value whose closing quote is missing counts as none. "data-src" is
    // read as a source, while "data-href" does not hide the real href beside it.
    const struct {
        const char *tag;
        const char *href;
        const char *src;
    } cases[] = {
        {"<link href=\"a.css\">", "a.css", ""},
        {"<link href='a.css'>", "a.css", ""},
        {"<link href=a.css>", "a.css", ""},
        {"<link href=a.css title=\"t\">", "a.css", ""},
        {"<link href='a.css' title=\"t\">", "a.css", ""},
        {"<link HREF = \"a.css\">", "a.css", ""},
        {"<link data-href=\"x\" href=\"y\">", "y", ""},
        {"<script src=\"a.js\">", "", "a.js"},
        {"<SCRIPT SRC='A.js'>", "", "A.js"},
        {"<img data-src=\"lazy.png\">", "", "lazy.png"},
        {"<script src=\"\">", "", ""},
        {"<script src=a.js type=\"module\">", "", "a.js"},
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
    // Each link differs from the first in one respect: letter case, media, the kind of file it
    // names, or the form of rel. The rel value is read as words parted by white space, so
    // "icon\tStyleSheet" counts and "stylesheets" does not. The last tag is never closed and must
    // come out unchanged.
    const QString page = QStringLiteral("<link rel=\"stylesheet\" href=\"css/site.css\">\r\n"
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
                                        "<link rel=\"stylesheets\" href=\"css/site.css\">\r\n"
                                        "<LINK REL =\"stylesheet\" TYPE=\"text/css\" HREF=\"css/site.css\">\r\n"
                                        "<link rel=\"icon\tStyleSheet\" href=css/site.css>\r\n"
                                        "<link rel=\"stylesheet\" href=\"css/site.css\"");
    // "</style>" is written "<\/style>" so that it no longer ends the element. The file's own CR
    // LF at the end stays, and the inliner adds another before the end tag.
    const QString css = QStringLiteral("p {\r\n  color: red; /* <\\/style> */\r\n}\r\n");
    // A link that cannot be built in keeps its exact text, quotes and all. Of the original
    // attributes the media value is carried over, since without it the print rules would apply on
    // screen.
    EXPECT_EQ(InlineExternalCSS(page, files),
              "<style type=\"text/css\">\r\n" + css
                  + "\r\n</style>\r\n"
                    "<style type=\"text/css\" media=\"print\">\r\n"
                  + css
                  + "\r\n</style>\r\n"
                    "<link rel='stylesheet' href=\"../outside.css\">\r\n"
                    "<link rel=\"stylesheet\" href=\"empty.css\">\r\n"
                    "<link rel=\"stylesheet\" href=\"fifo.css\">\r\n"
                    "<link rel=\"stylesheet\" href=\"dev.css\">\r\n"
                    "<link rel=\"stylesheet\" href=\"folder.css\">\r\n"
                    "<link rel=\"stylesheet\" href=\"missing.css\">\r\n"
                    "<link rel=\"stylesheet\" href=\"/etc/hostname\">\r\n"
                    "<link rel=\"stylesheet\" href=\"https://cdn.example/x.css\">\r\n"
                    "<link rel=\"alternate stylesheet\" href=\"css/site.css\">\r\n"
                    "<link rel=\"stylesheets\" href=\"css/site.css\">\r\n"
                    "<style type=\"text/css\">\r\n"
                  + css + "\r\n</style>\r\n<style type=\"text/css\">\r\n" + css
                  + "\r\n</style>\r\n"
                    "<link rel=\"stylesheet\" href=\"css/site.css\"");
    // An alternate style sheet, which no style element can be, is named as kept; a missing one as missing.
    EXPECT_EQ(files.leftExternal(),
              (QStringList{"empty.css", "fifo.css", "dev.css", "folder.css", "/etc/hostname", "css/site.css"}));
    // A file that is not there is reported apart from those that are there but cannot be used,
    // such as the empty one or the pipe.
    EXPECT_EQ(files.missing(), QStringList{"missing.css"});
    // The file beside the document's folder is not read without leave.
    EXPECT_EQ(files.outsideFound(), QStringList{resolved(QStringLiteral("outside.css"))});
    // The two lists name different things: outsideFound has the resolved path of the file,
    // outsideKept the reference as the page spells it.
    EXPECT_EQ(files.outsideKept(), QStringList{"../outside.css"});
    EXPECT_TRUE(files.builtInFromOutside().isEmpty());

    // A never-saved document reads nothing, whatever its references name.
    ResourceReader unsaved{QString()};
    EXPECT_EQ(InlineExternalCSS(page, unsaved), page);
    // The nine are the distinct local references: css/site.css, link.css, ../outside.css,
    // empty.css, fifo.css, dev.css, folder.css, missing.css and /etc/hostname. Repeats count once
    // and the remote sheet is not counted. None is called missing, as nothing is looked up.
    EXPECT_EQ(unsaved.leftExternal().size(), 9);
    EXPECT_TRUE(unsaved.missing().isEmpty());
}

// A built-in style sheet from another folder names, from the document's folder, the files it named from
// its own place, as the browser resolved them; its local imports stay references, named as left by that
// path. Remote, data, rooted and fragment references, comments and strings stay as written, and so does
// every reference of a sheet beside the document.
TEST_F(ExportFolder, ABuiltInSheetsReferencesResolveFromItsOwnPlace)
{
    const QByteArray tail = "@import url(\"https://cdn.example/x.css\");\r\n"
                            "r { background: url(data:image/png;base64,AA==), url(/abs.png), url(#f) }\r\n"
                            "/* url(comment.png) */ s::after { content: \"url(text.png)\" }\r\n";
    // The forms to be rewritten: imports with and without url(), bare and quoted values, a query
    // with a fragment, dots that climb out of a sub-folder, and a query alone, which refers to the
    // sheet itself.
    const QByteArray sheet = "@import \"base.css\";\r\n@import url(../print.css) print;\r\n"
                             "p { background: url(../img/x.png) } q { background: url( 'img2.png?v=1#a' ) }\r\n"
                             "t { background: url(\"sub/../../../up.png\"), url(?v=2) }\r\n"
        + tail;
    QDir().mkpath(site + QStringLiteral("/my (css)"));
    QDir().mkpath(root.filePath(QStringLiteral("shared")));
    for (const char *file : {"site/css/sheet.css", "site/my (css)/sheet.css", "site/sheet.css", "shared/sheet.css"})
        writeBytes(root.filePath(QLatin1String(file)), sheet);
    // From css/, "sub/../../../up.png" climbs past the site folder and becomes "../up.png", while
    // "../print.css" lands beside the page as "print.css". A space or parenthesis in a folder's
    // name is percent-encoded in the sheet, since a bare ")" would end url(); the list of files
    // left shows the plain name.
    const struct {
        const char *href;
        QString css;
        QStringList left;
    } cases[] = {
        {"css/sheet.css",
         "@import \"css/base.css\";\r\n@import url(print.css) print;\r\n"
         "p { background: url(img/x.png) } q { background: url( 'css/img2.png?v=1#a' ) }\r\n"
         "t { background: url(\"../up.png\"), url(css/sheet.css?v=2) }\r\n"
             + tail,
         {"css/base.css", "print.css"}},
        {"my (css)/sheet.css",
         "@import \"my%20%28css%29/base.css\";\r\n@import url(print.css) print;\r\n"
         "p { background: url(img/x.png) } q { background: url( 'my%20%28css%29/img2.png?v=1#a' ) }\r\n"
         "t { background: url(\"../up.png\"), url(my%20%28css%29/sheet.css?v=2) }\r\n"
             + tail,
         {"my (css)/base.css", "print.css"}},
        {"../shared/sheet.css",
         "@import \"../shared/base.css\";\r\n@import url(../print.css) print;\r\n"
         "p { background: url(../img/x.png) } q { background: url( '../shared/img2.png?v=1#a' ) }\r\n"
         "t { background: url(\"../../up.png\"), url(../shared/sheet.css?v=2) }\r\n"
             + tail,
         {"../shared/base.css", "../print.css"}},
        {"./sheet.css", QString::fromLatin1(sheet), {"base.css", "../print.css"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.href);
        // The shared sheet lies outside the document's folder, so it must be allowed beforehand,
        // by its resolved path. The other rows do not depend on it.
        ResourceReader files(document, {resolved(QStringLiteral("shared/sheet.css"))});
        const QString link = QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(QLatin1String(c.href));
        EXPECT_EQ(InlineExternalCSS(link, files),
                  QStringLiteral("<style type=\"text/css\">\r\n") + c.css + QStringLiteral("\r\n</style>"));
        EXPECT_EQ(files.leftExternal(), c.left);
    }
}

TEST_F(ExportFolder, ScriptsInlinedAndCannotEndTheirElement)
{
    ResourceReader files(document);
    // The fourth script only mentions a script tag inside its own text, which must not be taken
    // for markup. The last has no end tag, so there is no whole element to replace.
    const QString page = QStringLiteral("<script src=\"js/app.js\" defer></script>\r\n"
                                        "<SCRIPT SRC='js/app.js'>old</SCRIPT>\r\n"
                                        "<script SRC = js/app.js type=\"module\"></script>\r\n"
                                        "<script>var s = \"<script src=js/app.js>\";</script>\r\n"
                                        "<script src=\"HTTPS://cdn.example/x.js\"></script>\r\n"
                                        "<script src=\"fifo.css\"></script>\r\n"
                                        "<script src=\"js/app.js\">");
    // In a script string "\/" is the same as "/", so the text written at run time does not change,
    // but the parser no longer sees an end tag. Letter case is kept.
    const QString block =
        QStringLiteral("<script type=\"text/javascript\">\r\ndocument.write(\"<\\/SCRIPT>\");\r\n</script>");
    // The element is replaced whole, so the quoted, single-quoted and bare forms give one and the
    // same block, and the "old" text between the tags goes. Remote sources stay and are not
    // reported as left.
    EXPECT_EQ(InlineExternalJavaScript(page, files),
              block + "\r\n" + block + "\r\n" + block
                  + "\r\n"
                    "<script>var s = \"<script src=js/app.js>\";</script>\r\n"
                    "<script src=\"HTTPS://cdn.example/x.js\"></script>\r\n"
                    "<script src=\"fifo.css\"></script>\r\n"
                    "<script src=\"js/app.js\">");
    // Sources are read as the browser reads them: quoted or not, with spaces around "=" or not.
    EXPECT_EQ(files.leftExternal(), QStringList{"fifo.css"});
}

TEST_F(ExportFolder, ImagesBecomeDataUrlsOnOneLine)
{
    ResourceReader files(document);
    // The six bytes "GIF89a" in base64: two groups of three give eight characters and no padding.
    const QString gif = QStringLiteral("data:image/gif;base64,R0lGODlh");
    const QString page = QStringLiteral("<img src=\"img/tiny.gif\" alt=\"\" data-src=\"img/tiny.gif\">"
                                        "<IMG SRC='img/tiny.gif'>"
                                        "<img src=\"img/empty.png\">"
                                        "<img src=\"Data:image/png;base64,AAAA\">"
                                        "<img src=\"http://example.com/a.png\">"
                                        "<img src=\"big.png\">"
                                        "<img src=\"img/tiny.gif?v=1\">"
                                        "<img title=\"a>b\" src=\"img/tiny.gif\">"
                                        "<img alt=x SRC = img/tiny.gif width=2><img src = 'img/tiny.gif'>"
                                        "<img src=\"img/tiny.gif\"");
    // A source that is replaced comes out as src="..." whatever its letter case, quotes or spaces
    // were, while the attributes around it keep their places. In the first tag data-src is filled
    // as well. Data and remote URLs are left alone.
    EXPECT_EQ(ConvertImagesToBase64(page, files),
              "<img src=\"" + gif + "\" alt=\"\" data-src=\"" + gif
                  + "\">"
                    "<IMG src=\""
                  + gif
                  + "\">"
                    "<img src=\"img/empty.png\">"
                    "<img src=\"Data:image/png;base64,AAAA\">"
                    "<img src=\"http://example.com/a.png\">"
                    "<img src=\"big.png\">"
                    "<img src=\"img/tiny.gif?v=1\">"
                    "<img title=\"a>b\" src=\"img/tiny.gif\">"
                    "<img alt=x src=\""
                  + gif + "\" width=2><img src=\"" + gif
                  + "\">"
                    "<img src=\"img/tiny.gif\"");
    // Both files exist, but one is empty and the other is over the size limit, so they are left
    // rather than missing.
    EXPECT_EQ(files.leftExternal(), (QStringList{"img/empty.png", "big.png"}));
    // The query is taken as part of the file's name, and no file is called "tiny.gif?v=1".
    EXPECT_EQ(files.missing(), QStringList{"img/tiny.gif?v=1"});

    // Long files stay on one line.
    writeBytes(site + QStringLiteral("/img/long.png"), png + QByteArray(200, 'x'));
    // 216 bytes make 288 base64 characters, well beyond the 76 at which MIME encoders break a
    // line; a break inside the attribute would change the page's line structure.
    EXPECT_FALSE(ConvertImageToBase64(QStringLiteral("img/long.png"), files).contains(QLatin1Char('\n')));

    // The type follows from what stands after the last dot, whatever its letter case, so ".ico"
    // counts as an extension. Without a known one, as in "noext", "dot." and "a.tiff", the answer
    // is image/jpeg.
    const struct {
        const char *name;
        const char *type;
    } types[] = {{"a.PNG", "image/png"},   {"a.jpeg", "image/jpeg"}, {"a.svg", "image/svg+xml"},
                 {"a.webp", "image/webp"}, {"a.bmp", "image/bmp"},   {".ico", "image/x-icon"},
                 {"a.gif", "image/gif"},   {"a.tiff", "image/jpeg"}, {"noext", "image/jpeg"},
                 {"dot.", "image/jpeg"}};
    for (const auto &t : types)
        EXPECT_EQ(GetImageMimeType(QLatin1String(t.name)), QLatin1String(t.type)) << t.name;
}

TEST(SingleFileExport, GeneratorCommentViewportAndUtf8)
{
    const QString comment =
        QStringLiteral("<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\r\n");
    // Begins with a line break and ends without one, so that it fits directly behind "<head>" and
    // whatever followed the head stays as it was.
    const QString viewport =
        QStringLiteral("\r\n    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
    // The comment goes behind the document type, or to the very start when there is none; putting
    // it before a document type would be wrong for browsers that then choose quirks mode. The word
    // "viewport" anywhere in the text, even in a style rule, keeps the meta element from being
    // added. A document type without its ">" leaves the text unchanged.
    const struct {
        QString input, expected;
    } optimize[] = {
        {"<!DOCTYPE html>\r\n<html lang=\"en\">", "<!DOCTYPE html>\r\n" + comment + "\r\n<html lang=\"en\">"},
        {"<p>x</p>", comment + "<p>x</p>"},
        {"<!doctype html><HEAD>\r\n</HEAD>", "<!doctype html>\r\n" + comment + "<HEAD>" + viewport + "\r\n</HEAD>"},
        {"<!DOCTYPE html><head><style>.viewport{}</style>",
         "<!DOCTYPE html>\r\n" + comment + "<head><style>.viewport{}</style>"},
        {"<!DOCTYPE html><head lang=\"en\">", "<!DOCTYPE html>\r\n" + comment + "<head lang=\"en\">"},
        {"<!DOCTYPE html", "<!DOCTYPE html"},
        // Both lines at one place, or the head before the document type.
        {"<!DOCTYPE <head>", "<!DOCTYPE <head>" + viewport + "\r\n" + comment},
        {"<head><!DOCTYPE x>", "<head>" + viewport + "<!DOCTYPE x>\r\n" + comment},
        {"<head>x", comment + "<head>" + viewport + "x"},
    };
    for (const auto &c : optimize)
        EXPECT_EQ(OptimizeSingleFileHTML(c.input), c.expected) << c.input.toStdString();

    // Only declarations change: the XML line's encoding and the charset in a meta tag. The same
    // words in a paragraph stay, and a charset that is UTF-8 already keeps its spelling.
    const struct {
        QString input, expected;
    } utf8[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=ISO-8859-1\" />",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=UTF-8\" />"},
        {"<META CHARSET=windows-1252><meta charset=\"utf-8\">", "<META CHARSET=UTF-8><meta charset=\"utf-8\">"},
        {"<p>charset=latin1</p><pre><meta charset=latin1></pre>",
         "<p>charset=latin1</p><pre><meta charset=UTF-8></pre>"},
    };
    for (const auto &c : utf8)
        EXPECT_EQ(declareUtf8(c.input), c.expected) << c.input.toStdString();
}

TEST_F(ExportFolder, PipelineOverAFolder)
{
    // One reference of each kind, two that can be built in and one that is missing, with an
    // obsolete center element, so that the conversion to HTML5 and the inlining both show in one
    // result.
    const QString page = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"></head>"
        "<body><center><img src=\"img/tiny.gif\"></center><script src=\"js/missing.js\"></script></body></html>");
    QStringList log;
    const SingleFileExport result = ConvertToSingleFileHTML5(page, document, log);
    ASSERT_FALSE(result.error);
    // Compared in full because the steps work on each other's output: the converted head gets the
    // charset and viewport, the style sheet lands before the rules made for the old center
    // element, and the missing script keeps its tag.
    EXPECT_EQ(
        result.text,
        QStringLiteral(
            "<!DOCTYPE html>\r\n<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\r\n"
            "\r\n<html lang=\"en\"><head>\r\n    <meta charset=\"UTF-8\">\r\n    <meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1.0\"><style type=\"text/css\">\r\np {\r\n  color: "
            "red; /* <\\/style> */\r\n}\r\n\r\n</style><style>\r\n@layer legacy {\r\n.legacy-1 { text-align: center; "
            "}\r\n.legacy-image-line, .legacy-image-line :not(img) { font-size: 0 !important; line-height: 0 "
            "!important; }\r\n.legacy-image-line img { font-size: medium; line-height: normal; }\r\n}\r\n"
            "</style>\r\n</head><body><div class=\"legacy-1 legacy-image-line\"><img "
            "src=\"data:image/gif;base64,R0lGODlh\"></div><script src=\"js/missing.js\"></script></body></html>"));
    // A missing file is no failure: the export succeeds and names it.
    EXPECT_EQ(result.missing, QStringList{"js/missing.js"});
    EXPECT_TRUE(result.leftExternal.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("success: Cleaned up HTML structure"));

    // A page with LF line ends gets LF in every line the export adds; a built-in file keeps its own.
    const QString lfPage =
        QStringLiteral("<html>\n<head>\n<link rel=\"stylesheet\" href=\"css/site.css\">\n</head>\n</html>\n");
    // The result mixes line ends on purpose. The lines around the style sheet end in LF like the
    // page, while the lines of the sheet keep the CR LF of their file.
    EXPECT_EQ(
        ConvertToSingleFileHTML5(lfPage, document, log).text,
        QStringLiteral("<!DOCTYPE html>\n<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\n"
                       "\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n    <meta name=\"viewport\" "
                       "content=\"width=device-width, initial-scale=1.0\">\n<style type=\"text/css\">\np {\r\n  color: "
                       "red; /* <\\/style> */\r\n}\r\n\n</style>\n</head>\n</html>\n"));

    // Any failing step: nothing to write.
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("ConvertImagesToBase64"))
            throw AppError(QStringLiteral("no memory"));
    });
    const SingleFileExport failed = ConvertToSingleFileHTML5(page, document, log);
    // The probe outlives the call, so it must be taken out again; otherwise later exports in this
    // run would fail at the same step.
    setConversionStepProbe({});
    EXPECT_EQ(failed.error, QStringLiteral("no memory"));
    // A failed export hands back the page as it came, not the half-converted text of the steps
    // before.
    EXPECT_EQ(failed.text, page);
}

// Which files are built in: those of the document's folder tree (links followed), files outside it only
// when allowed, never a hidden one, never bytes that do not fit their element.
TEST_F(ExportFolder, OnlyFilesThatBelongAndFitAreRead)
{
    const QString outsideCss = resolved(QStringLiteral("outside.css"));
    const QString sharedPng = resolved(QStringLiteral("shared/logo.png"));
    // The order of the rows matters: one reader goes through them all, and the lists checked below
    // are in the order in which it met each value. Where a path ends up decides, not how it is
    // spelled, so "../site/css/site.css" counts as the folder's own and "linked.css" as outside.
    const struct {
        const char *value;
        ResourceKind kind;
        bool read;        // read by an export that may read only its own folder
        bool readAllowed; // read once the outside files are allowed
    } cases[] = {
        {"css/site.css", ResourceKind::StyleSheet, true, true},
        {"link.css", ResourceKind::StyleSheet, true, true}, // a link to a file in the folder
        {"./css/../css/site.css", ResourceKind::StyleSheet, true, true},
        {"../outside.css", ResourceKind::StyleSheet, false, true},
        {"linked.css", ResourceKind::StyleSheet, false, true}, // a link to the same file outside
        {"css/../../outside.css", ResourceKind::StyleSheet, false, true},
        {"../shared/logo.png", ResourceKind::Image, false, true},
        {"../site/css/site.css", ResourceKind::StyleSheet, true, true}, // outside only as written
        {".hidden.css", ResourceKind::StyleSheet, false, false},
        {".private/secret.css", ResourceKind::StyleSheet, false, false},
        {"plain.css", ResourceKind::StyleSheet, false, false}, // a plain name leading into a hidden folder
        {"../.config/secret.css", ResourceKind::StyleSheet, false, false},
        {"css/nul.css", ResourceKind::StyleSheet, false, false},
        {"js/nul.js", ResourceKind::Script, false, false},
        {"js/app.js", ResourceKind::Script, true, true},
        {"img/tiny.gif", ResourceKind::Image, true, true},
        {"img/pic.svg", ResourceKind::Image, true, true},
        {"img/fake.png", ResourceKind::Image, false, false},
        {"img/fake.svg", ResourceKind::Image, false, false},
        {"css/site.css", ResourceKind::Image, false, false}, // a style sheet named as an image
        {"../missing.css", ResourceKind::StyleSheet, false, false},
    };
    ResourceReader own(document);
    for (const auto &c : cases)
        EXPECT_EQ(own.readBytes(QLatin1String(c.value), c.kind).has_value(), c.read) << c.value;
    // The outside files are noted once each, in order, never read; hidden and missing ones are not asked for.
    EXPECT_EQ(own.outsideFound(), (QStringList{outsideCss, sharedPng}));
    // Four references lead to two files: three spellings of outside.css and one of the logo. Each
    // spelling is kept, while outsideFound names each file once.
    EXPECT_EQ(own.outsideKept(),
              (QStringList{"../outside.css", "linked.css", "css/../../outside.css", "../shared/logo.png"}));
    EXPECT_TRUE(own.builtInFromOutside().isEmpty());
    // The last entry comes from the row that asks for the style sheet as an image. The same value
    // was read without complaint as a style sheet, so the kind asked for decides.
    EXPECT_EQ(own.leftExternal(),
              (QStringList{".hidden.css", ".private/secret.css", "plain.css", "../.config/secret.css", "css/nul.css",
                           "js/nul.js", "img/fake.png", "img/fake.svg", "css/site.css"}));
    EXPECT_EQ(own.missing(), QStringList{"../missing.css"});

    // Feeding the first reader's finds to a second one is the two-pass pattern of the export:
    // look, ask, then read. Leave covers just these files, so hidden ones, which were never
    // offered, stay unread.
    ResourceReader allowed(document, own.outsideFound());
    for (const auto &c : cases)
        EXPECT_EQ(allowed.readBytes(QLatin1String(c.value), c.kind).has_value(), c.readAllowed) << c.value;
    EXPECT_TRUE(allowed.outsideFound().isEmpty());
    // Named once each, although outside.css was read through three spellings.
    EXPECT_EQ(allowed.builtInFromOutside(), (QStringList{outsideCss, sharedPng}));
    EXPECT_EQ(*allowed.readBytes(QStringLiteral("linked.css"), ResourceKind::StyleSheet), QByteArray("b{}"));
}

TEST(SingleFileExport, ImageSignatures)
{
    // The refused rows sit close to accepted ones: "BMW drives well" shares its first letters with
    // a bitmap, the WAVE data its RIFF start with WebP, and the last row differs from the accepted
    // icon in one byte. An SVG may have a byte order mark, an XML declaration, a document type and
    // comments ahead of its root, but no NUL. The "ftypavif" literal is split because "\x1C" would
    // otherwise swallow the "f" as a hexadecimal digit.
    const struct {
        QByteArray bytes;
        bool image;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), true},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), true},
        {"GIF87a", true},
        {"GIF89a", true},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
        {QByteArray("BM6\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), true},
        {"BMW drives well", false},
        {QByteArray("\0\0\1\0\1\0", 6), true},
        {QByteArray("\0\0\0\x1C"
                    "ftypavif",
                    12),
         true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE svg>\n<!-- a -->\n<svg viewBox=\"0 0 1 1\"/>", true},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", true},
        {"", false},
        {"GIF", false},
        {"<html><svg/></html>", false},
        {"hello", false},
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), false},
        {QByteArray("<svg>\0", 6), false},
        {QByteArray("\0\0\1\0\0\0", 6), false},
    };
    // Printed as hexadecimal, since several of the samples hold NULs or bytes that are not text.
    for (const auto &c : cases)
        EXPECT_EQ(isImageData(c.bytes), c.image) << c.bytes.toHex().toStdString();
}

// The question comes once, before any file outside the folder is read; No keeps them references, Yes builds
// them in and names them; a file outside that only a built-in file names is never read.
TEST_F(ExportFolder, OutsideFilesAreAskedForOnceBeforeAnyIsRead)
{
    // Replaces the fixture's script by one that names an image outside the folder. The page itself
    // never mentions secret.png, so being built in is the sole way this reference gets into the
    // text.
    writeBytes(root.filePath(QStringLiteral("shared/app.js")), "document.write('<img src=\"../secret.png\">');");
    writeBytes(root.filePath(QStringLiteral("secret.png")), png);
    // The page already has a document type, language, charset and viewport, so the generator
    // comment is the one thing the export adds to its head. That keeps the expected texts below
    // short.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\r\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=1\">\r\n"
        "<link rel=\"stylesheet\" href=\"../outside.css\">\r\n<link rel=\"stylesheet\" href=\"linked.css\">\r\n"
        "<link rel=\"stylesheet\" href=\".private/secret.css\">\r\n<script src=\"../shared/app.js\"></script>\r\n"
        "</head><body><img src=\"../shared/logo.png\" alt=\"logo\"></body></html>");
    const QString head = QStringLiteral(
        "<!DOCTYPE html>\r\n<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\r\n\r\n"
        "<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=1\">\r\n");
    // "../outside.css" and "linked.css" are the same file, so the question lists three paths for
    // four references.
    const QStringList outside = {resolved(QStringLiteral("outside.css")), resolved(QStringLiteral("shared/app.js")),
                                 resolved(QStringLiteral("shared/logo.png"))};
    QStringList log;

    // Each call of the question adds one list, so comparing with a single list checks both the
    // paths and that it was asked once.
    QList<QStringList> asked;
    const SingleFileExport no = ConvertToSingleFileHTML5(page, document, log, [&](const QStringList &paths) {
        asked << paths;
        return false;
    });
    ASSERT_FALSE(no.error);
    EXPECT_EQ(asked, QList<QStringList>{outside});
    // From the first link on the page is untouched, which shows that a refusal leaves each
    // reference exactly as written.
    EXPECT_EQ(no.text, head + page.mid(page.indexOf(QLatin1String("<link"))));
    EXPECT_EQ(no.outsideKept, (QStringList{"../outside.css", "linked.css", "../shared/app.js", "../shared/logo.png"}));
    EXPECT_EQ(no.leftExternal, QStringList{".private/secret.css"});
    EXPECT_TRUE(no.builtInFromOutside.isEmpty());

    // Yes, given after the files changed: what is built in is what they hold after the question.
    asked.clear();
    const SingleFileExport yes = ConvertToSingleFileHTML5(page, document, log, [&](const QStringList &paths) {
        asked << paths;
        // Changes the file while the question is open. If the export had read it earlier, the old
        // "b{}" would turn up in the result.
        writeBytes(root.filePath(QStringLiteral("outside.css")), "b{color:blue}");
        return true;
    });
    ASSERT_FALSE(yes.error);
    EXPECT_EQ(asked, QList<QStringList>{outside});
    const QString style = QStringLiteral("<style type=\"text/css\">\r\nb{color:blue}\r\n</style>");
    // Both links to outside.css become a style element, each with the new content. The hidden
    // sheet stays a link even after a yes, because leave for outside files does not extend to
    // hidden ones.
    EXPECT_EQ(
        yes.text,
        head + style + "\r\n" + style
            + "\r\n<link rel=\"stylesheet\" href=\".private/secret.css\">\r\n"
              "<script type=\"text/javascript\">\r\ndocument.write('<img src=\"../secret.png\">');\r\n</script>\r\n"
              "</head><body><img src=\"data:image/png;base64,"
            + QString::fromLatin1(png.toBase64()) + "\" alt=\"logo\"></body></html>");
    EXPECT_EQ(yes.builtInFromOutside, outside);
    // The image step comes across this reference in the text of the built-in script. It was not
    // among the files asked about, so it is kept and named, and the question is not put a second
    // time.
    EXPECT_EQ(yes.outsideKept, QStringList{"../secret.png"});
    EXPECT_EQ(yes.leftExternal, QStringList{".private/secret.css"});

    // Without anyone to ask, nothing outside is read; a page naming nothing outside asks nothing.
    EXPECT_EQ(ConvertToSingleFileHTML5(page, document, log).text, no.text);
    // link.css is a symbolic link to a file inside the folder, so there is nothing to ask about
    // although a link is followed.
    const SingleFileExport own = ConvertToSingleFileHTML5(QStringLiteral("<link rel=\"stylesheet\" href=\"link.css\">"),
                                                          document, log, [&](const QStringList &) {
                                                              ADD_FAILURE() << "asked";
                                                              return true;
                                                          });
    EXPECT_TRUE(own.text.contains(QLatin1String("color: red")));
}

// The files a page shows, as a browser resolves its references: from its markup and, recursively, from
// the style sheets it links; relative references only, each file once, only files that exist.
TEST_F(ExportFolder, PageOwnFilesAreWhatTheBrowserWouldLoad)
{
    QDir().mkpath(root.filePath(QStringLiteral("shared/fonts")));
    QDir().mkpath(site + QStringLiteral("/sub"));
    // Holds an import, a quoted url() with spaces, a font and a commented url(). Its references
    // start from the shared folder, not from the page's.
    writeBytes(root.filePath(QStringLiteral("shared/theme.css")),
               "@import 'parts.css';\n/* url(commented.png) */ body { background: url( \"logo.png\" ) }\n"
               "@font-face { src: url(fonts/f.woff2) }");
    // Names theme.css, which imports this file: the walk has to notice files it has already taken,
    // or it would go round for ever. "a%20b.png" stands for the file "a b.png".
    writeBytes(root.filePath(QStringLiteral("shared/parts.css")),
               "p { background: url(../shared/a%20b.png) }"
               " q { background: url(theme.css) }");
    // Files that should not be listed, such as commented.png, exist too. Otherwise their absence
    // from the result would prove nothing, as files that do not exist are left out anyway.
    for (const char *file : {"shared/fonts/f.woff2", "shared/a b.png", "shared/commented.png", "site/sub/one.png",
                             "site/sub/two.png", "site/poster.png", "site/bg.gif", "site/inline.png", "site/attr.png",
                             "site/icon.ico", "site/query.png", "site/sub/based.png"})
        writeBytes(root.filePath(QLatin1String(file)), png);
    // Mixes what a browser does to a value before loading it: spaces trimmed, a backslash read as
    // a slash, &quot; decoded, query and fragment cut off. Against these stand references that
    // load nothing for the page here: rel="next", the iframe, a fragment alone and an image in a
    // comment.
    const QString page = QStringLiteral(
        "<html><head><LINK REL = stylesheet HREF='../shared/theme.css'>"
        "<link rel=\"shortcut icon\" href=\"icon.ico\"><link rel=\"next\" href=\"img/tiny.gif\">"
        "<style>div { background: url('inline.png') } @import url(css/site.css);</style></head>"
        "<body background=\"bg.gif\"><IMG SRC=\" img\\tiny.gif \" srcset=\"sub/one.png 1x, sub/two.png 2x\">"
        "<video poster=poster.png><source src=\"img/pic.svg\"></video>"
        "<p style=\"background: url(&quot;attr.png&quot;)\"></p><img src=\"query.png?v=2#top\">"
        "<img src=\"missing.png\"><img src=\"/etc/hostname\"><img src=\"file:///etc/hostname\">"
        "<img src=\"http://example.com/x.png\"><img src=\"data:image/png;base64,AA==\"><img src=\"#frag\">"
        "<script src=\"js/app.js\"></script><iframe src=\"img/fake.png\"></iframe>"
        "<!-- <img src=\"img/empty.png\"> --></body></html>");
    // Listed in the order of discovery, where a style sheet's files follow it at once: theme.css,
    // its import parts.css with that sheet's image, then the rest of theme.css. The second
    // theme.css marks where the circle closes, and the contains() test drops it. tiny.gif stands
    // at its img element; had rel="next" counted, it would come right after the icon.
    QStringList expected;
    for (const char *file :
         {"shared/theme.css", "shared/parts.css", "shared/a b.png", "shared/theme.css", "shared/logo.png",
          "shared/fonts/f.woff2", "site/icon.ico", "site/inline.png", "site/css/site.css", "site/bg.gif",
          "site/img/tiny.gif", "site/sub/one.png", "site/sub/two.png", "site/poster.png", "site/img/pic.svg",
          "site/attr.png", "site/query.png", "site/js/app.js"})
        if (!expected.contains(resolved(QLatin1String(file))))
            expected << resolved(QLatin1String(file));
    EXPECT_EQ(pageOwnFiles(page, document), expected);

    // A relative base element moves every reference; one that leaves the folders leaves no file.
    EXPECT_EQ(
        pageOwnFiles(QStringLiteral("<base href=\"sub/\"><img src=\"based.png\"><img src=\"../bg.gif\">"), document),
        (QStringList{resolved(QStringLiteral("site/sub/based.png")), resolved(QStringLiteral("site/bg.gif"))}));
    // With the base "/" the image becomes a rooted path, which is not looked up although bg.gif
    // lies beside the page.
    EXPECT_TRUE(pageOwnFiles(QStringLiteral("<base href=\"/\"><img src=\"bg.gif\">"), document).isEmpty());
    EXPECT_TRUE(
        pageOwnFiles(QStringLiteral("<base href=\"http://a.example/\"><img src=\"bg.gif\">"), document).isEmpty());
    // A never-saved document has none.
    EXPECT_TRUE(pageOwnFiles(page, QString()).isEmpty());
}

// The tokens a browser's tokenizer reads, for whether an element ends where it should.
QStringList startTagNames(const QString &html)
{
    // Text inside scripts and styles gives no start tags, so a name missing from the list shows
    // that an element was swallowed, and an extra one that an element ended too early.
    QStringList names;
    HtmlScanner scanner(html);
    HtmlScanToken token;
    while (scanner.next(token))
        if (token.type == HtmlScanTokenType::StartTag)
            names << scanner.name(token).toString();
    return names;
}

TEST_F(ExportFolder, InlinedScriptsAndStylesNeitherEndNorSwallowTheirElement)
{
    // After "<!--<script>" a browser's tokenizer takes the next "</script>" as closing that inner
    // script and not the element. With the one in the string escaped, the real end tag would be
    // used up this way and the paragraph behind it swallowed.
    writeBytes(site + QStringLiteral("/js/swallow.js"), "var a = \"<!--<script>\";\r\nvar b = \"</script>\";");
    // The old way of hiding a script from browsers that did not know the element. It closes its
    // comment itself.
    writeBytes(site + QStringLiteral("/js/comment.js"), "<!-- old browsers\r\nrun();\r\n// -->");
    writeBytes(site + QStringLiteral("/css/end.css"), "p::after { content: \"</STYLE><script>alert(1)</script>\"; }");
    ResourceReader files(document);
    const QString page = QStringLiteral(
        "<link rel=\"stylesheet\" href=\"css/end.css\"><script src=\"js/swallow.js\"></script><p id=\"after\">after</p>"
        "<script src=\"js/comment.js\"></script><p>end</p>");
    // Styles first, then scripts, with one reader for both, as its lists are meant to cover the
    // whole page.
    const QString result = InlineExternalJavaScript(InlineExternalCSS(page, files), files);
    // The added "//-->" line closes the comment state before the end tag, and to the script it is
    // a mere comment. It is added to comment.js as well, which did not need it. In the style sheet
    // "</STYLE>" is escaped, while "</script>" stays, since it cannot end a style element.
    EXPECT_EQ(
        result,
        QStringLiteral(
            "<style type=\"text/css\">\r\np::after { content: \"<\\/STYLE><script>alert(1)</script>\"; }\r\n"
            "</style><script type=\"text/javascript\">\r\nvar a = \"<!--<script>\";\r\nvar b = \"<\\/script>\";\r\n"
            "//-->\r\n</script><p id=\"after\">after</p><script type=\"text/javascript\">\r\n<!-- old browsers\r\n"
            "run();\r\n// -->\r\n//-->\r\n</script><p>end</p>"));
    // Read as a browser reads it, every element ends where it should: both paragraphs are elements.
    EXPECT_EQ(startTagNames(result), (QStringList{"style", "script", "p", "script", "p"}));
    // Without "<!--" there is no comment state to close, so the text gets no extra line.
    EXPECT_EQ(inlineScriptText(QStringLiteral("run();")), QStringLiteral("run();"));
}

TEST(SingleFileExport, CorpusLatin1PageDeclaresUtf8)
{
    const QString path = corpusPath(QStringLiteral("legacy-xhtml-latin1.html"));
    const QString page = DocumentFile::read(path).text;
    QStringList log;
    // The path goes along with the text because the page's relative images are looked up from the
    // corpus folder.
    const SingleFileExport result = ConvertToSingleFileHTML5(page, path, log);
    ASSERT_FALSE(result.error);
    // The conversion drops the XML declaration: the doctype stands first.
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_FALSE(result.text.contains(QStringLiteral("<?xml")));
    EXPECT_TRUE(result.text.contains(QStringLiteral("content=\"text/html; charset=UTF-8\"")));
    // Checked over the whole text, so an old declaration left anywhere, be it in the XML line or a
    // meta element, fails the test.
    EXPECT_FALSE(result.text.contains(QStringLiteral("ISO-8859-1")));
    // The page's line ends are LF, and so are the lines the export adds.
    EXPECT_FALSE(result.text.contains(QLatin1Char('\r')));
    // Its images are not beside the corpus page: they stay references and are named as missing.
    EXPECT_TRUE(result.missing.contains(QStringLiteral("../epatents.png")));
}

} // namespace
