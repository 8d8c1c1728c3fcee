// Answers "ul", "ol" or "" for the list around the selection's anchor (else its focus, else the engine's
// list state).
(function () {
  function findList(node) {
    while (node) {
      if (node.nodeType === 1 && (node.tagName === 'UL' || node.tagName === 'OL')) return node.tagName.toLowerCase();
      node = node.parentNode;
    }
    return '';
  }
  var selection = window.getSelection();
  if (selection && selection.rangeCount > 0) {
    var result = findList(selection.anchorNode);
    if (result === '') result = findList(selection.focusNode);
    if (result !== '') return result;
  }
  if (document.queryCommandState && document.queryCommandState('insertUnorderedList')) return 'ul';
  if (document.queryCommandState && document.queryCommandState('insertOrderedList')) return 'ol';
  return '';
})
