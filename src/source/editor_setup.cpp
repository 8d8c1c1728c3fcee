#include "source/editor_setup.h"

#include "app/win_main.h"
#include "platform/source_editor.h"

#include <QFont>

void SetupHTML5(winMain &w)
{
    SourceEditor *editor = w.ScintillaControlMBS1();
    editor->SendScintilla(QsciScintillaBase::SCI_SETLEXERLANGUAGE, 0UL, "hypertext");
    QFont font(QStringLiteral("Consolas"), 12);
    font.setStyleHint(QFont::Monospace);
    editor->setFont(font);
    editor->setMarginLineNumbers(0, true);
    editor->setMarginWidth(0, QStringLiteral("00000"));
}

void AddWordsForAutoComplete(winMain &w, const QString &words)
{
    w.AutoCompleteWords.append(words.split(QLatin1Char(' ')));
}
