// The link dialog as a widget: its controls, prefill and target rows, the live preview and OK state, the
// address completion on leaving the field, Browse, each way of closing it, and its geometry when resized.

#include "dialogs/link/link_dialog.h"
#include "platform/custom_button.h"
#include "support/dialog_keys.h"
#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::QtPromptsInstalled;

using testsupport::ScopedPrompts;

TEST(LinkDialog, StartsEmptyWithItsNamedControls)
{
    winLinkDialog d;
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert/Edit Link"));
    EXPECT_EQ(d.size(), QSize(550, 280));
    // This list and the accessors below are read by the same index, so both need the same order
    // and length. The object names matter beyond this test, since the keyboard tests identify the
    // focused control by them.
    const char *const names[] = {"lblLinkText",    "txtLinkText", "lblURL",    "txtURL",   "btnBrowse",
                                 "lblTarget",      "popTarget",   "lblTitle",  "txtTitle", "lblPreview",
                                 "lblPreviewText", "btnOK",       "btnCancel", "btnRemove"};
    const QWidget *accessors[] = {d.lblLinkText(),    d.txtLinkText(), d.lblURL(),    d.txtURL(),   d.btnBrowse(),
                                  d.lblTarget(),      d.popTarget(),   d.lblTitle(),  d.txtTitle(), d.lblPreview(),
                                  d.lblPreviewText(), d.btnOK(),       d.btnCancel(), d.btnRemove()};
    for (size_t i = 0; i < std::size(names); ++i) {
        ASSERT_NE(accessors[i], nullptr) << names[i];
        EXPECT_EQ(accessors[i]->objectName(), QLatin1String(names[i]));
    }
    // Browse is an ordinary push button, unlike OK, Cancel and Remove Link.
    EXPECT_EQ(qobject_cast<CustomButton *>(d.btnBrowse()), nullptr);
    EXPECT_TRUE(d.txtLinkText()->text().isEmpty());
    EXPECT_EQ(d.txtLinkText()->placeholderText(), QStringLiteral("Text to display for the link"));
    EXPECT_EQ(d.txtTitle()->placeholderText(), QStringLiteral("Optional tooltip text"));
    EXPECT_EQ(d.popTarget()->currentText(), QStringLiteral("Same Window"));
    EXPECT_EQ(d.popTarget()->count(), 5);
    EXPECT_FALSE(d.btnOK()->isEnabled());
    // The dialog has not been shown, so isVisible() would be false for every child. isHidden()
    // tells whether the button itself was hidden.
    EXPECT_TRUE(d.btnRemove()->isHidden());
    // An untouched dialog previews an empty address. The same empty fields give # in
    // PreviewAndOkFollowTheFields, where the dialog has been shown.
    EXPECT_EQ(d.lblPreviewText()->text(), QStringLiteral("<a href=\"\">Link Text</a>"));
    // The preview is itself markup, and a label left to detect the format could render it as a
    // link instead of showing the tag.
    EXPECT_EQ(d.lblPreviewText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.lblPreviewText()->palette().color(QPalette::WindowText), QColor(0x00, 0x66, 0xCC));
    EXPECT_TRUE(d.lblPreviewText()->font().underline());
    EXPECT_FALSE(d.btnBrowse()->autoDefault());
    for (const CustomButton *b : {d.btnOK(), d.btnCancel(), d.btnRemove()}) {
        // Tab focus only means that a click does not take the focus from the field being edited,
        // so OK cannot count on the address field having been left.
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
        // With autoDefault on, a focused button would become the one QDialog presses on Return.
        // Here Return has its own handling.
        EXPECT_FALSE(b->autoDefault());
    }
    EXPECT_EQ(d.btnOK()->colors().button, QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(d.btnCancel()->colors().border, QColor(0xF0, 0x00, 0x00));
}

TEST(LinkDialog, PrefillSelectsTheTargetRowAndRunsTheChangeHandling)
{
    const struct {
        const char *target;
        int row;
        // The row, not the string that was passed in, decides the answer: _BLANK selects row 1 and
        // comes back as _blank, while _self and frameName match no row, fall back to row 0 and
        // come back empty.
        const char *answered; // the target OK answers without a change of row
    } cases[] = {
        {"", 0, ""},         {"_BLANK", 1, "_blank"}, {"_parent", 3, "_parent"},
        {"_top", 4, "_top"}, {"_self", 0, ""},        {"frameName", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        winLinkDialog d;
        // The fields are, in order, link text, address, target, title, page path and whether the
        // link exists. The last one brings up Remove Link.
        d.fill(LinkRequest{QStringLiteral("Go "), QStringLiteral("u.html"), QString::fromLatin1(c.target),
                           QStringLiteral("T"), QString(), true});
        EXPECT_EQ(d.popTarget()->currentIndex(), c.row);
        EXPECT_FALSE(d.btnRemove()->isHidden());
        EXPECT_TRUE(d.btnOK()->isEnabled());
        d.show();
        d.btnOK()->click();
        EXPECT_FALSE(d.WasCancelled);
        EXPECT_EQ(d.ResultTarget, QString::fromLatin1(c.answered));
        EXPECT_EQ(d.ResultLinkText, QStringLiteral("Go ")); // as typed, not trimmed
        EXPECT_EQ(d.ResultURL, QStringLiteral("u.html"));
        EXPECT_EQ(d.ResultTitle, QStringLiteral("T"));
    }

    // A new link: no Remove Link, and the empty fields show their hints.
    winLinkDialog fresh;
    // The link text is empty, which is enough to keep OK disabled whatever the address holds. The
    // preview puts Link Text in its place.
    fresh.fill(LinkRequest{QString(), QStringLiteral("http://"), QString(), QString(), QString(), false});
    fresh.show();
    EXPECT_TRUE(fresh.btnRemove()->isHidden());
    EXPECT_EQ(fresh.lblPreviewText()->text(), QStringLiteral("<a href=\"http://\">Link Text</a>"));
    EXPECT_FALSE(fresh.btnOK()->isEnabled());
    // focusWidget() answers even when the window is not active, so this check does not depend on
    // the window system.
    EXPECT_EQ(fresh.focusWidget(), fresh.txtLinkText());
}

TEST(LinkDialog, PreviewAndOkFollowTheFields)
{
    const struct {
        const char *text, *url;
        int row;
        const char *title;
        const char *preview;
        // OK needs a link text and an address that are more than spaces, yet the preview shows
        // both untrimmed. A title of one space still counts and gets its attribute. Quotes and
        // tags appear raw in the preview; escaping happens when the link is written to the
        // document.
        bool ok;
    } cases[] = {
        {"", "", 0, "", "<a href=\"#\">Link Text</a>", false},
        {"  ", "u", 0, "", "<a href=\"u\">  </a>", false},
        {"Go", "  ", 0, "", "<a href=\"  \">Go</a>", false},
        {"Go", "u", 2, " ", "<a href=\"u\" target=\"_blank\" title=\" \">Go</a>", true},
        {"<b>", "a\"b", 3, "T", "<a href=\"a\"b\" target=\"_parent\" title=\"T\"><b></a>", true},
    };
    for (const auto &c : cases) {
        winLinkDialog d;
        d.show();
        d.txtLinkText()->setText(QString::fromUtf8(c.text));
        d.txtURL()->setText(QString::fromUtf8(c.url));
        // Rows 1 and 2 both stand for _blank, so row 2 here gives the same attribute that row 1
        // gives in the prefill test.
        d.popTarget()->setCurrentIndex(c.row);
        d.txtTitle()->setText(QString::fromUtf8(c.title));
        EXPECT_EQ(d.lblPreviewText()->text(), QString::fromUtf8(c.preview));
        EXPECT_EQ(d.btnOK()->isEnabled(), c.ok) << c.preview;
        // OK cannot act while it is disabled.
        d.btnOK_Pressed();
        // The handler is called directly, past the disabled button, so it has to check for itself.
        // The dialog closes exactly when the fields allow OK.
        EXPECT_EQ(d.isVisible(), !c.ok);
    }
}

TEST(LinkDialog, LeavingTheAddressCompletesIt)
{
    winLinkDialog d;
    d.show();
    QApplication::setActiveWindow(&d);
    // Setting the focus raises real focus events only in the active window, and activation can
    // arrive later than the call that asks for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return d.isActiveWindow(); }));
    d.txtURL()->setFocus();
    QTest::keyClicks(d.txtURL(), QStringLiteral("  example.com "));
    d.txtTitle()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d.txtURL()->text(), QStringLiteral("http://example.com"));
    EXPECT_EQ(d.lblPreviewText()->text(), QStringLiteral("<a href=\"http://example.com\">Link Text</a>"));

    // Another window taking the keyboard (the file dialog of Browse) completes nothing, nor does the
    // field's context menu.
    d.txtURL()->clear();
    d.txtURL()->setFocus();
    QTest::keyClicks(d.txtURL(), QStringLiteral("www.example.org"));
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The event is sent by hand, so the field keeps the real focus and its text. The genuine
        // move to the link text below can then still complete the address.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(d.txtURL(), &out);
        EXPECT_EQ(d.txtURL()->text(), QStringLiteral("www.example.org")) << reason;
    }
    d.txtLinkText()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(d.txtURL()->text(), QStringLiteral("http://www.example.org"));

    // A file name stays a file name.
    d.txtURL()->clear();
    d.txtURL()->setFocus();
    // A dot alone does not make a host name: example.com was completed above, but a name with a
    // file ending like this one must stay as typed.
    QTest::keyClicks(d.txtURL(), QStringLiteral("photo.jpg"));
    d.txtLinkText()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(d.txtURL()->text(), QStringLiteral("photo.jpg"));
}

TEST(LinkDialog, BrowseWritesAPathRelativeToThePage)
{
    ScopedPrompts prompts;
    winLinkDialog d;
    // The page path is the base for Browse: its folder is where the file dialog opens and what the
    // chosen path is made relative to.
    d.fill(LinkRequest{QString(), QString(), QString(), QString(), QStringLiteral("/site/pages/index.html"), false});
    d.show();
    // Spaces count as no link text, so Browse may replace them with the name of the file.
    d.txtLinkText()->setText(QStringLiteral("   "));
    prompts->expect(QStringLiteral("openFile"), QStringLiteral("/site/images/photo.jpg"));
    d.btnBrowse()->click();
    // From /site/pages the way to /site/images/photo.jpg is one folder up and then into images.
    EXPECT_EQ(d.txtURL()->text(), QStringLiteral("../images/photo.jpg"));
    EXPECT_EQ(d.txtLinkText()->text(), QStringLiteral("photo"));
    EXPECT_TRUE(d.btnOK()->isEnabled());
    EXPECT_EQ(d.lblPreviewText()->text(), QStringLiteral("<a href=\"../images/photo.jpg\">photo</a>"));
    const auto shown = prompts->shown().last();
    EXPECT_EQ(shown.text, QStringLiteral("Select File to Link"));
    // The recorded request holds the name filter first and the starting folder second.
    const QStringList filterAndFolder = shown.request.toStringList();
    EXPECT_TRUE(filterAndFolder.value(0).startsWith(QStringLiteral("All Files (*);;Web Files (*.html")));
    // Upper-case patterns are listed as well, so files such as PHOTO.JPG are still found where
    // filters respect case.
    EXPECT_TRUE(filterAndFolder.value(0).contains(QStringLiteral("*.JPG")));
    EXPECT_EQ(filterAndFolder.value(1), QStringLiteral("/site/pages"));

    // A second file replaces the address and leaves the link text; a cancelled one changes nothing.
    prompts->expect(QStringLiteral("openFile"), QStringLiteral("/site/pages/a #1.html"));
    d.btnBrowse()->click();
    // A raw # would start a fragment and cut the address short, so it is written as %23. The space
    // stays as it is.
    EXPECT_EQ(d.txtURL()->text(), QStringLiteral("a %231.html"));
    EXPECT_EQ(d.txtLinkText()->text(), QStringLiteral("photo"));
    // An empty path is how the file dialog reports that it was cancelled.
    prompts->expect(QStringLiteral("openFile"), QString());
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtURL()->text(), QStringLiteral("a %231.html"));

    // Without a page: the bare name, browsing from the home folder.
    winLinkDialog bare;
    bare.show();
    prompts->expect(QStringLiteral("openFile"), QStringLiteral("/docs/report.final.pdf"));
    bare.btnBrowse()->click();
    // With no page to relate it to, the address drops the folder. The link text ends at the first
    // dot, so report.final.pdf gives report and not report.final.
    EXPECT_EQ(bare.txtURL()->text(), QStringLiteral("report.final.pdf"));
    EXPECT_EQ(bare.txtLinkText()->text(), QStringLiteral("report"));
    EXPECT_EQ(prompts->shown().last().request.toStringList().value(1), QDir::homePath());
}

TEST(LinkDialog, EachWayOfClosingAnswers)
{
    QtPromptsInstalled qt;
    // GetLinkInfo blocks until the dialog closes, so the action is queued first with a zero timer
    // and runs inside the modal loop. Each act must close the dialog, or the call would not
    // return.
    const auto answerAfter = [](const std::function<void(winLinkDialog &)> &act) {
        QTimer::singleShot(0, [act] {
            auto *d = qobject_cast<winLinkDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Edits first: only OK carries them into the answer.
            d->txtLinkText()->setText(QStringLiteral(" New "));
            // Row 2 stands for _blank. The request had no target, so the value can only reach the
            // answer through OK.
            d->popTarget()->setCurrentIndex(2);
            act(*d);
        });
        return winLinkDialog::GetLinkInfo(LinkRequest{QStringLiteral("Old"), QStringLiteral("o.html"), QString(),
                                                      QStringLiteral("t"), QString(), true});
    };

    std::optional<LinkResult> a = answerAfter([](winLinkDialog &d) { d.btnOK()->click(); });
    ASSERT_TRUE(a.has_value()); // not cancelled
    EXPECT_FALSE(a->removed);
    EXPECT_EQ(a->linkText, QStringLiteral(" New "));
    // The address was not edited. OK completes addresses too, but a file name like o.html passes
    // through unchanged.
    EXPECT_EQ(a->url, QStringLiteral("o.html"));
    EXPECT_EQ(a->target, QStringLiteral("_blank"));
    EXPECT_EQ(a->title, QStringLiteral("t"));

    const std::function<void(winLinkDialog &)> cancels[] = {
        [](winLinkDialog &d) { d.btnCancel()->click(); },
        [](winLinkDialog &d) { d.close(); }, // the close box
        [](winLinkDialog &d) {
            // The key goes straight to the dialog, so the result does not depend on which control
            // has the focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &escape);
        },
    };
    for (const auto &cancel : cancels) {
        a = answerAfter(cancel);
        EXPECT_FALSE(a.has_value()); // cancelled: neither removed nor any text
    }

    a = answerAfter([](winLinkDialog &d) { d.btnRemove()->click(); });
    ASSERT_TRUE(a.has_value()); // not cancelled
    EXPECT_TRUE(a->removed);
    // The edits made before the click must not leak out: a removal answers empty fields although
    // the controls still hold text.
    EXPECT_TRUE(a->linkText.isEmpty() && a->url.isEmpty() && a->target.isEmpty() && a->title.isEmpty());
}

// Opens the dialog through Prompts for a new link, or for an existing one (Remove Link shown), runs act
// from inside its modal loop (act must close it) and answers the result.
std::optional<LinkResult> linkAfter(const std::function<void(winLinkDialog &)> &act, bool existing = false)
{
    // An existing link starts with text and address filled in, so OK is enabled at once. A new one
    // starts with both empty and OK disabled, which also changes the Tab order.
    return testsupport::answerAfter<winLinkDialog>(act, [existing] {
        return Prompts::showDialog(LinkRequest{existing ? QStringLiteral("Old") : QString(),
                                               existing ? QStringLiteral("https://old.example/") : QString(), QString(),
                                               QString(), QString(), existing});
    });
}

TEST(LinkDialog, FinishedWithKeysOnly)
{
    using testsupport::pressKey;
    using testsupport::typeKeys;
    QStringList cycle;
    const std::optional<LinkResult> typed = linkAfter([&](winLinkDialog &d) {
        // The walk has to end where it began, because the typing that follows is meant for the
        // link text field.
        cycle = testsupport::tabCycle(d);
        typeKeys(d, QStringLiteral("Home"));
        pressKey(d, Qt::Key_Return); // OK is not enabled yet: no address
        EXPECT_TRUE(d.isVisible());
        pressKey(d, Qt::Key_Tab);
        typeKeys(d, QStringLiteral("https://example.org/"));
        // Two steps, as Browse lies between the address and the target popup.
        pressKey(d, Qt::Key_Tab);
        pressKey(d, Qt::Key_Tab);
        // One step down from row 0 reaches row 1 without opening the list.
        pressKey(d, Qt::Key_Down); // New Window (_blank)
        pressKey(d, Qt::Key_Tab);
        typeKeys(d, QStringLiteral("Start"));
        // The keypad's Enter is a different key code from Return and has to finish the dialog as
        // well.
        pressKey(d, Qt::Key_Enter);
    });
    // Tab passes over OK while it is disabled.
    EXPECT_EQ(cycle, (QStringList{"txtLinkText", "txtURL", "btnBrowse", "popTarget", "txtTitle", "btnCancel"}));
    ASSERT_TRUE(typed);
    EXPECT_FALSE(typed->removed);
    EXPECT_EQ(typed->linkText, QStringLiteral("Home"));
    // An address that already has its scheme is left alone.
    EXPECT_EQ(typed->url, QStringLiteral("https://example.org/"));
    EXPECT_EQ(typed->target, QStringLiteral("_blank"));
    EXPECT_EQ(typed->title, QStringLiteral("Start"));

    // Return on the popup is OK; Space on the focused Remove Link removes; Return on Cancel cancels.
    const std::optional<LinkResult> onPopup = linkAfter(
        [](winLinkDialog &d) {
            pressKey(d, Qt::Key_Tab);
            pressKey(d, Qt::Key_Tab);
            pressKey(d, Qt::Key_Tab);
            EXPECT_EQ(testsupport::focusName(d), QStringLiteral("popTarget"));
            // On the popup, Return must finish the dialog and not open the list.
            pressKey(d, Qt::Key_Return);
        },
        true);
    ASSERT_TRUE(onPopup);
    EXPECT_EQ(onPopup->url, QStringLiteral("https://old.example/"));
    QStringList existingCycle;
    const std::optional<LinkResult> removed = linkAfter(
        [&](winLinkDialog &d) {
            existingCycle = testsupport::tabCycle(d);
            // Going back from the first field wraps round to the last control, which is Remove
            // Link when the link exists.
            pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(testsupport::focusName(d), QStringLiteral("btnRemove"));
            pressKey(d, Qt::Key_Space);
        },
        true);
    // For an existing link OK is enabled and Remove Link is shown, so the cycle gains both: eight
    // stops instead of six.
    EXPECT_EQ(existingCycle,
              (QStringList{"txtLinkText", "txtURL", "btnBrowse", "popTarget", "txtTitle", "btnOK", "btnCancel",
                           "btnRemove"}));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->removed);
    EXPECT_FALSE(linkAfter(
        [](winLinkDialog &d) {
            pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
            pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
            // Two steps back from the link text pass Remove Link and reach Cancel. Return has to
            // act on Cancel there, although on the popup or on Browse it means OK.
            pressKey(d, Qt::Key_Return);
        },
        true));
}

// OK reads the address as leaving its field completes it, whether Return was pressed in the field or OK
// clicked (a click leaves the focus in the field); Return on Browse is OK too, and only the button's own
// press (Space here) opens the file dialog.
TEST(LinkDialog, ReturnAnswersTheCompletedAddressAndOnlyBrowseItselfBrowses)
{
    using testsupport::focusName;
    using testsupport::pressKey;
    using testsupport::typeKeys;
    const std::function<void(winLinkDialog &)> finishes[] = {
        [](winLinkDialog &d) { pressKey(d, Qt::Key_Return); },
        [](winLinkDialog &d) { d.btnOK()->click(); },
    };
    for (const auto &finish : finishes) {
        const std::optional<LinkResult> typed = linkAfter([&](winLinkDialog &d) {
            typeKeys(d, QStringLiteral("Example"));
            pressKey(d, Qt::Key_Tab);
            typeKeys(d, QStringLiteral("www.example.com"));
            // The focus is still in the address field at this point, so nothing has completed the
            // address yet and OK must do it before reading the field.
            finish(d);
        });
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->url, QStringLiteral("http://www.example.com"));
    }

    ScopedPrompts prompts; // fails on a file dialog nobody expected
    winLinkDialog d;
    d.fill(LinkRequest{QStringLiteral("Home"), QString(), QString(), QString(), QString(), false});
    d.show();
    pressKey(d, Qt::Key_Tab);
    typeKeys(d, QStringLiteral("https://example.org/"));
    pressKey(d, Qt::Key_Tab);
    ASSERT_EQ(focusName(d), QStringLiteral("btnBrowse"));
    prompts->expect(QStringLiteral("openFile"), QString()); // cancelled: nothing changes
    pressKey(d, Qt::Key_Space);
    // Nothing left pending proves that Space really opened the file dialog.
    EXPECT_EQ(prompts->pendingExpectations(), 0);
    EXPECT_TRUE(d.isVisible());
    // The one expected file dialog is used up, so if Return opened another, the scripted prompts
    // would report it.
    pressKey(d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.WasCancelled);
    EXPECT_EQ(d.ResultURL, QStringLiteral("https://example.org/"));
}

TEST(LinkDialog, ControlsFollowTheWindowEdges)
{
    // The narrowest window (at least 500) leaves the target popup the width its longest row asks.
    const int narrowest = winLinkDialog().minimumWidth();
    EXPECT_GE(narrowest, 500);
    // With a minimum of 510, for example, the cut would be 40 and the target popup 160 wide
    // instead of 200.
    const int cut = 550 - narrowest; // what the narrowest window takes from the design width
    // The fields and the popup take up the change in width, Browse, OK and Cancel move with the
    // right edge, and the lower buttons move with the bottom. From 550 by 280 to 600 by 320, the
    // text width goes from 420 to 470 and OK from (375, 230) to (425, 270). Remove Link keeps its
    // left position of 20.
    const struct {
        QSize size;
        int textWidth, urlWidth, targetWidth, browseLeft;
        QPoint ok, cancel, remove;
    } cases[] = {
        {QSize(600, 320), 470, 390, 250, 510, QPoint(425, 270), QPoint(510, 270), QPoint(20, 270)},
        {QSize(narrowest, 280), 420 - cut, 340 - cut, 200 - cut, 460 - cut, QPoint(375 - cut, 230),
         QPoint(460 - cut, 230), QPoint(20, 230)},
        {QSize(550, 320), 420, 340, 200, 460, QPoint(375, 270), QPoint(460, 270), QPoint(20, 270)},
    };
    for (const auto &c : cases) {
        winLinkDialog d;
        d.show();
        d.resize(c.size);
        // The window system may apply a resize late, and the positions mean nothing until the size
        // has arrived.
        ASSERT_TRUE(testsupport::waitUntil([&] { return d.size() == c.size; }));
        EXPECT_EQ(d.txtLinkText()->width(), c.textWidth);
        EXPECT_EQ(d.txtTitle()->width(), c.textWidth);
        EXPECT_EQ(d.lblPreviewText()->width(), c.textWidth);
        EXPECT_EQ(d.txtURL()->width(), c.urlWidth);
        EXPECT_EQ(d.popTarget()->width(), c.targetWidth);
        EXPECT_EQ(d.btnBrowse()->x(), c.browseLeft);
        // Extra height goes to neither the rows nor the fields: Browse stays at 55 and the text
        // field stays 22 high.
        EXPECT_EQ(d.btnBrowse()->y(), 55);
        EXPECT_EQ(d.btnOK()->pos(), c.ok);
        EXPECT_EQ(d.btnCancel()->pos(), c.cancel);
        EXPECT_EQ(d.btnRemove()->pos(), c.remove);
        EXPECT_EQ(d.txtLinkText()->height(), 22);
    }
    winLinkDialog d;
    d.show();
    d.resize(900, 900);
    // Sizes beyond the limits are cut to them. The design height of 280 is also the minimum, so
    // the dialog can lose width but no height.
    EXPECT_EQ(d.size(), QSize(600, 320));
    d.resize(100, 100);
    EXPECT_EQ(d.size(), QSize(narrowest, 280));
}

} // namespace
