// Applies the font stack to the selection: a new span around selected content, else, at a caret, to the
// text typed next (the editing page's own, else the engine's fontName command).
(function (stack) {
  var selection = window.getSelection();
  if (selection.rangeCount > 0 && !selection.isCollapsed) {
    var span = document.createElement('span');
    span.style.fontFamily = stack;
    // Over several blocks each block's part gets a span of its own: a span holding blocks would not be
    // kept by a parser as written.
    if (window.__zovezurEdit && window.__zovezurEdit.spansBlocks()) {
      window.__zovezurEdit.wrapEach(span);
      return;
    }
    var range = selection.getRangeAt(0);
    span.appendChild(range.extractContents());
    range.insertNode(span);
  } else if (window.__zovezurEdit) {
    window.__zovezurEdit.styleNext('font-family', stack);
  } else {
    document.execCommand('fontName', false, stack);
  }
})
