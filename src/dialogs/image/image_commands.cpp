#include "dialogs/image/image_commands.h"

#include "app/win_main.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "source/commands/source_text_commands.h"
#include "visual/background_refresh.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"

namespace {

// The request about record's image (and its link when withLink), the document's file given for Browse;
// form is how the command writes the answer.
ImageRequest imageRequest(const winMain &w, const ImageInfo &record, bool withLink, bool offerRemove,
                          ImageMarkupForm form)
{
    const bool image = record.isExisting;
    const bool link = withLink && record.hasLink;
    // The image's texts when there is one (else blank, border "0"), its link's when it stands with it.
    ImageFields shown;
    if (image)
        shown = record;
    else
        shown.border = QStringLiteral("0");
    shown.linkURL = link ? record.linkURL : QString();
    shown.linkTarget = link ? record.linkTarget : QString();
    shown.linkTitle = link ? record.linkTitle : QString();
    ImageRequest request{shown, offerRemove && image, w.document().currentFile, {}};
    request.writing.form = form;
    if (image) {
        request.writing.kept = record.keptAttributes;
        if (link)
            request.writing.keptLink = record.keptLinkAttributes;
        request.writing.existingMarkup = link ? record.linkMarkup : record.markup;
    }
    return request;
}

// Whether the answer leaves the existing image of request as it stands: then nothing is written.
bool leftUnchanged(const ImageRequest &request, const ImageResult &answer)
{
    return imageLeftUnchanged(request.writing, imageFieldsShown(request.fields()), answer);
}

// The markup the answer writes, as the dialog's preview showed it.
QString writtenMarkup(const ImageRequest &request, const ImageResult &answer)
{
    return imageMarkupWritten(request.writing, imageFieldsShown(request.fields()), answer);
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
        return findImageAtSelection(editor.documentText(), editor.selectionStartIndex(), editor.selectionEndIndex());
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
    // A caret inside a tag puts the image just after the tag.
    const qsizetype at = SourceText::insertionPoint(editor.documentText(), editor.selectionStartIndex());
    applyEdit(w, insertImageEdit(editor.textLength(), at, markup));
}

void ReplaceImageRange(winMain &w, qint64 startPos, qint64 endPos, const QString &markup)
{
    applyEdit(w, replaceImageEdit(w.sourceEditor().textLength(), startPos, endPos, markup));
}

void btnImage_Pressed(winMain &w)
{
    const ImageInfo record = GetExistingImageInfo(w);
    const ImageRequest request = imageRequest(w, record, true, true, ImageMarkupForm::Image);
    const std::optional<ImageResult> answer = winImageDialog::GetImageInfo(request);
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
    if (leftUnchanged(request, *answer)) {
        w.sourceEditor().setFocus();
        return;
    }
    const QString markup = writtenMarkup(request, *answer);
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
    UpdateBodyBackgroundImage(w, *value);
    UpdateWYSIWYGBackground(w);
}

void btnWYSIWYGImage_Pressed(winMain &w)
{
    const ImageInfo record = GetExistingImageInfo(w);
    const ImageRequest request = imageRequest(w, record, true, true, ImageMarkupForm::Image);
    const std::optional<ImageResult> answer = winImageDialog::GetImageInfo(request);
    const bool selectedImage = record.isExisting && record.pageIndex >= 0;
    if (answer && !leftUnchanged(request, *answer)) {
        if (answer->removed) {
            if (selectedImage)
                runVisualCommand(w, removePageImageScript(record.pageIndex, record.hasLink));
        } else {
            const QString markup = writtenMarkup(request, *answer);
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
    const ImageRequest request = imageRequest(w, record, false, false, ImageMarkupForm::Background);
    const std::optional<ImageResult> answer = winImageDialog::GetImageInfo(request);
    // The markup takes the place of the selection: a selected image left unchanged stays as it is.
    if (answer && !answer->removed && !leftUnchanged(request, *answer))
        InsertWYSIWYGHTML(w, writtenMarkup(request, *answer));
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
