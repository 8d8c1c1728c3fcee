// Removes the colour of the nearest coloured element around the anchor (else the focus): its inline colour
// and color attribute, and the element itself when it is a span or font left without attributes.
(function () {
  var selection = window.getSelection();
  function unwrap(node) {
    var parent = node.parentNode;
    while (node.firstChild) parent.insertBefore(node.firstChild, node);
    parent.removeChild(node);
  }
  function emptyStyle(node) {
    if (!node || !node.getAttribute) return true;
    var styleValue = node.getAttribute('style');
    return !styleValue || styleValue.trim() === '';
  }
  function clearColor(node) {
    while (node) {
      if (node.nodeType === 1) {
        var hasStyleColor = node.style && node.style.color;
        var hasAttrColor = node.getAttribute && node.getAttribute('color');
        if (hasStyleColor || hasAttrColor) {
          if (node.style) node.style.removeProperty('color');
          if (node.removeAttribute) {
            if (emptyStyle(node)) node.removeAttribute('style');
            node.removeAttribute('color');
          }
          if (node.tagName === 'SPAN' && (!node.attributes || node.attributes.length === 0)) unwrap(node);
          if (node.tagName === 'FONT' && (!node.attributes || node.attributes.length === 0)) unwrap(node);
          return true;
        }
      }
      node = node.parentNode;
    }
    return false;
  }
  if (selection) {
    var changed = clearColor(selection.anchorNode);
    if (!changed) clearColor(selection.focusNode);
  }
})
