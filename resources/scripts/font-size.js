// Wraps the selected content in a new span with the font size; at a caret, the text typed next gets it.
(function (size) {
  var selection = window.getSelection();
  if (selection.rangeCount > 0 && !selection.isCollapsed) {
    var span = document.createElement('span');
    span.style.fontSize = size;
    // Over several blocks each block's part gets a span of its own: a span holding blocks would not be
    // kept by a parser as written.
    if (window.__zovezurEdit && window.__zovezurEdit.spansBlocks()) {
      window.__zovezurEdit.wrapEach(span);
      return;
    }
    var range = selection.getRangeAt(0);
    span.appendChild(range.extractContents());
    range.insertNode(span);
  } else if (selection.rangeCount > 0 && window.__zovezurEdit) {
    // At a caret: the size of what is typed next.
    window.__zovezurEdit.styleNext('font-size', size);
  }
})
