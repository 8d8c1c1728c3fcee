// Removes the font family of the nearest span around the anchor (else the focus), and the span when it is
// left without a style.
(function () {
  var selection = window.getSelection();
  function clearNearestFontFamily(node) {
    if (node && node.nodeType === 3) node = node.parentNode;
    while (node && node.nodeName !== 'SPAN') node = node.parentNode;
    if (node && node.style && node.style.fontFamily !== '') {
      node.style.fontFamily = '';
      if (!node.getAttribute('style')) {
        var parent = node.parentNode;
        while (node.firstChild) parent.insertBefore(node.firstChild, node);
        parent.removeChild(node);
      }
      return true;
    }
    return false;
  }
  if (selection.rangeCount > 0) {
    if (!clearNearestFontFamily(selection.anchorNode)) clearNearestFontFamily(selection.focusNode);
  }
})
