/*
 * Handles the two ends of a save whose encoding may have to change. Before the write, the text and
 * encoding are planned, with a question to the user if a character cannot be stored; after it, the
 * editor and the user are brought in line with what was written. The plan is all that passes
 * between the two steps, so the one written must be the one handed on.
 */
#include "app/charset_saving.h"

#include "app/win_main.h"
#include "document/page_charset.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"

std::optional<DocumentFile::SavePlan> planDocumentSave(const QString &text, DocumentFile::Encoding readIn)
{
    DocumentFile::SavePlan plan = DocumentFile::planSave(text, readIn);
    if (plan.unwritable.isEmpty())
        return plan;
    // Both values go into one arg() call, so a "%2" inside the declared name is not taken for a
    // place marker.
    const bool toUtf8 = Prompts::instance().question(
        QStringLiteral("The charset \"%1\" that the page declares cannot store \"%2\" where the page holds it: in a "
                       "script, a style sheet, a comment or a tag, a character reference would not be read as "
                       "that character.\n\nDeclare the charset UTF-8 and save the page as UTF-8?")
            .arg(plan.declared, plan.unwritable));
    if (!toUtf8)
        return std::nullopt;
    // Planned afresh from the caller's text with its declaration changed, so no character
    // references from the first plan are carried over.
    plan = DocumentFile::planSave(declareCharset(text, QStringLiteral("utf-8")), readIn);
    if (!plan.unwritable.isEmpty())
        return std::nullopt;
    // The user chose the change: there is nothing more to tell.
    plan.change = DocumentFile::SavePlan::Change::None;
    return plan;
}

void finishDocumentSave(winMain &w, const DocumentFile::SavePlan &plan)
{
    SourceEditor &editor = w.sourceEditor();
    // Compared first, so that a save which left the text alone adds no undo step.
    if (plan.text != editor.documentText())
        editor.replaceDocumentText(plan.text);
    Prompts &prompts = Prompts::instance();
    switch (plan.change) {
    case DocumentFile::SavePlan::Change::None: break;
    case DocumentFile::SavePlan::Change::NoFit:
        prompts.message(QStringLiteral("The document now holds characters that its Windows-1252 encoding cannot "
                                       "store, so it was saved as UTF-8."));
        break;
    case DocumentFile::SavePlan::Change::Declared:
        prompts.message(
            plan.written == DocumentFile::Encoding::Utf8
                ? QStringLiteral("The page declares the charset \"%1\", so it was saved as UTF-8, not in the "
                                 "Windows-1252 encoding its file was read in.")
                      .arg(plan.declared)
                : QStringLiteral("The page declares the charset \"%1\", so it was saved in that encoding, not as "
                                 "UTF-8.")
                      .arg(plan.declared));
        break;
    }
    if (plan.references > 0) {
        // The count includes the character named in the message, hence the minus one: 1 adds
        // nothing, 2 gives " and 1 other character", 5 gives " and 4 other characters".
        const QString more = plan.references == 1 ? QString()
            : plan.references == 2                ? QStringLiteral(" and 1 other character")
                                                  : QStringLiteral(" and %1 other characters").arg(plan.references - 1);
        prompts.message(QStringLiteral("The charset \"%1\" that the page declares cannot store \"%2\"%3, so the page "
                                       "now holds character references in their place.")
                            .arg(plan.declared, plan.firstReferenced, more));
    }
}
