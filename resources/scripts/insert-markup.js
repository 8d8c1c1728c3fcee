// Puts markup in at the selection through the editing script's insert (insertInline or insertBlock), or,
// in a page without the editing script, the engine's own insertHTML. Inline markup over a selection from
// one block into another goes in with both blocks kept (insertApart).
(function (insert, markup) {
  var edit = window.__zovezurEdit;
  if (!edit) document.execCommand('insertHTML', false, markup);
  else if (!(insert === 'insertInline' && edit.insertApart(markup))) edit[insert](markup);
})
