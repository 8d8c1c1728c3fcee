/*
 * Converts the source editor's text to HTML5 in place, alone or followed by formatting, and checks
 * its structure. The conversion commands share convertSource, which reads the text, converts it,
 * writes a changed result back and answers with an Outcome that decides what the caller does next.
 * The menu commands refuse to run on another tab, while the variant without a summary switches to
 * the Edit tab itself. The menu commands emit documentReplaced only when the text changed, and the
 * one that also formats does so after its undo step is closed.
 */
#include "html/html5_commands.h"

#include "app/win_main.h"
#include "html/conversion_measure.h"
#include "html/html5_conversion.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/format/format_commands.h"
#include "visual/view_switching.h"

namespace {

void message(const QString &text)
{
    Prompts::instance().message(text);
}

// Blank means there was nothing to convert and the user has been told. Done covers an unchanged
// result as well as a failure already reported. Replaced means the editor received the converted
// text.
enum class Outcome { Blank, Done, Replaced };

// What differs between the callers of convertSource. The blank text is shown without a null test,
// so it must be set.
struct ConversionMessages {
    const char *blank;
    const char *unchanged; // nullptr: nothing is shown
    bool summary;
};

// The pages are measured as the window's views lay them out, with the document's images and sheets.
MeasureSettings measureSettings(winMain &w)
{
    MeasureSettings s{};
    s.viewport = w.previewView().size();
    // A view without width or height gives the page no area to be laid out in, so the window's own
    // size stands in.
    if (s.viewport.isEmpty())
        s.viewport = w.size();
    s.folder = w.document().folder();
    s.boundMs = measureBound();
    return s;
}

// Converts the editor's text and writes a changed result back as one undo step; with a summary, the
// conversion is measured first.
Outcome convertSource(winMain &w, const ConversionMessages &m)
{
    try {
        SourceEditor *editor = &w.sourceEditor();
        const QString text = editor->documentText();
        if (text.trimmed().isEmpty()) {
            message(QString::fromUtf8(m.blank));
            return Outcome::Blank;
        }
        const Html5Conversion result = ConvertToHTML5(text, w.conversionLog, w.document().folder());
        if (result.error) {
            message(QStringLiteral("Error converting to HTML5: ") + *result.error);
            return Outcome::Done;
        }
        // Letter case is ignored: a result that differs only by <BR> becoming <br> counts as
        // unchanged and is not written back.
        if (result.text.compare(text, Qt::CaseInsensitive) == 0) {
            if (m.unchanged)
                message(QString::fromUtf8(m.unchanged));
            return Outcome::Done;
        }
        editor->replaceDocumentText(text, result.text);
        editor->setSelectionByIndex(0, 0);
        editor->setFocus();
        if (m.summary) {
            // The measurement compares the copy read before the replacement with the result, so it
            // does not depend on what the editor holds by now.
            const ConversionMeasurement measured = measureConversion(text, result.text, measureSettings(w));
            ShowConversionSummary(w, measured);
        }
        return Outcome::Replaced;
    } catch (...) {
        message(QStringLiteral("Error converting to HTML5: ") + currentExceptionMessage());
    }
    return Outcome::Done;
}

const ConversionMessages kMenuMessages = {"No HTML content to convert.",
                                          "Document is already HTML5 compliant or no changes were needed.", true};

bool onSourceTab(winMain &w)
{
    if (shownView(w) == View::Source)
        return true;
    message(QStringLiteral("HTML5 conversion is only available in the HTML Edit tab."));
    return false;
}

} // namespace

bool FormatConvertHTML5_Action(winMain &w)
{
    if (onSourceTab(w) && convertSource(w, kMenuMessages) == Outcome::Replaced)
        Q_EMIT w.documentReplaced(DocumentArrival::Document);
    return true;
}

bool FormatConverttoHTML5TidyAll_Action(winMain &w)
{
    if (!onSourceTab(w))
        return true;
    // Kept from before the conversion, to find out below whether the formatting led back to the
    // very same text.
    const QString original = w.sourceEditor().documentText();
    Outcome converted = Outcome::Done;
    QString before;
    {
        // The conversion and the formatting after it are one step of the editor's Undo.
        struct UndoStep {
            SourceEditor &editor;
            explicit UndoStep(SourceEditor &e) : editor(e) { editor.beginUndoAction(); }
            // Closing the step in the destructor keeps begin and end paired on each way out of the
            // block, including the early return for a blank document.
            ~UndoStep() { editor.endUndoAction(); }
            UndoStep(const UndoStep &) = delete;
            UndoStep &operator=(const UndoStep &) = delete;
        } step(w.sourceEditor());
        converted = convertSource(w, kMenuMessages);
        if (converted == Outcome::Blank)
            return true;
        // Read between the conversion and the formatting, so that a change made by the formatting
        // alone can be told apart afterwards.
        before = w.sourceEditor().documentText();
        formatDocumentPass(w);
    }
    if (converted == Outcome::Replaced && w.sourceEditor().documentText() == original) {
        // The formatting took back all the conversion changed: that step goes, so Undo takes back the last
        // change there was.
        w.sourceEditor().undo();
        return true;
    }
    // Formatting alone is reason enough to emit: when the conversion changed nothing but the
    // formatting did, the outcome is Done and the text differs from before.
    if (converted == Outcome::Replaced || w.sourceEditor().documentText() != before)
        Q_EMIT w.documentReplaced(DocumentArrival::Document);
    return true;
}

void ConverttoHTML5TidyAll(winMain &w)
{
    // The tab switch runs at once, inside this call, before the text is read.
    if (shownView(w) != View::Source)
        showView(w, View::Source);
    // Only a blank document stops here; after an unchanged or failed conversion the text is still
    // formatted. The nullptr keeps an unchanged result silent.
    if (convertSource(w, {"No content to convert.", nullptr, false}) == Outcome::Blank)
        return;
    formatDocumentTwice(w);
}

void ShowConversionSummary(winMain &w, const ConversionMeasurement &measured)
{
    message(conversionSummaryText(w.conversionLog, measuredFirstLine(measured)));
}

void ValidateHTML5Syntax(winMain &w)
{
    SourceEditor *editor = &w.sourceEditor();
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (int indicator = 0; indicator <= QsciScintillaBase::INDIC_MAX; ++indicator) {
        // Scintilla clears only the current indicator, so each number up to and including
        // INDIC_MAX is made current first. The length passed is in bytes, as Scintilla counts
        // positions.
        editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
        editor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0ul, length);
    }
    editor->setStatusText(html5StructureStatus(editor->documentText()));
}
