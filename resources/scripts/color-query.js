// Answers "true" when the selection's anchor or focus lies in an element with an inline colour or a color
// attribute, else "false".
(function () {
  function hasColor(node) {
    while (node) {
      if (node.nodeType === 1) {
        var styleValue = (node.style && node.style.color) ? node.style.color : '';
        var attrValue = node.getAttribute ? (node.getAttribute('color') || '') : '';
        if (styleValue !== '' || attrValue !== '') return true;
      }
      node = node.parentNode;
    }
    return false;
  }
  var selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return 'false';
  return (hasColor(selection.anchorNode) || hasColor(selection.focusNode)) ? 'true' : 'false';
})
