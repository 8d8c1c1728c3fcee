// The image dialog as a widget: prefill, the ways it ends, validation, the preview, the aspect lock, the
// link completion, Browse and the layout.

#include "dialogs/image/image_dialog.h"
#include "platform/custom_button.h"
#include "support/dialog_keys.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::ScopedPrompts;

// Delivers a focus-out event straight to the field, so the work tied to leaving it (capturing the
// aspect ratio, completing a link) runs in a dialog that was not shown and has no real focus to
// lose. sendEvent is synchronous, so the caller can check the result on the next line.
void leave(QLineEdit *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
}

// An existing, linked image whose values probe what the dialog alters: the spaces around the
// address and the quotes in the alt text must survive as typed, while "TOP" and "_Parent" must
// come back in lower case, since those two are answered from the popups.
ImageRequest fullRequest()
{
    ImageRequest r;
    r.src = QStringLiteral(" pics/a.png ");
    r.alt = QStringLiteral("A \"quoted\" alt");
    r.title = QStringLiteral("T");
    r.width = QStringLiteral("50%");
    r.height = QStringLiteral("120px");
    r.align = QStringLiteral("TOP");
    r.border = QStringLiteral("2");
    r.linkURL = QStringLiteral("page.html");
    r.linkTarget = QStringLiteral("_Parent");
    r.linkTitle = QStringLiteral("L");
    r.isExisting = true;
    return r;
}

TEST(ImageDialog, NewDialogStartsEmptyWithItsPreviewAndOkDisabled)
{
    winImageDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert/Edit Image"));
    EXPECT_FALSE(d.btnOK()->isEnabled());
    EXPECT_TRUE(d.btnRemove()->isHidden());
    EXPECT_EQ(d.popAlignment()->currentText(), QStringLiteral("None"));
    EXPECT_EQ(d.popLinkTarget()->currentText(), QStringLiteral("Same Window"));
    // The count pins the row numbers used further down, such as row 2 for "_parent".
    EXPECT_EQ(d.popLinkTarget()->count(), 4);
    EXPECT_FALSE(d.chkMaintainAspect()->isChecked());
    EXPECT_EQ(d.txtBorder()->text(), QStringLiteral("0"));
    // The preview shows what OK would write: nothing stands in for the empty address and Alt Text.
    EXPECT_EQ(d.lblPreviewText()->text(), QStringLiteral("<img src=\"\" alt=\"\" border=\"0\" />"));
    EXPECT_EQ(d.lblPreviewText()->textFormat(), Qt::PlainText);
    // Zero stands for "no ratio captured"; the aspect lock scales nothing until a size field has
    // been left.
    EXPECT_EQ(d.OriginalAspectRatio, 0);
    // The buttons are Tab stops (a click leaves the focus where it was) and none is the default.
    for (CustomButton *b : {d.btnOK(), d.btnCancel(), d.btnRemove(), d.btnBrowse()}) {
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
        EXPECT_FALSE(b->isDefault() || b->autoDefault());
    }
}

TEST(ImageDialog, PrefillRunsTheChangeHandlersAndOkAnswersTheFieldsAsTheyStand)
{
    winImageDialog d;
    d.prefill(fullRequest());
    // The address keeps its outer spaces in the field, in the preview and in the answer. Trimming
    // at any of these three points would break one of the checks in this test.
    EXPECT_EQ(d.txtImageURL()->text(), QStringLiteral(" pics/a.png "));
    EXPECT_EQ(d.popAlignment()->currentText(), QStringLiteral("Top"));
    // The request says "_Parent", so the row is found without regard to case; the preview and the
    // answer then use the row's own spelling, "_parent".
    EXPECT_EQ(d.popLinkTarget()->currentIndex(), 2);
    EXPECT_FALSE(d.btnRemove()->isHidden());
    EXPECT_TRUE(d.btnOK()->isEnabled());
    // The preview pins the attribute order and the escaping: the quotes in the alt text become
    // &quot; so they cannot end the attribute, and the alignment is written as a style rather than
    // as an align attribute.
    EXPECT_EQ(d.lblPreviewText()->text(),
              QStringLiteral("<a href=\"page.html\" target=\"_parent\" title=\"L\"><img src=\" pics/a.png \" "
                             "alt=\"A &quot;quoted&quot; alt\" title=\"T\" width=\"50%\" height=\"120px\" "
                             "style=\"vertical-align:top;\" border=\"2\" /></a>"));
    EXPECT_EQ(d.txtLinkURL()->text(), QStringLiteral("page.html")) << "the prefill is not completed";

    d.btnOK()->click();
    const std::optional<ImageResult> r = d.result();
    // Stops the test here if there is no answer, because the lines below dereference the optional.
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->removed);
    EXPECT_EQ(r->src, QStringLiteral(" pics/a.png "));
    EXPECT_EQ(r->alt, QStringLiteral("A \"quoted\" alt"));
    EXPECT_EQ(r->width, QStringLiteral("50%"));
    EXPECT_EQ(r->height, QStringLiteral("120px"));
    EXPECT_EQ(r->align, QStringLiteral("top"));
    EXPECT_EQ(r->border, QStringLiteral("2"));
    EXPECT_EQ(r->linkURL, QStringLiteral("page.html"));
    EXPECT_EQ(r->linkTarget, QStringLiteral("_parent"));
    EXPECT_EQ(r->linkTitle, QStringLiteral("L"));

    // Unknown popup values select the first rows; an empty border keeps "0".
    winImageDialog other;
    // A request with values that match no row: "justify" is not an alignment offered here, and
    // "blank" lacks the underscore a target name needs. The border is left unset, so the field
    // must keep its starting "0" rather than be emptied.
    ImageRequest odd;
    odd.src = QStringLiteral("s");
    odd.align = QStringLiteral("justify");
    odd.linkTarget = QStringLiteral("blank");
    other.prefill(odd);
    EXPECT_EQ(other.popAlignment()->currentIndex(), 0);
    EXPECT_EQ(other.popLinkTarget()->currentIndex(), 0);
    EXPECT_EQ(other.txtBorder()->text(), QStringLiteral("0"));
    EXPECT_FALSE(other.btnOK()->isEnabled()) << "no alternative text yet";
}

TEST(ImageDialog, ThePreviewShowsExactlyWhatTheCommandWrites)
{
    // An existing image with attributes the dialog does not show, and no border of its own.
    ImageRequest r;
    r.src = QStringLiteral("a.png");
    r.alt = QStringLiteral("first");
    r.border = QStringLiteral("0");
    r.isExisting = true;
    // A kept attribute holds its name, its value and its source text. The source text is what gets
    // written back, which is why the expected markup below ends in class=c without quotes.
    r.writing.kept = {{QStringLiteral("class"), QStringLiteral("c"), QStringLiteral("class=c")}};
    // The capital IMG and the unquoted class differ from what the dialog would write itself, so a
    // preview that rebuilt the tag without need would show up at once.
    r.writing.existingMarkup = QStringLiteral("<IMG src=\"a.png\" alt=\"first\" class=c>");
    winImageDialog d;
    d.prefill(r);
    EXPECT_EQ(d.lblPreviewText()->text(), r.writing.existingMarkup) << "left as it opened, it stays as it is";

    // Changed, the image is written anew, with what it kept; changed back, it stays as it was.
    d.popAlignment()->setCurrentIndex(alignmentRow(u"center"));
    const QString centred = QStringLiteral("<img src=\"a.png\" alt=\"first\" style=\"display:block; margin-left:auto; "
                                           "margin-right:auto;\" border=\"0\" class=c />");
    EXPECT_EQ(d.lblPreviewText()->text(), centred);
    // Compares the preview with a direct call of the function that writes the markup, so the two
    // cannot drift apart. The lambda, called on the spot, builds the edited answer: the fields as
    // they opened, with the alignment alone changed to "center".
    EXPECT_EQ(d.lblPreviewText()->text(), imageMarkupWritten(r.writing, imageFieldsShown(r.fields()), [&] {
                  ImageResult a = imageFieldsShown(r.fields());
                  a.align = QStringLiteral("center");
                  return a;
              }()));
    // Back on row 0 the fields equal those the dialog opened with, so the existing markup must
    // return. The comparison is therefore with the opening state and not with whether an edit ever
    // took place.
    d.popAlignment()->setCurrentIndex(0);
    EXPECT_EQ(d.lblPreviewText()->text(), r.writing.existingMarkup);

    // "BG Img" writes no kept attribute and no border of 0; OK answers the fields as they opened.
    r.writing.form = ImageMarkupForm::Background;
    // The changed form needs a second dialog, because the first was prefilled before it was set.
    // The request still carries the class attribute and the border of "0", so their absence from
    // the next preview comes from the form alone.
    winImageDialog background;
    background.prefill(r);
    // An edit is needed to see the rewritten tag. Clearing the title again before OK brings the
    // fields back to their opening state, which imageLeftUnchanged must recognise.
    background.txtTitle()->setText(QStringLiteral("T"));
    EXPECT_EQ(background.lblPreviewText()->text(), QStringLiteral("<img src=\"a.png\" alt=\"first\" title=\"T\" />"));
    background.txtTitle()->clear();
    background.btnOK()->click();
    const std::optional<ImageResult> ok = background.result();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(imageLeftUnchanged(r.writing, imageFieldsShown(r.fields()), *ok));
}

TEST(ImageDialog, EveryOtherEndingAnswersNoTextsAndRemoveAnswersOnlyTheFlag)
{
    // Each row ends the dialog in its own way. The flag says whether that counts as a cancel;
    // removal is the one ending here that gives a result, so the same flag, negated, also predicts
    // WasRemoved and whether result() holds a value.
    const struct {
        const char *name;
        std::function<void(winImageDialog &)> end;
        bool cancelled;
    } endings[] = {
        {"Cancel", [](winImageDialog &d) { d.btnCancel()->click(); }, true},
        {"close box", [](winImageDialog &d) { d.close(); }, true},
        {"Escape",
         [](winImageDialog &d) {
             // The key press goes to the dialog itself, so the check does not depend on which
             // field has the focus.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &esc);
         },
         true},
        {"Remove Image", [](winImageDialog &d) { d.btnRemove()->click(); }, false},
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.name);
        winImageDialog d;
        d.prefill(fullRequest());
        // The dialog must be visible first, otherwise the check that the ending hides it would
        // pass without proving anything.
        d.show();
        // Leaves an edit behind, so that a removal which also passed on the field texts would be
        // caught by the empty title expected below.
        d.txtTitle()->setText(QStringLiteral("edited"));
        e.end(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.WasCancelled, e.cancelled);
        EXPECT_EQ(d.WasRemoved, !e.cancelled);
        const std::optional<ImageResult> r = d.result();
        EXPECT_EQ(r.has_value(), !e.cancelled);
        if (r) {
            EXPECT_TRUE(r->removed);
            EXPECT_EQ(r->src, QString());
            EXPECT_EQ(r->title, QString());
        }
    }
}

// While OK is grey, the dialog says which of the two fields it waits for.
TEST(ImageDialog, OkNeedsANonBlankAddressAndAlternativeTextAndSaysSo)
{
    winImageDialog d;
    // A child widget reports isVisible() as false until its window is shown, so the checks on the
    // label need an open dialog.
    d.show();
    EXPECT_TRUE(d.lblRequired()->isVisible());
    EXPECT_EQ(d.lblRequired()->text(), QStringLiteral("Fill in Image URL and Alt Text to enable OK."));
    // The rows run in order on one dialog, so OK is seen switching both ways: the fourth row
    // enables it and the fifth disables it again. Spaces alone count as blank, but spaces around a
    // real address do not. A null text marks the row where the label is hidden and its wording is
    // not checked.
    const struct {
        const char *url, *alt;
        bool enabled;
        const char *required;
    } cases[] = {
        {"a.png", "", false, "Fill in Alt Text to enable OK."},
        {"a.png", "  ", false, "Fill in Alt Text to enable OK."},
        {"  ", "A", false, "Fill in Image URL to enable OK."},
        {" a.png ", "A", true, nullptr},
        {"", "", false, "Fill in Image URL and Alt Text to enable OK."},
        {"", "A", false, "Fill in Image URL to enable OK."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.url) + "|" + c.alt);
        d.txtImageURL()->setText(QString::fromUtf8(c.url));
        d.txtAltText()->setText(QString::fromUtf8(c.alt));
        EXPECT_EQ(d.btnOK()->isEnabled(), c.enabled);
        EXPECT_EQ(d.lblRequired()->isVisible(), !c.enabled);
        if (c.required) {
            EXPECT_EQ(d.lblRequired()->text(), QString::fromUtf8(c.required));
        }
    }
    // The last row left the address empty, so OK is disabled at this point and must stay so
    // whatever the title and width hold.
    d.txtTitle()->setText(QStringLiteral("x"));
    d.txtWidth()->setText(QStringLiteral("x"));
    EXPECT_FALSE(d.btnOK()->isEnabled()) << "other fields never change OK";
}

TEST(ImageDialog, AspectLockFollowsTheCapturedRatioWithoutScalingItsOwnWrite)
{
    winImageDialog d;
    // With the lock off, the two sizes can be set independently. Neither setting the texts nor
    // ticking the box captures a ratio; leaving the field does, as the next steps show.
    d.txtWidth()->setText(QStringLiteral("300"));
    d.txtHeight()->setText(QStringLiteral("200"));
    d.chkMaintainAspect()->setChecked(true);
    d.txtWidth()->setText(QStringLiteral("150"));
    EXPECT_EQ(d.txtHeight()->text(), QStringLiteral("200")) << "no ratio captured yet";
    d.txtWidth()->setText(QStringLiteral("300"));
    leave(d.txtWidth());
    // 300 / 200 gives 1.5, the ratio of width to height that later edits are scaled by.
    EXPECT_DOUBLE_EQ(d.OriginalAspectRatio, 1.5);

    // An empty width gives nothing to scale, so the height keeps its last value instead of
    // becoming 0.
    d.txtWidth()->clear();
    EXPECT_EQ(d.txtHeight()->text(), QStringLiteral("200"));
    // Imitates typing 100 digit by digit. The height is the width divided by 1.5 with the fraction
    // dropped: 0.67 gives 0, 6.67 gives 6 and 66.67 gives 66. The ratio stays at 1.5 throughout,
    // so the rounding of one step does not carry into the next.
    for (const auto &[typed, height] : {std::pair{"1", "0"}, {"10", "6"}, {"100", "66"}}) {
        d.txtWidth()->setText(QString::fromLatin1(typed));
        // The height written by the lock must not trigger scaling in return: 10 gives a height of
        // 6, and 6 * 1.5 would turn the typed 10 into 9.
        EXPECT_EQ(d.txtWidth()->text(), QString::fromLatin1(typed));
        EXPECT_EQ(d.txtHeight()->text(), QString::fromLatin1(height));
    }
    // Leaving the field captures the ratio anew from the sizes as they stand, 100 / 66 or about
    // 1.515. A height of 80 then gives 121.2, cut to 121; the old ratio of 1.5 would have given
    // 120.
    leave(d.txtWidth());
    d.txtHeight()->setText(QStringLiteral("80"));
    EXPECT_EQ(d.txtWidth()->text(), QStringLiteral("121"));
    EXPECT_TRUE(d.lblPreviewText()->text().contains(QStringLiteral("width=\"121\" height=\"80\"")));

    d.chkMaintainAspect()->setChecked(false);
    d.txtWidth()->setText(QStringLiteral("500"));
    d.txtHeight()->setText(QStringLiteral("480"));
    leave(d.txtHeight());
    d.chkMaintainAspect()->setChecked(true);
    // The width already reads 500, and setting the same text again emits no change signal. Going
    // through 50 makes the second call a real change, which recomputes the height.
    d.txtWidth()->setText(QStringLiteral("50"));
    d.txtWidth()->setText(QStringLiteral("500"));
    // 500 / 480 has no exact binary value, so dividing 500 by it lands just under 480 and the cut
    // fraction leaves 479. A switch to rounding would change this number.
    EXPECT_EQ(d.txtHeight()->text(), QStringLiteral("479"));

    // Off: nothing follows; a huge number is clamped, not undefined.
    d.txtHeight()->setText(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(d.txtWidth()->text(), QStringLiteral("9223372036854775807"));
    d.chkMaintainAspect()->setChecked(false);
    d.txtWidth()->setText(QStringLiteral("7"));
    EXPECT_EQ(d.txtHeight()->text(), QStringLiteral("99999999999999999999"));
}

TEST(ImageDialog, LeavingTheLinkFieldCompletesABareAddress)
{
    winImageDialog d;
    QTest::keyClicks(d.txtLinkURL(), QStringLiteral(" example.com/a "));
    leave(d.txtLinkURL());
    EXPECT_EQ(d.txtLinkURL()->text(), QStringLiteral("http://example.com/a"));
    // The tag closes right after the address: with "Same Window" chosen and no link title, neither
    // a target nor a title attribute is written.
    EXPECT_TRUE(d.lblPreviewText()->text().startsWith(QStringLiteral("<a href=\"http://example.com/a\">")));
    // keyClicks inserts at the cursor, so the completed address has to be cleared first.
    // "page.html" is taken for a relative page and is left exactly as typed, spaces included.
    d.txtLinkURL()->clear();
    QTest::keyClicks(d.txtLinkURL(), QStringLiteral(" page.html "));
    leave(d.txtLinkURL());
    EXPECT_EQ(d.txtLinkURL()->text(), QStringLiteral(" page.html "));
}

TEST(ImageDialog, BrowseWritesTheRelativeAddressAndProposesAnAltText)
{
    QTemporaryDir dir;
    // The name holds the characters that matter in an address: a quote would end the attribute and
    // a # would start a fragment. They become %22 and %23 in the address, while the proposed alt
    // text keeps them plain and drops the extension.
    const QString picture = dir.filePath(QStringLiteral("a \"b\" #1.png"));
    testsupport::writeBytes(picture, "png");
    ScopedPrompts prompts;

    winImageDialog d;
    // The address is made relative to the folder of this file, so a picture beside it is reduced
    // to its bare name.
    d.documentFile = dir.filePath(QStringLiteral("page.html"));
    // Queues the file the open prompt will answer with; it has to be in place before the click,
    // which asks for it.
    prompts->expect(QStringLiteral("openFile"), picture);
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtImageURL()->text(), QStringLiteral("a %22b%22 %231.png"));
    EXPECT_EQ(d.txtAltText()->text(), QStringLiteral("a \"b\" #1"));
    EXPECT_TRUE(d.btnOK()->isEnabled());
    EXPECT_EQ(prompts->shown().last().text, QStringLiteral("Select Image File"));

    // A typed alternative text stays; a file gone, or a cancel, changes nothing.
    d.txtAltText()->setText(QStringLiteral("Mine"));
    const QString other = dir.filePath(QStringLiteral("sub/my_photo-1.final.png"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    testsupport::writeBytes(other, "png");
    prompts->expect(QStringLiteral("openFile"), other);
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtImageURL()->text(), QStringLiteral("sub/my_photo-1.final.png"));
    EXPECT_EQ(d.txtAltText()->text(), QStringLiteral("Mine"));
    // This file was not created, so choosing it must leave the address alone. The next prompt
    // answers with an empty path, which stands for a cancel, and the single check after both
    // clicks covers the two cases.
    prompts->expect(QStringLiteral("openFile"), dir.filePath(QStringLiteral("gone.png")));
    d.btnBrowse()->click();
    prompts->expect(QStringLiteral("openFile"), QString());
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtImageURL()->text(), QStringLiteral("sub/my_photo-1.final.png"));

    // Never saved: the full path.
    d.documentFile.clear();
    prompts->expect(QStringLiteral("openFile"), other);
    d.btnBrowse()->click();
    EXPECT_EQ(d.txtImageURL()->text(), other);
}

TEST(ImageDialog, LayoutAtItsSmallestAndLargestSizes)
{
    winImageDialog d;
    d.show();
    EXPECT_EQ(d.size(), QSize(600, 502));
    EXPECT_EQ(d.minimumSize(), QSize(600, 502));
    EXPECT_EQ(d.maximumSize(), QSize(700, 600));
    // Gives a widget's place in the dialog's own coordinates, whatever its parent is; geometry()
    // would be relative to a group box for a widget placed inside one.
    const auto at = [&](QWidget *w) { return QRect(w->mapTo(&d, QPoint(0, 0)), w->size()); };
    EXPECT_EQ(at(d.txtImageURL()), QRect(120, 20, 372, 22));
    EXPECT_EQ(at(d.btnBrowse()), QRect(500, 20, 80, 22));
    EXPECT_EQ(at(d.txtWidth()), QRect(85, 150, 60, 22));
    EXPECT_EQ(at(d.txtLinkURL()), QRect(120, 339, 450, 22));
    EXPECT_EQ(at(d.btnOK()), QRect(425, 457, 70, 30));
    EXPECT_EQ(at(d.lblPreviewText()), QRect(20, 245, 560, 57));

    d.resize(700, 600);
    // The new size may arrive through the event loop, so wait for it before measuring; otherwise
    // the checks below could read the old layout.
    ASSERT_TRUE(testsupport::waitUntil([&] { return d.size() == QSize(700, 600); }));
    // The dialog has grown by 100 across and 98 down. The address field takes the width, 372 to
    // 472, and Browse moves right by the same amount, from 500 to 600, which keeps the gap of 8
    // between them.
    EXPECT_EQ(at(d.txtImageURL()), QRect(120, 20, 472, 22));
    EXPECT_EQ(at(d.txtAltText()), QRect(120, 55, 560, 22));
    EXPECT_EQ(at(d.btnBrowse()), QRect(600, 20, 80, 22));
    EXPECT_EQ(at(d.grpDimensions()), QRect(20, 125, 280, 80));
    EXPECT_EQ(at(d.grpAlignment()), QRect(320, 125, 360, 80));
    // The popup and the border field keep their place and size: neither runs under "Border:".
    EXPECT_EQ(at(d.popAlignment()), QRect(330, 150, 100, 22));
    EXPECT_EQ(at(d.txtBorder()), QRect(505, 150, 60, 22));
    // The preview takes the height gained; the link's group keeps to the bottom, below it.
    EXPECT_EQ(at(d.lblPreviewText()), QRect(20, 245, 660, 155));
    EXPECT_EQ(at(d.grpLink()), QRect(20, 412, 660, 120));
    EXPECT_EQ(at(d.txtLinkURL()), QRect(120, 437, 550, 22));
    EXPECT_EQ(at(d.btnOK()), QRect(525, 555, 70, 30));
    EXPECT_EQ(at(d.btnCancel()), QRect(610, 555, 70, 30));
    EXPECT_EQ(at(d.btnRemove()), QRect(20, 555, 130, 30));
    EXPECT_EQ(at(d.txtWidth()), QRect(85, 150, 60, 22));
}

// Shows the dialog for a request, lets act work on it while it is open, and returns the answer.
// The request is held by reference, which is enough because the dialog has closed by the time this
// returns.
std::optional<ImageResult> imageAfter(const std::function<void(winImageDialog &)> &act, const ImageRequest &request)
{
    return testsupport::answerAfter<winImageDialog>(act, [&request] { return Prompts::showDialog(request); });
}

TEST(ImageDialog, FinishedWithKeysOnly)
{
    using testsupport::pressKey;
    using testsupport::typeKeys;
    // Filled inside the dialog but compared after it has closed.
    QStringList cycle;
    const std::optional<ImageResult> typed = imageAfter(
        [&](winImageDialog &d) {
            typeKeys(d, QStringLiteral("pics/a.png"));
            pressKey(d, Qt::Key_Return); // OK is not enabled yet: no alternative text
            EXPECT_TRUE(d.isVisible());
            pressKey(d, Qt::Key_Tab);
            // Two Tabs, because Browse sits between the address and the alt text.
            pressKey(d, Qt::Key_Tab);
            typeKeys(d, QStringLiteral("A cat"));
            cycle = testsupport::tabCycle(d);
            // tabCycle leaves the focus where it started, on the alt text, so five Tabs pass the
            // title, width, height and aspect box and reach the alignment popup.
            for (int i = 0; i < 5; ++i)
                pressKey(d, Qt::Key_Tab);
            EXPECT_EQ(testsupport::focusName(d), QStringLiteral("popAlignment"));
            pressKey(d, Qt::Key_Down); // Left
            // Return on the popup confirms the dialog with the row just chosen; OK is enabled by
            // now, as both required fields are filled.
            pressKey(d, Qt::Key_Return);
        },
        ImageRequest());
    // The fields top to bottom, the link's included, then OK and Cancel.
    EXPECT_EQ(cycle,
              (QStringList{"txtAltText", "txtTitle", "txtWidth", "txtHeight", "chkMaintainAspect", "popAlignment",
                           "txtBorder", "txtLinkURL", "popLinkTarget", "txtLinkTitle", "btnOK", "btnCancel",
                           "txtImageURL", "btnBrowse"}));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->src, QStringLiteral("pics/a.png"));
    EXPECT_EQ(typed->alt, QStringLiteral("A cat"));
    EXPECT_EQ(typed->align, QStringLiteral("left"));
    EXPECT_FALSE(typed->removed);

    // Return on a focused OK, Cancel or Remove Image presses it.
    ImageRequest existing;
    existing.src = QStringLiteral("a.png");
    existing.alt = QStringLiteral("A");
    existing.isExisting = true;
    // For an existing image Remove Image joins the Tab order after Cancel, so going backwards from
    // the address meets Remove Image, Cancel and OK in turn. Both flags are needed: a cancel gives
    // no answer at all, a removal gives one with empty texts.
    const struct {
        int backTabs; // Shift+Tab presses from the address field
        const char *button;
        bool answered, removed;
    } buttons[] = {{1, "btnRemove", true, true}, {2, "btnCancel", false, false}, {3, "btnOK", true, false}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button);
        const std::optional<ImageResult> r = imageAfter(
            [&](winImageDialog &d) {
                for (int i = 0; i < b.backTabs; ++i)
                    pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
                EXPECT_EQ(testsupport::focusName(d), QLatin1String(b.button));
                pressKey(d, Qt::Key_Return);
            },
            existing);
        ASSERT_EQ(r.has_value(), b.answered);
        if (r) {
            EXPECT_EQ(r->removed, b.removed);
            EXPECT_EQ(r->src, b.removed ? QString() : QStringLiteral("a.png"));
        }
    }
}

TEST(ImageDialog, GetImageInfoShowsTheRegisteredDialogAndAnswersHowItEnded)
{
    testsupport::QtPromptsInstalled qt;
    QString shownAlt;
    bool removeShown = false;
    // Has to be queued before GetImageInfo, which blocks until the dialog closes; the timer then
    // fires inside the dialog's own event loop. The locals captured by reference are still alive
    // at that point.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<winImageDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shownAlt = d->txtAltText()->text();
        removeShown = !d->btnRemove()->isHidden();
        d->txtWidth()->setText(QStringLiteral("64"));
        d->btnOK()->click();
    });
    ImageRequest request;
    request.src = QStringLiteral("a.png");
    request.alt = QStringLiteral("A");
    request.align = QStringLiteral("center");
    const std::optional<ImageResult> ok = winImageDialog::GetImageInfo(request);
    ASSERT_TRUE(ok.has_value()); // not cancelled
    EXPECT_FALSE(ok->removed);
    EXPECT_EQ(ok->width, QStringLiteral("64"));
    EXPECT_EQ(ok->align, QStringLiteral("center"));
    // The request set no border, so the answer carries the field's starting value.
    EXPECT_EQ(ok->border, QStringLiteral("0"));
    EXPECT_EQ(shownAlt, QStringLiteral("A"));
    EXPECT_FALSE(removeShown);

    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<winImageDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->close();
    });
    // The same request now describes an existing image, to show that closing the window gives no
    // answer even where a removal was on offer.
    request.align.clear();
    request.isExisting = true;
    const std::optional<ImageResult> closed = winImageDialog::GetImageInfo(request);
    EXPECT_FALSE(closed.has_value()); // cancelled: neither removed nor any text
}

} // namespace
