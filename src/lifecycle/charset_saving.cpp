#include "lifecycle/charset_saving.h"

#include "app/win_main.h"
#include "document/page_charset.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"

namespace {

// What cannot store a character: the charset the page declares, or the encoding of a page that declares
// none.
QString storeName(const DocumentFile::SavePlan &plan)
{
    return plan.declared.isEmpty() ? QStringLiteral("The Windows-1252 encoding of the file")
                                   : QStringLiteral("The charset \"%1\" that the page declares").arg(plan.declared);
}

} // namespace

QString invalidFileMessage(const QString &fileName, const DocumentFile::Fault &fault)
{
    const QString found = fault.bytes.size() == 1
        ? QStringLiteral("the byte %1").arg(QString::fromLatin1(fault.bytes.toHex().toUpper()))
        : QStringLiteral("the bytes %1").arg(QString::fromLatin1(fault.bytes.toHex(' ').toUpper()));
    const QString more = fault.count > 1 ? QStringLiteral(" (%1 places in all)").arg(fault.count) : QString();
    return QStringLiteral(
               "\"%1\" is not valid %2: line %3 holds %4, which is not %2 there%5.\n\nIt is open as %2 "
               "all the same, each byte (or UTF-16 unit) that is not valid shown as its value in a box. Save writes "
               "those bytes, and every byte of the text you do not edit, as they were.")
        .arg(fileName, fault.encoding, QString::number(fault.line), found, more);
}

void showInvalidBytes(SourceEditor &editor, const DocumentFile::Fault &fault)
{
    const bool utf16 = fault.encoding == QLatin1String("UTF-16");
    const auto represent = [&editor](char32_t c, const QString &shown) {
        const QByteArray character = QString::fromUcs4(&c, 1).toUtf8();
        if (shown.isEmpty())
            // The character goes as the first parameter.
            editor.SendScintilla(QsciScintillaBase::SCI_CLEARREPRESENTATION,
                                 static_cast<unsigned long>(reinterpret_cast<quintptr>(character.constData())), 0L);
        else
            editor.SendScintilla(QsciScintillaBase::SCI_SETREPRESENTATION, character.constData(),
                                 shown.toLatin1().constData());
    };
    for (char32_t b = 0; b < 0x100; ++b)
        represent(ByteEscapes::kByte + b,
                  fault.isValid() ? QString() : QStringLiteral("%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper());
    for (char32_t u = 0; u < ByteEscapes::kUnits; ++u)
        represent(ByteEscapes::kUnit + u,
                  !utf16 ? QString() : QStringLiteral("%1").arg(uint(0xD800 + u), 4, 16, QLatin1Char('0')).toUpper());
}

namespace {

// How a file of bytes that declares UTF-8 while it holds Windows-1252 bytes opens again, as the reading of
// the file finds it.
QString howItOpens(const QByteArray &bytes)
{
    DocumentFile::Encoding encoding;
    DocumentFile::Fault fault;
    DocumentFile::decode(bytes, &encoding, &fault);
    if (encoding == DocumentFile::Encoding::Windows1252)
        return QStringLiteral("opened again, it is read in Windows-1252 as before");
    if (fault.isValid())
        return QStringLiteral("opened again, it is read as UTF-8, and its characters outside ASCII as other "
                              "characters");
    const QString first = QString::fromLatin1(fault.bytes.toHex().toUpper());
    const QString shown = fault.count == 1
        ? QStringLiteral(" shows as its value in a box")
        : QStringLiteral(" and %1 more show as their values in boxes").arg(fault.count - 1);
    return QStringLiteral("opened again, it is read as UTF-8 and called not valid: the byte %1 on line %2%3")
        .arg(first, QString::number(fault.line), shown);
}

} // namespace

std::optional<DocumentFile::SavePlan> planDocumentSave(const QString &text, const DocumentFile::EscapePlaces &escapes,
                                                       const DocumentFile::Reading &was)
{
    using DocumentFile::Conversion;
    Prompts &prompts = Prompts::instance();
    DocumentFile::SavePlan plan = DocumentFile::planSave(text, escapes, was);
    if (plan.declaresUtf8) {
        const DocumentFile::SavePlan kept = DocumentFile::planSave(text, escapes, was, Conversion::AsRead);
        switch (prompts.choice(
            QStringLiteral("The page declares the charset \"%1\", but its file is in Windows-1252, the encoding it "
                           "was read in.\n\nSave as UTF-8 writes the whole page in UTF-8, as it declares. Keep "
                           "Windows-1252 writes your edits in Windows-1252 and leaves the rest of the file as it "
                           "is: the file then declares UTF-8 while it holds Windows-1252 bytes, and %2. Cancel "
                           "saves nothing.")
                .arg(plan.declared, howItOpens(kept.bytes)),
            {QStringLiteral("Save as &UTF-8"), QStringLiteral("&Keep Windows-1252"), QStringLiteral("Cancel")})) {
        case 0: return DocumentFile::planSave(text, escapes, was, Conversion::ToUtf8);
        case 1: plan = kept; break;
        default: return std::nullopt;
        }
    }
    if (!plan.unwritable.isEmpty()) {
        const bool toUtf8 = prompts.question(
            QStringLiteral("%1 cannot store \"%2\" where the page holds it: in a script, a style sheet, a comment "
                           "or a tag, a character reference would not be read as that character.\n\n%3")
                .arg(storeName(plan), plan.unwritable,
                     plan.declared.isEmpty()
                         ? QStringLiteral("Save the page as UTF-8?")
                         : QStringLiteral("Declare the charset UTF-8 and save the page as UTF-8?")));
        if (!toUtf8)
            return std::nullopt;
        // Only a page written in Windows-1252 or ASCII gets here: its text holds no characters that stand for
        // bytes, and the new declaration moves none.
        plan = DocumentFile::planSave(declareCharset(text, QStringLiteral("utf-8")), {}, was, Conversion::ToUtf8);
        if (!plan.unwritable.isEmpty() || plan.declaresUtf8)
            return std::nullopt;
        return plan;
    }
    if (plan.references > 0) {
        const QString more = plan.references == 1 ? QString()
            : plan.references == 2                ? QStringLiteral(" and 1 other character")
                                                  : QStringLiteral(" and %1 other characters").arg(plan.references - 1);
        prompts.message(QStringLiteral("%1 cannot store \"%2\"%3, so the page is saved with character references "
                                       "in their place.")
                            .arg(storeName(plan), plan.firstReferenced, more));
    }
    return plan;
}

void finishDocumentSave(winMain &w, const DocumentFile::SavePlan &plan)
{
    SourceEditor &editor = w.sourceEditor();
    if (plan.text != editor.documentText())
        editor.replaceDocumentText(plan.text);
}
