// Collapses the page's selection onto its end and leaves it as the only range.
(function () {
  var sel = window.getSelection();
  if (sel.rangeCount > 0) {
    var range = sel.getRangeAt(0);
    range.collapse(false);
    sel.removeAllRanges();
    sel.addRange(range);
  }
})
