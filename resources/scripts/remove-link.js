// Unlinks the page's link at index, keeping its content: the engine's own unlink command on a selection
// of the whole element, so that it is one undoable edit.
(function (index) {
  var a = document.getElementsByTagName('a')[index];
  if (!a) return;
  var range = document.createRange();
  range.selectNode(a);
  var selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  document.execCommand('unlink', false, null);
})
