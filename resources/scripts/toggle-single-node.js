// Removes an element of tagName at the selection (the element, or its previous or next sibling), else runs
// the engine's editing command that inserts one. Where the page has the editing script and pageCommand
// names a command of its own (the rule's), that command runs instead.
(function (tagName, command, pageCommand) {
  if (pageCommand && window.__zovezurEdit) {
    window.__zovezurEdit[pageCommand]();
    return;
  }
  var selection = window.getSelection();
  var upper = tagName.toUpperCase();
  // A line break over a selection from one block into another: the page's own delete and insert.
  if (upper === 'BR' && window.__zovezurEdit && window.__zovezurEdit.breakAcross()) return;
  function findTarget(node, tagName) {
    if (!node) return null;
    if (node.nodeType !== 1) node = node.parentNode;
    if (!node) return null;
    if (node.tagName === tagName) return node;
    if (node.previousSibling && node.previousSibling.nodeType === 1 && node.previousSibling.tagName === tagName)
      return node.previousSibling;
    if (node.nextSibling && node.nextSibling.nodeType === 1 && node.nextSibling.tagName === tagName)
      return node.nextSibling;
    return null;
  }
  if (selection && selection.rangeCount > 0) {
    var target = findTarget(selection.anchorNode, upper);
    if (!target) target = findTarget(selection.focusNode, upper);
    if (target && target.parentNode) {
      target.parentNode.removeChild(target);
    } else {
      // The command's value is the empty text, not null: the engine would take null for the text "null"
      // and give a new rule the id "null".
      document.execCommand(command, false, '');
    }
  }
})
