// Tidy HTML and Tidy All as a reader sees them: pages are drawn before and after each command, formatted as
// the window formats them (with the sheets the page links to), and the pictures must be the same to the
// pixel. The shapes of page where a line break between tags could show (a pre-wrap listing, empty icon and
// counter elements, links and code that end in another element's end tag, mis-nested markup) are printed by
// the program's engine. Real pages of Debian's documentation packages (a Doxygen source listing, a Sphinx
// page, the conversion's legacy pages) are drawn by headless Chromium on the screen, when it is installed:
// the engine's printed pages move glyphs by a fraction of a pixel, and at times a word to the next line,
// where only the indentation of the source's lines changed.
#include "document/document_file.h"
#include "source/format/format_commands.h"
#include "support/legacy_pages.h"
#include "support/page_folders.h"
#include "support/page_pictures.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <vector>

namespace {

using testsupport::comparePictures;
using testsupport::copyFolder;
using testsupport::corpusPath;
using testsupport::drawPageFile;
using testsupport::fixturePath;
using testsupport::keepPictures;
using testsupport::PictureDifference;
using testsupport::ScopedPrompts;

constexpr int kSlowBound = 120000; // bounds a stalled engine only; a busy machine is slow, not failing

struct Command {
    const char *name;
    QString (*format)(const QString &text, const QString &documentFile);
};
const Command commands[] = {{"Tidy HTML", &tidyPage}, {"Tidy All", &formatPage}};

class FormatRender : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QList<QImage> drawText(const QString &text, const QString &path, DocumentFile::Encoding encoding)
    {
        DocumentFile::write(path, text, encoding);
        return drawPageFile(path, kSlowBound);
    }

    // Formats the page at path with each command, draws it beside the page before and after, and expects
    // the same pictures; answers how many commands changed the text.
    int expectSameLook(const QString &path, const QString &text, DocumentFile::Encoding encoding)
    {
        const QFileInfo at(path);
        const QList<QImage> before =
            drawText(text, at.dir().filePath(QStringLiteral("before-") + at.fileName()), encoding);
        if (before.isEmpty()) {
            ADD_FAILURE() << "nothing was drawn of " << at.fileName().toStdString();
            return 0;
        }
        int changed = 0;
        for (const Command &c : commands) {
            const QString formatted = c.format(text, path);
            if (formatted != text)
                ++changed;
            const QList<QImage> after =
                drawText(formatted, at.dir().filePath(QStringLiteral("after-") + at.fileName()), encoding);
            const PictureDifference d = comparePictures(before, after);
            std::cout << "[ figure   ] " << c.name << ", " << at.fileName().toStdString() << ": " << before.size()
                      << " pages, " << d.differing << " pixels differ\n";
            if (!d.samePageCount || d.differing > 0) {
                const QString kept =
                    keepPictures(QStringLiteral("zovezur-format-pictures"),
                                 at.completeBaseName() + u'-' + QLatin1String(c.name).left(8).trimmed(), before, after);
                ADD_FAILURE() << at.fileName().toStdString() << " looks different after " << c.name << ": "
                              << before.size() << " and " << after.size() << " pages, " << d.differing
                              << " pixels differ, on page " << d.page << " within (" << d.where.x() << ", "
                              << d.where.y() << ", " << d.where.width() << " x " << d.where.height()
                              << "); pictures in " << kept.toStdString();
            }
        }
        return changed;
    }

    ScopedPrompts prompts;
    QTemporaryDir dir;
};

// Each shape of page where a line break between tags could show, with the sheet a listing links to.
TEST_F(FormatRender, FixturePagesLookTheSame)
{
    ASSERT_TRUE(copyFolder(fixturePath(QStringLiteral("format")), dir.path()));
    for (const char *name :
         {"pre-wrap-listing.html", "icons.html", "inline-ends.html", "misnested.html", "generated-content.html"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        const DocumentFile::Content page = DocumentFile::read(path);
        ASSERT_FALSE(page.text.isEmpty());
        EXPECT_EQ(expectSameLook(path, page.text, page.encoding), 2) << "the commands left the page as it was";
    }
}

// The comparison is not blind: the white space the formatter once wrote inside a pre-wrap line and at the
// end of a link inside code is seen.
TEST_F(FormatRender, WhiteSpaceInsideInlineContentIsSeen)
{
    ASSERT_TRUE(copyFolder(fixturePath(QStringLiteral("format")), dir.path()));
    const QString path = dir.filePath(QStringLiteral("inline-ends.html"));
    const DocumentFile::Content page = DocumentFile::read(path);
    const auto draw = [&](const QString &text, const char *name) {
        return drawText(text, dir.filePath(QLatin1String(name)), page.encoding);
    };
    const QList<QImage> before = draw(page.text, "plain.html");
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(comparePictures(before, draw(page.text, "again.html")).differing, 0) << "the same page drawn twice";
    QString spaced = page.text;
    spaced.replace(QStringLiteral("f()</a></code>"), QStringLiteral("f()</a>\n    </code>"));
    EXPECT_GT(comparePictures(before, draw(spaced, "spaced.html")).differing, 0);

    const QString listingPath = dir.filePath(QStringLiteral("pre-wrap-listing.html"));
    const QString listing = DocumentFile::read(listingPath).text;
    const QList<QImage> listed = drawText(listing, dir.filePath(QStringLiteral("listed.html")), page.encoding);
    QString broken = listing;
    broken.replace(QStringLiteral("<a name=\"l00002\"></a>"), QStringLiteral("<a name=\"l00002\">\n    </a>"));
    EXPECT_GT(
        comparePictures(listed, drawText(broken, dir.filePath(QStringLiteral("broken.html")), page.encoding)).differing,
        0);

    // A line break before the end of a block with an ::after box shows as a space ("Note :"), and a
    // template re-indented changes what a script reads of it.
    const QString generated = DocumentFile::read(dir.filePath(QStringLiteral("generated-content.html"))).text;
    const QList<QImage> drawn = drawText(generated, dir.filePath(QStringLiteral("drawn.html")), page.encoding);
    for (const auto &[from, to] :
         {std::pair{"<span>Note</span></p>", "<span>Note</span>\n</p>"},
          std::pair{"<tr><td><b>cell</b></td></tr>", "<tr>\n    <td><b>cell</b></td>\n</tr>"}}) {
        QString changed = generated;
        changed.replace(QLatin1String(from), QLatin1String(to));
        EXPECT_GT(comparePictures(drawn, drawText(changed, dir.filePath(QStringLiteral("changed.html")), page.encoding))
                      .differing,
                  0)
            << to;
    }
}

// A page file drawn by headless Chromium in a window 800 pixels wide and 16 000 high (the top of a longer
// page), after its scripts have run; a null image when Chromium drew nothing.
QImage chromiumPicture(const QString &chromium, const QString &path)
{
    const QString shot = path + QStringLiteral(".png");
    QFile::remove(shot);
    QProcess p;
    p.start(chromium,
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--hide-scrollbars"), QStringLiteral("--virtual-time-budget=3000"),
             QStringLiteral("--window-size=800,16000"), QStringLiteral("--screenshot=") + shot,
             QUrl::fromLocalFile(path).toString()});
    // A picture of 16 000 pixels takes Chromium a minute and more on a small busy machine; the bound is for
    // one that hangs.
    if (!p.waitForFinished(5 * kSlowBound))
        p.kill();
    return QImage(shot).convertToFormat(QImage::Format_RGB32);
}

// Real pages nobody here wrote, each drawn where its package has it so that its images, style sheets and
// scripts load: a Doxygen 1.9 source listing whose lines its sheet makes pre-wrap, a Sphinx page whose
// sheets import one another, and the legacy pages of the conversion's render test.
TEST_F(FormatRender, RealPagesLookTheSameInChromium)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "headless Chromium (Debian's chromium package) is not installed";
    std::vector<testsupport::CorpusPage> pages = {
        {"libjsoncpp-doc", "writer_8h_source.html", nullptr},
        {"python-jinja2-doc", "html/templates.html", nullptr},
    };
    pages.insert(pages.end(), std::begin(testsupport::kLegacyPages), std::end(testsupport::kLegacyPages));
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        const QString folder = dir.filePath(QLatin1String(p.package));
        if (!QDir(folder).exists()) {
            ASSERT_TRUE(copyFolder(corpusPath(QStringLiteral("pages/") + QLatin1String(p.package)), folder));
        }
        const QString path = QDir(folder).filePath(QLatin1String(p.page));
        const DocumentFile::Content page = DocumentFile::read(p.text ? corpusPath(QLatin1String(p.text)) : path);
        ASSERT_FALSE(page.text.isEmpty());
        const QFileInfo at(path);
        const QString beforePath = at.dir().filePath(QStringLiteral("before-") + at.fileName());
        DocumentFile::write(beforePath, page.text, page.encoding);
        const QImage before = chromiumPicture(chromium, beforePath);
        ASSERT_FALSE(before.isNull()) << "Chromium drew nothing of " << p.page;
        // A text both commands wrote alike is drawn once: each picture is a Chromium of its own.
        QHash<QString, QImage> drawn;
        for (const Command &c : commands) {
            const QString formatted = c.format(page.text, path);
            EXPECT_NE(formatted, page.text) << c.name << " left the page as it was";
            if (!drawn.contains(formatted)) {
                const QString afterPath = at.dir().filePath(QStringLiteral("after-") + at.fileName());
                DocumentFile::write(afterPath, formatted, page.encoding);
                drawn.insert(formatted, chromiumPicture(chromium, afterPath));
            }
            const QImage after = drawn.value(formatted);
            const PictureDifference d = comparePictures({before}, {after});
            std::cout << "[ figure   ] " << c.name << ", " << p.page << ": " << d.differing << " pixels differ\n";
            if (d.differing > 0) {
                const QString kept = keepPictures(
                    QStringLiteral("zovezur-format-pictures"),
                    at.completeBaseName() + u'-' + QLatin1String(c.name).left(8).trimmed(), {before}, {after});
                ADD_FAILURE() << p.page << " looks different after " << c.name << ": " << d.differing
                              << " pixels differ within (" << d.where.x() << ", " << d.where.y() << ", "
                              << d.where.width() << " x " << d.where.height() << "); pictures in "
                              << kept.toStdString();
            }
        }
    }
}

} // namespace
