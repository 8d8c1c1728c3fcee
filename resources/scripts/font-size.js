// Wraps the selected content in a new span with the font size; at a caret, the text typed next gets it.
(function (size) {
  var selection = window.getSelection();
  if (selection.rangeCount > 0 && !selection.isCollapsed) {
    var range = selection.getRangeAt(0);
    var span = document.createElement('span');
    span.style.fontSize = size;
    span.appendChild(range.extractContents());
    range.insertNode(span);
  } else if (selection.rangeCount > 0 && window.__zovezurEdit) {
    // At a caret: the size of what is typed next.
    window.__zovezurEdit.styleNext('font-size', size);
  }
})
