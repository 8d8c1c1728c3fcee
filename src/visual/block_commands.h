#pragma once

#include <QString>

// The visual page's block commands, a part of visualEditingScript that stands inside its closure (it uses
// that script's helpers: blockOf, isInline, quietly, editingHost, insertBlock...). Each command changes the
// nodes the user meant and nothing around them, as one page Undo step:
// - window.__zovezurEdit.heading(tag) gives the paragraph or heading at the selection the element tag,
//   keeping its attributes and content; text straight in a container (main, a division, an item, a term,
//   a cell) gets an element of its own inside the container. Each block the selection touches changes.
// - .indent() puts the block at the selection into a quote (a list item into a list inside the item
//   before it); .outdent() takes it out of the nearest quote or list, a list item that leaves its list
//   becoming a paragraph. No other block is split or copied.
// - .list(command) makes the blocks at the selection a list, changes the kind of the one list that holds
//   the caret, or (the command of that list's own kind) takes the selected items out of it as paragraphs.
// - .align(value) sets or, when it already has it, takes away the inline text-align of the nearest block
//   that holds the caret; a line of text straight in the body, or in a container beside other blocks,
//   gets a paragraph of its own for it.
// - .rule() takes away a rule at the selection, else puts one in as a block (a paragraph is split at the
//   caret, the new half without id; a term or item takes it at the caret). In a listing it is a line break.
// - Return in a listing is a line break in the listing.
// The changes the commands make are recorded as they are made; one engine edit in a journal element
// outside the body (never part of the document) stands for each on the engine's Undo stack, and its Undo
// and Redo take the change back and make it again, node for node, attribute order included.
const QString &blockCommandsScript();
