#include "dialogs/image/image_commands.h"

#include "app/win_main.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/background_refresh.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"

namespace {

// Asks about record's image (and its link when withLink), the document's file given for Browse.
std::optional<ImageResult> askImage(const winMain &w, const ImageInfo &record, bool withLink, bool offerRemove)
{
    const bool image = record.isExisting;
    const bool link = withLink && record.hasLink;
    return winImageDialog::GetImageInfo(
        ImageRequest{image ? record.src : QString(), image ? record.alt : QString(), image ? record.title : QString(),
                     image ? record.width : QString(), image ? record.height : QString(),
                     image ? record.align : QString(), image ? record.border : QStringLiteral("0"),
                     link ? record.linkURL : QString(), link ? record.linkTarget : QString(),
                     link ? record.linkTitle : QString(), offerRemove && image, w.document().currentFile});
}

void applyEdit(winMain &w, const ImageTextEdit &edit)
{
    SourceEditor &editor = w.sourceEditor();
    editor.replaceRange(int(edit.start), int(edit.end), edit.text);
    editor.setSelectionByIndex(int(edit.caret), int(edit.caret));
    editor.setFocus();
}

} // namespace

ImageInfo GetExistingImageInfo(winMain &w)
{
    switch (shownView(w)) {
    case View::Source: {
        const SourceEditor &editor = w.sourceEditor();
        return findImageAtCaret(editor.documentText(), editor.selectionStartIndex());
    }
    case View::Visual: {
        // A page that does not answer, or answers something else, has no image selected.
        const ScriptReply reply = w.visualView().evaluate(selectedImageQueryScript());
        return reply.kind == ScriptReply::Kind::Value ? imageInfoFromPageAnswer(reply.text) : ImageInfo();
    }
    case View::Preview: break;
    }
    return ImageInfo();
}

void RemoveImageRange(winMain &w, qint64 startPos, qint64 endPos)
{
    applyEdit(w, removeImageEdit(w.sourceEditor().textLength(), startPos, endPos));
}

void InsertImageAtCaret(winMain &w, const QString &markup)
{
    SourceEditor &editor = w.sourceEditor();
    applyEdit(w, insertImageEdit(editor.textLength(), editor.selectionStartIndex(), markup));
}

void ReplaceImageRange(winMain &w, qint64 startPos, qint64 endPos, const QString &markup)
{
    applyEdit(w, replaceImageEdit(w.sourceEditor().textLength(), startPos, endPos, markup));
}

void btnImage_Pressed(winMain &w)
{
    const ImageInfo record = GetExistingImageInfo(w);
    const std::optional<ImageResult> answer = askImage(w, record, true, true);
    if (!answer)
        return;
    // An image that a link wraps alone goes with its link: the answer holds the link too.
    const qint64 start = record.hasLink ? record.linkStart : record.startPos;
    const qint64 end = record.hasLink ? record.linkEnd : record.endPos;
    if (answer->removed) {
        if (record.isExisting)
            RemoveImageRange(w, start, end);
        return;
    }
    const QString markup = BuildImageHTML(*answer, record.keptAttributes, record.keptLinkAttributes);
    if (record.isExisting)
        ReplaceImageRange(w, start, end, markup);
    else
        InsertImageAtCaret(w, markup);
}

void btnBGImage_Pressed(winMain &w)
{
    // None of the three questions takes a blank answer, so an empty one is a cancel: it changes nothing.
    const QString address = winInputDialog::GetInput(QStringLiteral("Enter background image URL or path:"),
                                                     QStringLiteral("Background Image"), QStringLiteral("image.jpg"));
    if (address.isEmpty())
        return;
    const QString repeat =
        winInputDialog::GetInput(QStringLiteral("Background repeat (repeat, no-repeat, repeat-x, repeat-y):"),
                                 QStringLiteral("Background Repeat"), QStringLiteral("no-repeat"));
    if (repeat.isEmpty())
        return;
    const QString position =
        winInputDialog::GetInput(QStringLiteral("Background position (center, top, bottom, left, right):"),
                                 QStringLiteral("Background Position"), QStringLiteral("center"));
    if (position.isEmpty())
        return;
    const std::optional<QString> value = backgroundImageValue(address, repeat, position);
    if (!value) {
        Prompts::instance().message(QStringLiteral("The background image address cannot hold a line break."));
        return;
    }
    UpdateBodyStyle(w, QStringLiteral("background"), *value);
    UpdateWYSIWYGBackground(w);
}

void btnWYSIWYGImage_Pressed(winMain &w)
{
    const ImageInfo record = GetExistingImageInfo(w);
    const std::optional<ImageResult> answer = askImage(w, record, true, true);
    const bool selectedImage = record.isExisting && record.pageIndex >= 0;
    if (answer) {
        if (answer->removed) {
            if (selectedImage)
                runVisualCommand(w, removePageImageScript(record.pageIndex, record.hasLink));
        } else {
            const QString markup = visualImageMarkup(*answer, record.keptAttributes, record.keptLinkAttributes);
            if (selectedImage)
                runVisualCommand(w, replacePageImageScript(record.pageIndex, record.hasLink, markup));
            else
                InsertWYSIWYGHTML(w, markup);
        }
    }
    w.visualView().setFocus();
}

void btnWYSIWYGBGImage_Pressed(winMain &w)
{
    const ImageInfo record = GetExistingImageInfo(w);
    const std::optional<ImageResult> answer = askImage(w, record, false, false);
    if (answer && !answer->removed)
        InsertWYSIWYGHTML(w, visualBackgroundImageMarkup(*answer));
    w.visualView().setFocus();
}

void setupImageCommands(winMain &w)
{
    w.bindHandlers({
        {"btnImage_Pressed", btnImage_Pressed},
        {"btnBGImage_Pressed", btnBGImage_Pressed},
        {"btnWYSIWYGImage_Pressed", btnWYSIWYGImage_Pressed},
        {"btnWYSIWYGBGImage_Pressed", btnWYSIWYGBGImage_Pressed},
    });
}
