// Sets the body's own style ([property, value] pairs) through the editing script, as a step of its Undo;
// a page without the editing script (the first, blank page) gets the declarations marked !important.
// Answers whether the page has the editing script.
(function (declarations) {
  var edit = window.__zovezurEdit;
  if (edit) edit.setBodyStyle(declarations);
  else declarations.forEach(function (d) { document.body.style.setProperty(d[0], d[1], 'important'); });
  return !!edit;
})
