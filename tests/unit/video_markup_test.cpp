// The video dialog's text: the element's markup and source type, the paths written for files, OK's checks,
// and finding and reading an element already in the source.

#include "dialogs/video/video_markup.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the string functions behind the video dialog in both directions. Going out,
// checkVideoFields judges a VideoFields and videoMarkup turns one into an element, taking its
// source from the address or the file as urlMode says. Coming back, findVideoElementAt gives the
// start and end offsets of an element near the caret, and that slice of the text goes to
// ExtractVideoAttributes. The helper here turns a QString into a std::string, so that results
// compare with plain literals and print readably when a test fails.
std::string s(const QString &text)
{
    return text.toStdString();
}

// The type comes from what follows the last dot once a query or fragment is cut off, with letter
// case ignored. Anything unknown or missing gives video/mp4, so the function has an answer even
// for an empty address.
TEST(VideoMimeType, ByTheExtensionBeforeAQueryOrFragment)
{
    const struct {
        const char16_t *address;
        const char *type;
    } cases[] = {
        {u"clip.mp4", "video/mp4"},
        {u"clip.WEBM", "video/webm"},
        {u"movie.ogv", "video/ogg"},
        {u"movie.ogg", "video/ogg"},
        {u"a.avi", "video/avi"},
        {u"clip.MOV", "video/quicktime"},
        {u"a.wmv", "video/x-ms-wmv"},
        {u"a.flv", "video/x-flv"},
        {u"holiday.final.mkv", "video/x-matroska"},
        {u"clip.webm?start=5", "video/webm"},
        {u"https://example.com/v.webm#t=10,20", "video/webm"},
        {u"https://example.com/stream?format=a.mov", "video/mp4"},
        {u"https://example.com/watch", "video/mp4"},
        {u"noextension", "video/mp4"},
        {u"clip.", "video/mp4"},
        {u"clip.txt", "video/mp4"},
        {u"", "video/mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(GetVideoMimeType(QStringView(c.address))), c.type) << s(QString::fromUtf16(c.address));
}

// An absolute path inside the document's folder loses that folder's part; other values keep their
// place. Quotes and "#" in a file path become %22 and %23, while spaces stay.
TEST(VideoPath, WebAddressesAndRelativeValuesStayAbsolutePathsFollowTheDocument)
{
    const QString doc = QStringLiteral("/home/ann/site/page.html");
    // The site2 row guards the folder comparison: "/home/ann/site" is a textual prefix of
    // "/home/ann/site2/clip.webm", yet the file lies outside the folder. "httpdocs/a.mp4" likewise
    // begins with "http" without being a web address.
    const struct {
        const char16_t *document;
        const char16_t *value;
        const char16_t *written;
    } cases[] = {
        {u"/home/ann/site/page.html", u"HTTPS://Example.com/v.mp4", u"HTTPS://Example.com/v.mp4"},
        {u"/home/ann/site/page.html", u"//cdn.example.com/v.mp4", u"//cdn.example.com/v.mp4"},
        {u"/home/ann/site/page.html", u"/home/ann/site/clip.webm", u"clip.webm"},
        {u"/home/ann/site/page.html", u"/home/ann/site/media/clip.webm", u"media/clip.webm"},
        {u"/home/ann/site/page.html", u"/home/ann/site/my \"cut\" #1.mp4", u"my %22cut%22 %231.mp4"},
        // Outside the document's folder, or no document yet: the full path, which still finds the file.
        {u"/home/ann/site/page.html", u"/home/ann/clip.webm", u"/home/ann/clip.webm"},
        {u"/home/ann/site/page.html", u"/home/ann/site2/clip.webm", u"/home/ann/site2/clip.webm"},
        {u"", u"/home/ann/site/clip.webm", u"/home/ann/site/clip.webm"},
        // Typed values that are no absolute path are the user's own: never looked up in the working folder.
        {u"/home/ann/site/page.html", u"poster.jpg", u"poster.jpg"},
        {u"/home/ann/site/page.html", u"httpdocs/a.mp4", u"httpdocs/a.mp4"},
        {u"/home/ann/site/page.html", u"C:\\videos\\a.mp4", u"C:\\videos\\a.mp4"},
        {u"/home/ann/site/page.html", u"ftp://host/a.mp4", u"ftp://host/a.mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(MakeRelativePath(QString::fromUtf16(c.document), QString::fromUtf16(c.value))),
                  s(QString::fromUtf16(c.written)))
            << s(QString::fromUtf16(c.value));

    // A file the user picked that exists changes nothing: only where it lies counts.
    QTemporaryDir dir;
    // Neither the page nor gone.mp4 is created, so the relative path has to come from the two
    // names alone.
    const QString page = dir.filePath(QStringLiteral("page.html"));
    EXPECT_EQ(MakeRelativePath(page, dir.filePath(QStringLiteral("gone.mp4"))), QStringLiteral("gone.mp4"));
    // An empty value stays empty and does not turn into the document's folder.
    EXPECT_EQ(MakeRelativePath(doc, QString()), QString());
}

// The attributes have a fixed order: width, height, controls, autoplay, loop, muted, poster. Lines
// are joined by CR LF, and none follows the closing tag, so a caller that wants one must add it.
TEST(VideoMarkup, FullCaseInFileMode)
{
    QTemporaryDir dir;
    VideoFields f;
    f.urlMode = false;
    f.file = dir.filePath(QStringLiteral("clip.webm"));
    // The spaces around the number must be gone from the written attribute.
    f.width = QStringLiteral(" 640 ");
    f.controls = true;
    f.muted = true;
    f.poster = QStringLiteral("poster.jpg");
    const QString page = dir.filePath(QStringLiteral("page.html"));
    EXPECT_EQ(s(videoMarkup(f, page)),
              "<video width=\"640\" controls muted poster=\"poster.jpg\">\r\n"
              "  <source src=\"clip.webm\" type=\"video/webm\">\r\n"
              "  Your browser does not support the video tag.\r\n"
              "</video>");

    // A sub-folder of the document's folder, and a document never saved.
    f.file = dir.filePath(QStringLiteral("media/clip.webm"));
    EXPECT_TRUE(videoMarkup(f, page).contains(QStringLiteral("<source src=\"media/clip.webm\" type=\"video/webm\">")));
    // Without a document there is no folder to be relative to, so the full path is written.
    EXPECT_TRUE(videoMarkup(f, QString()).contains(QStringLiteral("<source src=\"") + f.file + QStringLiteral("\" ")));
}

TEST(VideoMarkup, AttributesOnlyWhenGivenAndEscaped)
{
    // urlMode is left at its default, which is true: the address set further down is used without
    // switching the mode.
    VideoFields f;
    // With no address there is no source line at all, rather than one with an empty src.
    EXPECT_EQ(s(videoMarkup(f, QString())), "<video>\r\n  Your browser does not support the video tag.\r\n</video>");

    // White space around the address, the tab included, is trimmed before it is written.
    f.url = QStringLiteral("  https://example.com/v.mp4\t");
    f.controls = true;
    // Blank counts as not given: three spaces, an empty string and a single space each leave their
    // attribute out.
    f.width = QStringLiteral("   ");
    f.height = QStringLiteral("");
    f.poster = QStringLiteral(" ");
    EXPECT_EQ(s(videoMarkup(f, QString())),
              "<video controls>\r\n"
              "  <source src=\"https://example.com/v.mp4\" type=\"video/mp4\">\r\n"
              "  Your browser does not support the video tag.\r\n"
              "</video>");

    // Every box, and values that would break out of their quotes.
    f.autoplay = f.loop = f.muted = true;
    // videoMarkup does not judge the width. The checks accept a value by its leading number, as
    // with "640px", so the rest of the text can reach the markup and has to be escaped here to
    // stay inside its quotes.
    f.width = QStringLiteral("640px\"><script>");
    f.height = QStringLiteral("480");
    f.url = QStringLiteral("https://example.com/v.mp4?a=1&b=\"2\"");
    f.poster = QStringLiteral("https://example.com/p.jpg?x=<y>");
    // Sections 0 to 1 are the first two lines, the video tag and the source, which hold all the
    // values given. An "&" in the address becomes "&amp;" once, and quotes and angle brackets
    // become entities.
    EXPECT_EQ(s(videoMarkup(f, QString()).section(QStringLiteral("\r\n"), 0, 1)),
              "<video width=\"640px&quot;&gt;&lt;script&gt;\" height=\"480\" controls autoplay loop muted "
              "poster=\"https://example.com/p.jpg?x=&lt;y&gt;\">\r\n"
              "  <source src=\"https://example.com/v.mp4?a=1&amp;b=&quot;2&quot;\" type=\"video/mp4\">");

    // A 10 000-character address goes in whole.
    VideoFields longAddress;
    // The prefix is 20 characters long, so 9980 more make exactly 10 000.
    longAddress.url = QStringLiteral("https://example.com/") + QString(9980, u'a');
    EXPECT_FALSE(checkVideoFields(longAddress).has_value());
    EXPECT_EQ(videoMarkup(longAddress, QString()).count(longAddress.url), 1);

    // A file named with quotes and "#" outside the document's folder: one attribute that names the file
    // (percent-encoded, so the "#" starts no fragment), its type from the name.
    f.urlMode = false;
    // The address and poster from above are still set. The poster also contains "example.com",
    // which is why the file-mode check below searches for the longer "example.com/v.mp4".
    f.file = QStringLiteral("/tmp/my \"cut\" #2.mov");
    EXPECT_TRUE(videoMarkup(f, QStringLiteral("/home/a/page.html"))
                    .contains(QStringLiteral("<source src=\"/tmp/my %22cut%22 %232.mov\" type=\"video/quicktime\">")));
    // URL mode ignores the file field and file mode the address field.
    EXPECT_FALSE(videoMarkup(f, QString()).contains(QStringLiteral("example.com/v.mp4")));
    // Switching back with both fields filled shows that the mode alone chooses the source.
    f.urlMode = true;
    EXPECT_FALSE(videoMarkup(f, QString()).contains(QStringLiteral("cut")));
}

TEST(VideoChecks, RunInOrderFirstRefusalWins)
{
    const QString url = QStringLiteral("Please enter a video URL.");
    const QString valid = QStringLiteral("Please enter a valid URL (starting with http://, https://, or //).");
    const QString file = QStringLiteral("Please select a video file.");
    const QString width = QStringLiteral("Width must be a positive number.");
    const QString height = QStringLiteral("Height must be a positive number.");
    const struct {
        bool urlMode;
        const char16_t *url, *file, *width, *height;
        QString message; // empty: accepted
        // For accepted rows this value is a filler that is not compared.
        VideoField focus;
    } cases[] = {
        {true, u"", u"", u"", u"", url, VideoField::VideoURL},
        {true, u"   ", u"/a.mp4", u"", u"", url, VideoField::VideoURL},
        {true, u"ftp://host/a.mp4", u"", u"", u"", valid, VideoField::VideoURL},
        {true, u"example.com/a.mp4", u"", u"", u"", valid, VideoField::VideoURL},
        {true, u"httpdocs/a.mp4", u"", u"", u"", valid, VideoField::VideoURL},
        {true, u"HTTPS://EXAMPLE.COM/A.MP4", u"", u"", u"", {}, VideoField::VideoURL},
        {true, u"//cdn.example.com/a.mp4", u"", u"", u"", {}, VideoField::VideoURL},
        {true, u"http://", u"", u"", u"", {}, VideoField::VideoURL},
        {true, u"  http://x/a.mp4", u"", u"", u"", {}, VideoField::VideoURL},
        {true, u"ftp://x", u"", u"abc", u"abc", valid, VideoField::VideoURL},
        {false, u"https://x/a.mp4", u"", u"", u"", file, VideoField::Browse},
        {false, u"", u"  ", u"", u"", file, VideoField::Browse},
        {false, u"", u"/v/a.mp4", u"", u"", {}, VideoField::Browse},
        {true, u"https://x", u"", u"abc", u"0", width, VideoField::Width},
        {true, u"https://x", u"", u"640", u"-2", height, VideoField::Height},
    };
    for (const auto &c : cases) {
        VideoFields f;
        f.urlMode = c.urlMode;
        f.url = QString::fromUtf16(c.url);
        f.file = QString::fromUtf16(c.file);
        f.width = QString::fromUtf16(c.width);
        f.height = QString::fromUtf16(c.height);
        const std::optional<VideoRefusal> r = checkVideoFields(f);
        // Names the failing row by its four values, since the rows have no titles of their own.
        SCOPED_TRACE(s(f.url + u'|' + f.file + u'|' + f.width + u'|' + f.height));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(r.has_value()) << s(r->message);
            continue;
        }
        // An assertion that ends the test is needed here, because the next lines read through the
        // optional.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(s(r->message), s(c.message));
        EXPECT_EQ(r->focus, c.focus);
    }
}

// A size is accepted when the whole number at its start is at least 1 and fits in qint64. Text
// after that number does not matter, and a blank size is accepted as not given.
TEST(VideoChecks, DimensionsByTheirLeadingWholeNumber)
{
    // "1e999" and "1,5" are read as 1, while "0x10" and "0.5" are read as 0 and refused. A digit
    // outside ASCII does not count as a digit. Overflow is refused and not held at a maximum, but
    // leading zeros do not count towards it: the last row has 22 digits and still fits.
    const struct {
        const char16_t *text;
        bool accepted;
    } cases[] = {
        {u"640", true},
        {u" 640 ", true},
        {u"640px", true},
        {u"1.9", true},
        {u"1e999", true},
        {u"+7", true},
        {u"abc", false},
        {u"0", false},
        {u"0.5", false},
        {u"-2", false},
        {u"0x10", false},
        {u"inf", false},
        {u"nan", false},
        {u"1,5", true},
        {u"٣", false},
        {u"99999999999999999999", false},
        {u"9223372036854775807", true},
        {u"9223372036854775808", false},
        {u"0009223372036854775807", true},
    };
    for (const auto &c : cases) {
        VideoFields f;
        // A valid address lets the checks get as far as the sizes, so a refusal can come from
        // nothing else.
        f.url = QStringLiteral("https://x/a.mp4");
        f.width = QString::fromUtf16(c.text);
        EXPECT_EQ(!checkVideoFields(f).has_value(), c.accepted) << s(f.width);
        // The width is emptied so that a bad one does not hide the verdict on the height.
        f.width.clear();
        f.height = QString::fromUtf16(c.text);
        EXPECT_EQ(!checkVideoFields(f).has_value(), c.accepted) << s(f.height);
    }
    // The number itself is returned, cut at the dot, and the largest qint64 comes through exactly.
    EXPECT_EQ(videoDimensionNumber(u"1.9"), 1);
    EXPECT_EQ(videoDimensionNumber(u"9223372036854775807"), std::numeric_limits<qint64>::max());
}

// A source tag's src wins over the one on the video tag. Switches such as loop count when their
// name stands in the video tag, with or without a value.
TEST(VideoElement, AttributesReadByWholeNameFromTheVideoAndSourceTags)
{
    // Full of near misses: data-src and data-width end in wanted names, controlsList begins with
    // one, and the fallback text contains "loop", "muted" and "controls" as plain words. A search
    // for the bare words would go wrong on each of these.
    const QString element = QStringLiteral(
        "<VIDEO data-src=\"wrong.mp4\" data-width=\"1\" width=\"640\" height='480' controlsList=\"nodownload\"\n"
        "  loop poster=poster&amp;1.jpg src=\"tag.mp4\">\r\n"
        "  <source data-src=\"no.mp4\" src=\"https://example.com/a b.webm\" type=\"video/webm\">\r\n"
        "  Press play to loop the muted controls.\r\n"
        "</video>");
    VideoInfo info = ExtractVideoAttributes(element);
    EXPECT_EQ(info.src, QStringLiteral("https://example.com/a b.webm"));
    EXPECT_EQ(info.width, QStringLiteral("640"));
    EXPECT_EQ(info.height, QStringLiteral("480"));
    // An unquoted value ends at white space and comes back as written, with "&amp;" not decoded.
    EXPECT_EQ(info.poster, QStringLiteral("poster&amp;1.jpg"));
    EXPECT_FALSE(info.controls) << "controlsList is another attribute";
    EXPECT_TRUE(info.loop);
    EXPECT_FALSE(info.muted) << "the fallback text is no attribute";
    EXPECT_FALSE(info.autoplay);

    // A <source> without src: the video tag's own. Nothing given: nothing set.
    info = ExtractVideoAttributes(u"<video src=\"v.mp4\" controls autoplay muted><source type=\"video/mp4\"></video>");
    EXPECT_EQ(info.src, QStringLiteral("v.mp4"));
    EXPECT_TRUE(info.controls && info.autoplay && info.muted);
    EXPECT_EQ(ExtractVideoAttributes(u"<video></video>"), VideoInfo{});
    EXPECT_EQ(ExtractVideoAttributes(u"<videos src=\"x\">"), VideoInfo{});
}

// Which "<video" and "<source" begin a tag: the name as a whole name (white space, "/", ">" or the end of
// the text after it), ASCII letters in either case; the attributes are then read as the browser splits
// them, so a name that runs on into what follows it holds no attribute.
TEST(VideoElement, TagsBeginWhereTheirWholeNameDoes)
{
    const struct {
        const char16_t *element;
        const char16_t *src; // nullptr: none
    } cases[] = {
        {u"<video src=\"v\"><source src=\"s\"></video>", u"s"},
        {u"<video src=\"v\"><SOURCE src=\"s\"></video>", u"s"},
        {u"<video src=\"v\"><source/ src=\"s\"></video>", u"s"},
        {u"<video src=\"v\"><source\tsrc=\"s\"></video>", u"s"},
        {u"<video src=\"v\"><source\vsrc=\"s\"></video>", u"v"},
        {u"<video src=\"v\"><sources src=\"s\"></video>", u"v"},
        {u"<video src=\"v\"><source-x src=\"s\"></video>", u"v"},
        {u"<video src=\"v\"><!-- <source src=\"s\"> --></video>", u"s"},
        {u"<video src=\"v\"><source", u"v"},
        {u"<Video/src=\"v\">", u"v"},
        {u"<video\u00A0src=\"v\"></video>", nullptr},
        {u"<videos src=\"v\"></video>", nullptr},
        {u"<vid\u0130eo src=\"v\"></video>", nullptr},
        // A long s is no "s" in a tag name, as to a browser (the finder's own search once took it for one).
        {u"<video src=\"v\"><\u017Fource src=\"s\"></video>", u"v"},
    };
    for (const auto &c : cases) {
        const std::optional<QString> src = ExtractVideoAttributes(QString::fromUtf16(c.element)).src;
        SCOPED_TRACE(s(QString::fromUtf16(c.element)));
        // A null expectation means that no value was found, which is not the same as an empty one,
        // so it is tested on the optional itself.
        if (!c.src)
            EXPECT_FALSE(src.has_value()) << s(*src);
        else
            EXPECT_EQ(src, QString::fromUtf16(c.src));
    }

    // The element around a caret begins at a whole "<video"; "</VIDEO>" closes it too.
    EXPECT_EQ(findVideoElementAt(u"<videos></video><video/></VIDEO>", 20)->start, 16);
    // "<video-x>" must not be taken for a newer opening tag, which would move the start from 0 to
    // 9.
    EXPECT_EQ(findVideoElementAt(u"<video\n>x<video-x></video>", 2)->start, 0);
    EXPECT_FALSE(findVideoElementAt(u"<videox></video>", 2).has_value());
}

// The lines count, not just the element: a caret anywhere on a line from the opening tag's to the
// closing tag's finds it, even in the indent before or the text after.
TEST(VideoElement, FoundWhereItsLinesHoldTheCaret)
{
    const QString text = QStringLiteral("<p>intro</p>\r\n"             // 0..14
                                        "  <video controls>\r\n"       // 14: "<video" at 16
                                        "  <source src=\"a.mp4\">\r\n" //
                                        "</video> tail\r\n"            //
                                        "<p>x <video src=\"b.mp4\"></video> y</p>");
    const qsizetype first = text.indexOf(QStringLiteral("<video"));
    // The 8 is the length of "</video>", which puts the end one past the final ">".
    const qsizetype firstEnd = text.indexOf(QStringLiteral("</video>")) + 8;
    const qsizetype second = text.lastIndexOf(QStringLiteral("<video"));
    const qsizetype secondEnd = text.lastIndexOf(QStringLiteral("</video>")) + 8;
    // The end of "tail" still belongs to the first element's last line. Two more characters step
    // over the CR LF to the start of the next line, where the second element takes over.
    const struct {
        qsizetype caret;
        qsizetype start; // -1: none
    } cases[] = {
        {0, -1},
        {14, first}, // the opening line's first character
        {first + 3, first},
        {firstEnd, first},
        {text.indexOf(QStringLiteral("tail")) + 4, first},  // the end of the closing line
        {text.indexOf(QStringLiteral("tail")) + 6, second}, // the next line holds the second
        {text.indexOf(QStringLiteral("x <")), second},
        {secondEnd + 2, second},
        {text.size(), second},
    };
    for (const auto &c : cases) {
        const std::optional<VideoElementSpan> span = findVideoElementAt(text, c.caret);
        SCOPED_TRACE(c.caret);
        if (c.start < 0) {
            EXPECT_FALSE(span.has_value());
            continue;
        }
        ASSERT_TRUE(span.has_value());
        EXPECT_EQ(span->start, c.start);
        EXPECT_EQ(span->end, c.start == first ? firstEnd : secondEnd);
    }

    // An unclosed "<video" does not swallow the next element; two on one line: the one holding the caret.
    const QString broken = QStringLiteral("<video src=\"old.mp4\">\n<p>text</p>\n<video src=\"new.mp4\"></video>");
    const std::optional<VideoElementSpan> b = findVideoElementAt(broken, broken.size());
    ASSERT_TRUE(b.has_value());
    // The closing tag belongs to the nearest opening tag before it, so the span starts at the last
    // "<video", not at the unclosed one.
    EXPECT_EQ(b->start, broken.lastIndexOf(QStringLiteral("<video")));
    // A closing tag does follow this caret further down, but another "<video" comes first, so the
    // unclosed one counts as no element.
    EXPECT_FALSE(findVideoElementAt(broken, 3).has_value());
    // mid takes a length, hence end minus start. This is how the finder and the reader are used
    // together.
    EXPECT_EQ(ExtractVideoAttributes(QStringView(broken).mid(b->start, b->end - b->start)).src,
              QStringLiteral("new.mp4"));

    // Both elements share a line, so the line cannot decide. Each is 23 characters long, and the
    // caret at 46 - 3 = 43 lies within the second, which starts at 23.
    const QString pair = QStringLiteral("<video src=\"1\"></video><video src=\"2\"></video>");
    EXPECT_EQ(findVideoElementAt(pair, pair.size() - 3)->start, pair.lastIndexOf(QStringLiteral("<video")));
    // Without a closing tag anywhere there is no span to return.
    EXPECT_FALSE(findVideoElementAt(u"<video controls>\n<p>no end</p>", 2).has_value());
}

// The scheme has to be complete, up to "://", in either letter case. An address that begins with
// "//" is not one here, although checkVideoFields accepts it and MakeRelativePath leaves it as it
// is.
TEST(VideoElement, OnlyHttpAndHttpsAreWebAddresses)
{
    EXPECT_TRUE(isVideoWebAddress(u"HTTP://x/a.mp4"));
    EXPECT_TRUE(isVideoWebAddress(u"https://x"));
    EXPECT_FALSE(isVideoWebAddress(u"httpdocs/a.mp4"));
    EXPECT_FALSE(isVideoWebAddress(u"//cdn/a.mp4"));
    EXPECT_FALSE(isVideoWebAddress(u""));
}

} // namespace
