// Answers what the editing script's method answers for the arguments, or otherwise in a page without the
// editing script.
(function (method, args, otherwise) {
  var edit = window.__zovezurEdit;
  return edit ? edit[method].apply(edit, args) : otherwise;
})
