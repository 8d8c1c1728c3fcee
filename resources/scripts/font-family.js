// Applies the font stack to the selection: a new span around selected content, else, at a caret, to the
// text typed next (the editing page's own, else the engine's fontName command).
(function (stack) {
  var selection = window.getSelection();
  if (selection.rangeCount > 0 && !selection.isCollapsed) {
    var range = selection.getRangeAt(0);
    var span = document.createElement('span');
    span.style.fontFamily = stack;
    span.appendChild(range.extractContents());
    range.insertNode(span);
  } else if (window.__zovezurEdit) {
    window.__zovezurEdit.styleNext('font-family', stack);
  } else {
    document.execCommand('fontName', false, stack);
  }
})
