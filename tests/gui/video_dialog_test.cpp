// The video dialog as a widget: its controls and opening state, the two source modes, Browse, OK's checks
// with their messages and focus, each way of closing it, filling it from an element, and its geometry.

#include "dialogs/video/video_dialog.h"
#include "support/dialog_keys.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::QtPromptsInstalled;
using testsupport::ScopedPrompts;

std::string s(const QString &text)
{
    return text.toStdString();
}

TEST(VideoDialog, OpensInUrlModeWithItsNamedControls)
{
    winVideoDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert/Edit Video"));
    EXPECT_EQ(d.size(), QSize(550, 500));
    EXPECT_EQ(d.minimumSize(), QSize(550, 500)) << "never smaller than its controls' rows";
    EXPECT_EQ(d.maximumSize(), QSize(32000, 32000));
    EXPECT_TRUE(d.isModal() || d.windowModality() != Qt::NonModal);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);

    const QWidget *controls[] = {
        d.grpVideoSource(),     d.rdoURL(),          d.txtVideoURL(),   d.rdoFile(),  d.txtVideoFile(), d.btnBrowse(),
        d.grpVideoAttributes(), d.chkControls(),     d.chkAutoplay(),   d.chkLoop(),  d.chkMuted(),     d.lblPoster(),
        d.txtPosterURL(),       d.btnBrowsePoster(), d.grpDimensions(), d.lblWidth(), d.txtWidth(),     d.lblHeight(),
        d.txtHeight(),          d.btnCancel(),       d.btnOK()};
    const char *const names[] = {
        "grpVideoSource",     "rdoURL",          "txtVideoURL",   "rdoFile",  "txtVideoFile", "btnBrowse",
        "grpVideoAttributes", "chkControls",     "chkAutoplay",   "chkLoop",  "chkMuted",     "lblPoster",
        "txtPosterURL",       "btnBrowsePoster", "grpDimensions", "lblWidth", "txtWidth",     "lblHeight",
        "txtHeight",          "btnCancel",       "btnOK"};
    for (size_t i = 0; i < std::size(names); ++i) {
        ASSERT_NE(controls[i], nullptr) << names[i];
        EXPECT_EQ(controls[i]->objectName(), QLatin1String(names[i]));
    }
    // The source controls sit in their group box, in one exclusive pair of radio buttons.
    EXPECT_EQ(d.rdoFile()->parentWidget(), d.grpVideoSource());
    EXPECT_EQ(d.txtPosterURL()->parentWidget(), d.grpVideoAttributes());
    EXPECT_EQ(d.txtHeight()->parentWidget(), d.grpDimensions());
    EXPECT_EQ(d.btnOK()->parentWidget(), &d);

    EXPECT_TRUE(d.rdoURL()->isChecked());
    EXPECT_FALSE(d.rdoFile()->isChecked());
    EXPECT_TRUE(d.txtVideoURL()->isEnabled());
    EXPECT_FALSE(d.txtVideoFile()->isEnabled());
    EXPECT_TRUE(d.txtVideoFile()->isReadOnly());
    EXPECT_FALSE(d.btnBrowse()->isEnabled());
    EXPECT_TRUE(d.btnBrowsePoster()->isEnabled());
    EXPECT_TRUE(d.chkControls()->isChecked());
    EXPECT_FALSE(d.chkAutoplay()->isChecked() || d.chkLoop()->isChecked() || d.chkMuted()->isChecked());
    for (const QLineEdit *f : {d.txtVideoURL(), d.txtVideoFile(), d.txtPosterURL(), d.txtWidth(), d.txtHeight()}) {
        EXPECT_TRUE(f->text().isEmpty()) << s(f->objectName());
        EXPECT_EQ(f->palette().color(QPalette::Base), QColor(Qt::white));
    }
    EXPECT_EQ(d.txtVideoURL()->placeholderText(), QStringLiteral("Enter video URL (http://... or https://...)"));
    EXPECT_EQ(d.txtPosterURL()->placeholderText(),
              QStringLiteral("Optional: URL to poster image displayed before play"));
    EXPECT_EQ(d.chkControls()->text(), QStringLiteral("Show video controls (play, pause, volume, fullscreen)"));
    EXPECT_EQ(d.grpDimensions()->title(), QStringLiteral("Video Dimensions (Optional)"));
    EXPECT_TRUE(d.btnOK()->isDefault());
    EXPECT_FALSE(d.btnCancel()->isDefault() || d.btnBrowse()->autoDefault() || d.btnBrowsePoster()->autoDefault());
    EXPECT_TRUE(d.WasCancelled);

    // Tab order: creation order over the controls that take the focus.
    QStringList order;
    QWidget *w = d.rdoURL();
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != d.rdoURL());
    EXPECT_EQ(s(order.join(u' ')),
              "rdoURL txtVideoURL rdoFile txtVideoFile btnBrowse chkControls chkAutoplay chkLoop "
              "chkMuted txtPosterURL btnBrowsePoster txtWidth txtHeight btnCancel btnOK");
}

TEST(VideoDialog, RadioButtonsSwitchModesAndMoveTheFocus)
{
    winVideoDialog d;
    d.show();
    d.txtVideoURL()->setText(QStringLiteral("https://example.com/v.mp4"));
    d.rdoFile()->click();
    EXPECT_FALSE(d.rdoURL()->isChecked());
    EXPECT_FALSE(d.txtVideoURL()->isEnabled());
    EXPECT_TRUE(d.txtVideoFile()->isEnabled());
    EXPECT_TRUE(d.btnBrowse()->isEnabled());
    EXPECT_EQ(d.focusWidget(), d.btnBrowse());
    EXPECT_EQ(d.txtVideoURL()->text(), QStringLiteral("https://example.com/v.mp4")) << "nothing is cleared";

    d.rdoURL()->click();
    EXPECT_FALSE(d.rdoFile()->isChecked());
    EXPECT_TRUE(d.txtVideoURL()->isEnabled());
    EXPECT_FALSE(d.txtVideoFile()->isEnabled() || d.btnBrowse()->isEnabled());
    EXPECT_EQ(d.focusWidget(), d.txtVideoURL());
}

TEST(VideoDialog, OkRefusesWithTheFirstFailedChecksMessageAndFocus)
{
    ScopedPrompts prompts;
    const struct {
        bool fileMode;
        const char *url, *width, *height;
        const char *message;
        const char *focus;
    } cases[] = {
        {false, "", "", "", "Please enter a video URL.", "txtVideoURL"},
        {false, "  ", "", "", "Please enter a video URL.", "txtVideoURL"},
        {false, "ftp://host/v.mp4", "abc", "", "Please enter a valid URL (starting with http://, https://, or //).",
         "txtVideoURL"},
        {false, "example.com/v.mp4", "", "", "Please enter a valid URL (starting with http://, https://, or //).",
         "txtVideoURL"},
        {true, "https://example.com/v.mp4", "", "", "Please select a video file.", "btnBrowse"},
        {false, "https://x/v.mp4", "0.5", "-2", "Width must be a positive number.", "txtWidth"},
        {false, "https://x/v.mp4", "99999999999999999999", "", "Width must be a positive number.", "txtWidth"},
        {false, "https://x/v.mp4", "640", "0x10", "Height must be a positive number.", "txtHeight"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        winVideoDialog d;
        d.show();
        if (c.fileMode)
            d.rdoFile()->click();
        d.txtVideoURL()->setText(QLatin1String(c.url));
        d.txtWidth()->setText(QLatin1String(c.width));
        d.txtHeight()->setText(QLatin1String(c.height));
        d.txtPosterURL()->setFocus();
        prompts->expect(QStringLiteral("message"));
        d.btnOK()->click();
        EXPECT_EQ(s(prompts->messages().value(prompts->messages().size() - 1)), c.message);
        EXPECT_EQ(s(d.focusWidget() ? d.focusWidget()->objectName() : QString()), c.focus);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(d.WasCancelled);

        // Cancel after a refused OK answers a cancel.
        d.btnCancel()->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.WasCancelled);
    }
    EXPECT_EQ(prompts->messages().size(), static_cast<qsizetype>(std::size(cases)));
}

TEST(VideoDialog, BrowseFillsTheFileAndPosterFields)
{
    ScopedPrompts prompts;
    QTemporaryDir dir;
    winVideoDialog d(nullptr, dir.filePath(QStringLiteral("page.html")));
    d.show();
    d.rdoFile()->click();

    const QString first = dir.filePath(QStringLiteral("media/CLIP.MP4"));
    prompts->expect(QStringLiteral("openFile"), first);
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtVideoFile()->text(), first);
    EXPECT_EQ(prompts->shown().last().text, QStringLiteral("Select Video File"));
    EXPECT_EQ(prompts->shown().last().request.toStringList().value(0), winVideoDialog::videoFilter());
    EXPECT_TRUE(winVideoDialog::videoFilter().startsWith(
        QStringLiteral("Video Files (*.mp4 *.webm *.ogv *.avi *.mov *.wmv *.flv *.mkv *.MP4 ")));
    EXPECT_TRUE(winVideoDialog::videoFilter().endsWith(QStringLiteral("*.MKV);;All Files (*)")));
    EXPECT_TRUE(winVideoDialog::posterFilter().startsWith(
        QStringLiteral("Image Files (*.jpg *.jpeg *.png *.gif *.bmp *.webp *.JPG ")));

    // A cancelled file dialog keeps the path; a second choice replaces it.
    prompts->expect(QStringLiteral("openFile"), QString());
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtVideoFile()->text(), first);
    const QString second = dir.filePath(QStringLiteral("my \"cut\".webm"));
    prompts->expect(QStringLiteral("openFile"), second);
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtVideoFile()->text(), second);

    // The poster's choice replaces a typed address; both files are written relative to the document.
    d.txtPosterURL()->setText(QStringLiteral("https://example.com/p.jpg"));
    prompts->expect(QStringLiteral("openFile"), dir.filePath(QStringLiteral("poster.png")));
    d.btnBrowsePoster()->click();
    EXPECT_EQ(prompts->shown().last().text, QStringLiteral("Select Poster Image"));
    EXPECT_EQ(s(d.GetVideoHTML().section(QStringLiteral("\r\n"), 0, 1)),
              "<video controls poster=\"poster.png\">\r\n  <source src=\"my %22cut%22.webm\" type=\"video/webm\">");
}

TEST(VideoDialog, EachWayOfClosingAnswers)
{
    QtPromptsInstalled qt;
    const auto answerAfter = [](const std::function<void(winVideoDialog &)> &act) {
        QTimer::singleShot(0, [act] {
            auto *d = qobject_cast<winVideoDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->txtVideoURL()->setText(QStringLiteral(" https://example.com/v.webm?start=5 "));
            d->chkLoop()->setChecked(true);
            act(*d);
        });
        return Prompts::showDialog(VideoRequest{});
    };

    const std::function<void(winVideoDialog &)> accepts[] = {
        [](winVideoDialog &d) { d.btnOK()->click(); },
        [](winVideoDialog &d) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(d.txtWidth(), &enter);
        },
    };
    for (const auto &accept : accepts) {
        const std::optional<VideoResult> r = answerAfter(accept);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(s(r->markup),
                  "<video controls loop>\r\n"
                  "  <source src=\"https://example.com/v.webm?start=5\" type=\"video/webm\">\r\n"
                  "  Your browser does not support the video tag.\r\n"
                  "</video>");
    }

    const std::function<void(winVideoDialog &)> cancels[] = {
        [](winVideoDialog &d) { d.btnCancel()->click(); },
        [](winVideoDialog &d) { d.close(); }, // the close box
        [](winVideoDialog &d) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d.txtVideoURL(), &escape);
        },
    };
    for (const auto &cancel : cancels)
        EXPECT_FALSE(answerAfter(cancel).has_value());
}

// What is typed as the dialog opens goes into the address, and Return answers it; a video filled in from
// a local file opens on Browse instead, the address field being off.
TEST(VideoDialog, OpensWithTheFocusInTheAddress)
{
    const std::optional<VideoResult> typed = testsupport::answerAfter<winVideoDialog>(
        [](winVideoDialog &d) {
            testsupport::typeKeys(d, QStringLiteral("https://example.com/a.mp4"));
            // Typed elsewhere, the address stays empty and OK would only ask for it.
            if (d.txtVideoURL()->text().isEmpty()) {
                d.btnCancel()->click();
                return;
            }
            testsupport::pressKey(d, Qt::Key_Return);
        },
        [] { return Prompts::showDialog(VideoRequest{}); });
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->markup.contains(QStringLiteral("<source src=\"https://example.com/a.mp4\" type=\"video/mp4\">")))
        << s(typed->markup);

    QString focus;
    testsupport::answerAfter<winVideoDialog>(
        [&](winVideoDialog &d) {
            EXPECT_TRUE(testsupport::activate(d));
            focus = testsupport::focusName(d);
            d.btnCancel()->click();
        },
        [] {
            return Prompts::showDialog(VideoRequest{ExtractVideoAttributes(u"<video src=\"clip.mp4\"></video>"), {}});
        });
    EXPECT_EQ(focus, QStringLiteral("btnBrowse"));
}

TEST(VideoDialog, FilledFromAnExistingElement)
{
    const struct {
        const char16_t *element;
        bool urlMode;
        const char *url, *file, *width, *poster;
        bool controls, loop;
    } cases[] = {
        {u"<video width=\"320\" loop poster=\"p.jpg\"><source src=\"HTTPS://X/v.mp4\"></video>", true,
         "HTTPS://X/v.mp4", "", "320", "p.jpg", false, true},
        {u"<video controls src=\"httpdocs/a.mp4\"></video>", false, "", "httpdocs/a.mp4", "", "", true, false},
        {u"<video src=\"//cdn/a.mp4\"></video>", false, "", "//cdn/a.mp4", "", "", false, false},
        {u"<video controls></video>", true, "", "", "", "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(QString::fromUtf16(c.element)));
        winVideoDialog d;
        PopulateVideoDialog(d, ExtractVideoAttributes(QStringView(c.element)));
        EXPECT_EQ(d.rdoURL()->isChecked(), c.urlMode);
        EXPECT_EQ(d.txtVideoURL()->isEnabled(), c.urlMode);
        EXPECT_EQ(d.btnBrowse()->isEnabled(), !c.urlMode);
        EXPECT_EQ(s(d.txtVideoURL()->text()), c.url);
        EXPECT_EQ(s(d.txtVideoFile()->text()), c.file);
        EXPECT_EQ(s(d.txtWidth()->text()), c.width);
        EXPECT_EQ(s(d.txtPosterURL()->text()), c.poster);
        EXPECT_EQ(d.chkControls()->isChecked(), c.controls);
        EXPECT_EQ(d.chkLoop()->isChecked(), c.loop);
    }
}

TEST(VideoDialog, GroupBoxesWidenWithTheWindowAndKeepTheirControlsInside)
{
    winVideoDialog d;
    d.show();
    d.resize(750, 600);
    QApplication::processEvents();
    // The fields that widen and the buttons that move stay inside their group boxes.
    EXPECT_EQ(d.grpVideoSource()->geometry(), QRect(20, 20, 710, 100));
    EXPECT_EQ(d.txtVideoURL()->geometry().width(), 590);
    EXPECT_EQ(d.btnBrowse()->geometry().right(), d.txtVideoURL()->geometry().right());
    EXPECT_EQ(d.txtVideoFile()->width(), 300);
    EXPECT_EQ(d.txtPosterURL()->width(), 470);
    for (QWidget *c : {static_cast<QWidget *>(d.txtVideoURL()), static_cast<QWidget *>(d.btnBrowse()),
                       static_cast<QWidget *>(d.txtPosterURL()), static_cast<QWidget *>(d.btnBrowsePoster())})
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << s(c->objectName());
    // Taller moves only the bottom buttons.
    EXPECT_EQ(d.btnOK()->geometry(), QRect(662, 550, 70, 22));
    EXPECT_EQ(d.btnCancel()->geometry(), QRect(570, 550, 80, 22));
    EXPECT_EQ(d.grpDimensions()->geometry(), QRect(20, 340, 710, 80));
    EXPECT_EQ(d.txtWidth()->geometry(), QRect(75, 23, 80, 22)) << "in its group box's coordinates";

    d.resize(550, 500);
    QApplication::processEvents();
    EXPECT_EQ(d.txtVideoURL()->geometry(), QRect(105, 23, 390, 22));
    EXPECT_EQ(d.btnBrowsePoster()->geometry(), QRect(405, 128, 80, 22));
}

} // namespace
