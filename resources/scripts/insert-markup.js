// Puts markup in at the selection through the editing script's insert (insertInline or insertBlock), or,
// in a page without the editing script, the engine's own insertHTML.
(function (insert, markup) {
  if (window.__zovezurEdit) window.__zovezurEdit[insert](markup);
  else document.execCommand('insertHTML', false, markup);
})
