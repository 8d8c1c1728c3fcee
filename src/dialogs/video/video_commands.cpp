/*
 * Connects the video dialog to the two editing views: it asks for a video, then inserts the markup
 * in the source, sends it to the visual page, or puts it in place of an existing element. The
 * three commands share askVideo, which passes the current document's file along with the request.
 * For an edit, the document's text is read once, and that same copy serves to find the element,
 * fill the dialog and build the new text.
 */
#include "dialogs/video/video_commands.h"

#include "app/win_main.h"
#include "dialogs/video/video_dialog.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "source/commands/source_commands.h"
#include "source/commands/source_text_commands.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"
#include "visual/window_title.h"

namespace {

// Without a second argument the dialog opens for a new video; with one it opens filled from that
// element. No value comes back when the user cancels.
std::optional<VideoResult> askVideo(winMain &w, std::optional<VideoInfo> existing = std::nullopt)
{
    return Prompts::showDialog(VideoRequest{std::move(existing), w.document().currentFile});
}

// The span must have been measured in this same text. Its end is exclusive: text.mid(span.end)
// starts with the first character after the element.
void replaceElement(winMain &w, const QString &text, const VideoElementSpan &span, const QString &videoMarkup)
{
    SourceEditor &editor = w.sourceEditor();
    // The line ends are converted before the caret is worked out, because CR LF makes the markup
    // longer. With span.start 10 and 60 converted characters the caret goes to 70, just after the
    // new element.
    const QString markup = SourceText::withLineEnds(videoMarkup, w.sourceEditor().lineEnd());
    const QString edited = text.left(span.start) + markup + text.mid(span.end);
    editor.replaceDocumentText(text, edited);
    const int caret = static_cast<int>(span.start + markup.size());
    editor.setSelectionByIndex(caret, caret);
    editor.ensureCursorVisible();
    editor.setFocus();
    UpdateWindowTitle(w);
}

} // namespace

void btnVideo_Pressed(winMain &w)
{
    const std::optional<VideoResult> video = askVideo(w);
    if (!video)
        return;
    InsertText(w, video->markup + QStringLiteral("\n")); // the document's line ends, as InsertText writes them
    UpdateWindowTitle(w);
}

void btnWYSIWYGVideo_Pressed(winMain &w)
{
    // A video is phrasing content: it goes in at the caret as one line, inside the block the caret stands
    // in, as the script text the page is given has no line ends.
    if (const std::optional<VideoResult> video = askVideo(w))
        InsertWYSIWYGHTML(w, QString(video->markup).remove(u'\r').remove(u'\n'));
}

// Finds the video element around the caret, opens the dialog on it and swaps in the answer.
// Outside the source view, or with no element at the caret, it shows a message and changes
// nothing.
void EditExistingVideo(winMain &w)
{
    switch (shownView(w)) {
    case View::Source: break;
    case View::Visual:
        Prompts::instance().message(QStringLiteral("Edit video functionality in WYSIWYG mode is not yet implemented. "
                                                   "Switch to Edit tab to edit existing videos."));
        return;
    case View::Preview:
        Prompts::instance().message(
            QStringLiteral("Edit video functionality is only available in Edit and WYSIWYG tabs."));
        return;
    }
    try {
        SourceEditor &editor = w.sourceEditor();
        const qsizetype caret = editor.selectionStartIndex();
        const QString text = editor.documentText();
        const std::optional<VideoElementSpan> span = findVideoElementAt(text, caret);
        if (!span) {
            Prompts::instance().message(QStringLiteral("No video element found at current cursor position. "
                                                       "Position cursor within a video element to edit it."));
            return;
        }
        // Only the element's own characters are parsed, so attributes elsewhere in the document
        // cannot be picked up. A span from 10 to 45 passes 35 characters.
        const VideoInfo info = ExtractVideoAttributes(QStringView(text).mid(span->start, span->end - span->start));
        const std::optional<VideoResult> video = askVideo(w, info);
        if (!video)
            return;
        // The text as the dialog found it: the element is replaced where it stood.
        replaceElement(w, text, *span, video->markup);
    } catch (...) {
        Prompts::instance().message(QStringLiteral("Error editing video: ") + currentExceptionMessage());
    }
}

void setupVideoCommands(winMain &w)
{
    w.bindHandlers({
        {"btnVideo_Pressed", btnVideo_Pressed},
        {"btnWYSIWYGVideo_Pressed", btnWYSIWYGVideo_Pressed},
    });
}
