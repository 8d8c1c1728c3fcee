// The Size and Font Family popups' script: a CSS property of a span of its own.
// - With a value: the selected content goes into a new span of property: value (over several blocks each
//   block's part gets a span of its own: a span holding blocks would not be kept by a parser as written);
//   at a caret the text typed next gets it (the editing page's own), else, in a page without the editing
//   script, the engine's editing command engineCommand does (Font Family's fontName).
// - With value null: the property goes from the nearest span (where at is 'common', the nearest at or
//   above the selection's common ancestor, and only over a selection; else the nearest around the anchor,
//   or, where that has none, around the focus), and the span too when it is left without a style.
(function (property, value, engineCommand, at) {
  var selection = window.getSelection(), edit = window.__zovezurEdit;
  if (value === null) {
    if (selection.rangeCount === 0) return;
    if (at === 'common') {
      if (!selection.isCollapsed) clearNearest(selection.getRangeAt(0).commonAncestorContainer);
    } else if (!clearNearest(selection.anchorNode)) clearNearest(selection.focusNode);
    return;
  }
  if (selection.rangeCount > 0 && !selection.isCollapsed) {
    var span = document.createElement('span');
    span.style.setProperty(property, value);
    if (edit && edit.spansBlocks()) {
      edit.wrapEach(span);
      return;
    }
    var range = selection.getRangeAt(0);
    span.appendChild(range.extractContents());
    range.insertNode(span);
  } else if (edit) {
    if (selection.rangeCount > 0) edit.styleNext(property, value);
  } else if (engineCommand) {
    document.execCommand(engineCommand, false, value);
  }

  function clearNearest(node) {
    if (node && node.nodeType === 3) node = node.parentNode;
    while (node && node.nodeName !== 'SPAN') node = node.parentNode;
    if (!node || !node.style || node.style.getPropertyValue(property) === '') return false;
    node.style.removeProperty(property);
    if (!node.getAttribute('style')) {
      var parent = node.parentNode;
      while (node.firstChild) parent.insertBefore(node.firstChild, node);
      parent.removeChild(node);
    }
    return true;
  }
})
