// Removes the font size of the nearest span at or above the selection's common ancestor, and the span
// when it is left without a style.
(function () {
  var selection = window.getSelection();
  if (selection.rangeCount > 0 && !selection.isCollapsed) {
    var range = selection.getRangeAt(0);
    var node = range.commonAncestorContainer;
    if (node.nodeType === 3) node = node.parentNode;
    while (node && node.nodeName !== 'SPAN') node = node.parentNode;
    if (node && node.style.fontSize !== '') {
      node.style.fontSize = '';
      if (!node.getAttribute('style')) {
        var parent = node.parentNode;
        while (node.firstChild) parent.insertBefore(node.firstChild, node);
        parent.removeChild(node);
      }
    }
  }
})
