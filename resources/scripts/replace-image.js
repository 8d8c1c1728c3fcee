// Puts markup in place of the body's image at index (or of the link around it, withLink), or deletes it
// when markup is null, and leaves the caret after the change. The node is replaced in the tree rather
// than through the page's editing commands, which would turn the blanks beside it into no-break spaces.
(function (index, withLink, markup) {
  var imgs = document.body ? document.body.getElementsByTagName('img') : [];
  var img = imgs[index];
  var node = img || null;
  if (img && withLink && img.parentElement && img.parentElement.tagName === 'A' && img.parentElement !== document.body)
    node = img.parentElement;
  if (!node) return;
  function caretAt(range) {
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  }
  var range;
  if (markup === null) {
    range = document.createRange();
    range.setStartBefore(node);
    node.parentNode.removeChild(node);
    caretAt(range);
    return;
  }
  var t = document.createElement('template');
  t.innerHTML = markup;
  var last = t.content.lastChild;
  node.parentNode.replaceChild(t.content, node);
  if (last) {
    range = document.createRange();
    range.setStartAfter(last);
    caretAt(range);
  }
})
