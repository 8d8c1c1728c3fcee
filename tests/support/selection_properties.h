#pragma once

// The properties of an edit over a selection that crosses blocks on the WYSIWYG tab, read on the saved file:
//   (a) a cut pasted back gives the original again, but for layout white space between blocks and the order
//       of a tag's attributes;
//   (b) every id and named anchor stays, none twice (for a cut, those it took may go with it);
//   (c) the blocks the selection starts and ends in keep their kind, their attributes and their place (the
//       end block may join the start block where a Delete, a cut or typing takes the text between them);
//   (d) nothing outside the selection's blocks changed: no element there, no byte of the file (layout white
//       space beside them aside), no container split, nothing entered an element around one end that did
//       not hold the other, and the text reads as before with what the command put at the selection.
// The page scripts pick the selection on the page shown and check a saved file as the engine parses a page
// (the page's own text is never what is compared). The checks of Undo and Redo are the caller's.

#include <QString>
#include <QStringList>

namespace testsupport {

// The commands given over a selection.
enum class SelectionEdit { Delete, Return, Typing, Paste, CutPaste };
inline constexpr SelectionEdit kSelectionEdits[] = {SelectionEdit::Delete, SelectionEdit::Return, SelectionEdit::Typing,
                                                    SelectionEdit::Paste, SelectionEdit::CutPaste};
const char *selectionEditName(SelectionEdit edit);
// What typing types and a paste pastes.
inline constexpr char kTypedText[] = "zq";
inline constexpr char kPastedLines[] = "zq\nxy";

// A script body for WebView::evaluate that picks a selection on the shown page from seed, from a text of
// one block into a text of another, places it, and answers it described as describeSelectionScript does
// (an empty text when the page has no two blocks with text).
QString pickSelectionScript(quint32 seed);
// A script body that answers the page's selection described for the checks, as JSON: where its ends stand,
// the blocks they stand in, a line for a report ("shape") and a call of the selection helpers that places it
// again ("helper").
QString describeSelectionScript();
// A script body that checks a saved file against the original of the shown page for a selection so
// described, after the command named (one of selectionEditName's, or "Cut" for the cut alone); marked is
// markedChanges(original, saved). Answers the failures as a JSON array of lines, each beginning with its
// property's letter; null when the page no longer has the original parsed (originalKey names it), which the
// call then has to give as original.
QString checkEditScript(const QString &originalKey, const QString *original, const QString &saved,
                        const QStringList &marked, const QString &selection, const char *edit);
// A short name of an original text, for checkEditScript.
QString originalKey(const QString &original);

// The original with a comment at each end of the part that saved changes, each at a token's edge (a
// script's text marked with its tags), layout white space and the order of attributes aside as
// layoutOnlyDifference has them: the part placed as early as it can be, and as late (where the two differ, as
// when a cut took "</dt><dd>...</dt><dd>" that could be read as starting at either); empty when the two are the
// same but for those.
QStringList markedChanges(const QString &original, const QString &saved);

// (a): empty when the two texts differ at most by white space alone between two tags one of which is a
// block's (not in preformatted text) and by the order of a start tag's attributes; else where they first
// differ.
QString layoutOnlyDifference(const QString &original, const QString &saved);

} // namespace testsupport
