// Toggles a wrapping element of tagName around the selection: unwraps the one whose shown content is what
// the user selected (white space aside; the innermost of such nested ones), or else wraps the selection in
// a new one (at a caret: a new one holding placeholder, read as HTML). The new element gets the style
// declarations, [property, value] pairs, in their order. The editable root is never unwrapped. A block
// element that would land in a paragraph, heading or inline element goes in beside it instead; over
// several blocks a block element goes around the whole blocks and a span (or a paragraph) into each.
(function (tagName, placeholder, style) {
  // The element taken away is the one whose shown content is what the user selected, white space aside:
  // nothing shows in it outside the selection, and nothing shows in the selection outside it. Of those
  // (nested ones with nothing around the inner one), the innermost. An element that shows more than the
  // selection (a word selected in a page's main section) stays, and the selection is wrapped instead.
  // The editable root itself is never taken away, or the page would lose its editable element.
  var selection = window.getSelection();
  function isHost(e) { return e.isContentEditable && !(e.parentElement && e.parentElement.isContentEditable); }
  function unwrap(node) {
    var parent = node.parentNode;
    while (node.firstChild) parent.insertBefore(node.firstChild, node);
    parent.removeChild(node);
  }
  // Whether nothing shows in the range: no text but white space, no picture, rule, control or embed.
  var shown = /^(IMG|PICTURE|VIDEO|AUDIO|IFRAME|OBJECT|EMBED|CANVAS|SVG|MATH|HR|INPUT|SELECT|TEXTAREA|BUTTON|METER|PROGRESS)$/;
  function blank(range) {
    if (range.collapsed) return true;
    var root = range.commonAncestorContainer;
    var walker = document.createTreeWalker(root.nodeType === 1 ? root : root.parentNode,
                                           NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (var node = walker.currentNode; node; node = walker.nextNode()) {
      if (!range.intersectsNode(node)) continue;
      if (node.nodeType === 3) {
        var from = node === range.startContainer ? range.startOffset : 0;
        var to = node === range.endContainer ? range.endOffset : node.data.length;
        if (/\S/.test(node.data.substring(from, to))) return false;
      } else if (shown.test(node.tagName.toUpperCase())) {
        var whole = document.createRange(); whole.selectNode(node);
        if (range.compareBoundaryPoints(Range.START_TO_START, whole) <= 0 &&
            range.compareBoundaryPoints(Range.END_TO_END, whole) >= 0) return false;
      }
    }
    return true;
  }
  function between(a, aOffset, b, bOffset) {
    var r = document.createRange(); r.setStart(a, aOffset); r.setEnd(b, bOffset); return r;
  }
  // The element's content is the selection, white space aside.
  function holdsSelection(element, range) {
    var inside = document.createRange(); inside.selectNodeContents(element);
    var end = element.childNodes.length;
    if (range.compareBoundaryPoints(Range.START_TO_START, inside) > 0 &&
        !blank(between(element, 0, range.startContainer, range.startOffset))) return false;
    if (range.compareBoundaryPoints(Range.END_TO_END, inside) < 0 &&
        !blank(between(range.endContainer, range.endOffset, element, end))) return false;
    if (range.compareBoundaryPoints(Range.START_TO_START, inside) < 0 &&
        !blank(between(range.startContainer, range.startOffset, element, 0))) return false;
    if (range.compareBoundaryPoints(Range.END_TO_END, inside) > 0 &&
        !blank(between(element, end, range.endContainer, range.endOffset))) return false;
    return true;
  }
  function selectedElement(range, tagName) {
    var candidates = [];
    function addAncestors(node) {
      for (; node; node = node.parentNode) {
        if (node.nodeType !== 1) continue;
        if (!node.isContentEditable || isHost(node)) return;
        if (node.tagName === tagName && candidates.indexOf(node) < 0) candidates.push(node);
      }
    }
    addAncestors(range.startContainer);
    addAncestors(range.endContainer);
    var root = range.commonAncestorContainer;
    if (root.nodeType !== 1) root = root.parentNode;
    var inner = root.getElementsByTagName(tagName);
    for (var i = 0; i < inner.length; ++i)
      if (range.intersectsNode(inner[i]) && inner[i].isContentEditable && !isHost(inner[i]) &&
          candidates.indexOf(inner[i]) < 0) candidates.push(inner[i]);
    var found = null;
    for (var k = 0; k < candidates.length; ++k)
      if ((!found || found.contains(candidates[k])) && holdsSelection(candidates[k], range)) found = candidates[k];
    return found;
  }
  // The elements of this command that stand as blocks, and whether a node is inside content that holds
  // only phrasing (a paragraph, a heading, a listing, an inline element) below the editable root.
  var BLOCKS = /^(DIV|SECTION|BLOCKQUOTE|P)$/;
  var PHRASING_ONLY = /^(P|H[1-6]|PRE)$/;
  function inPhrasing(node) {
    for (var n = node.nodeType === 1 ? node : node.parentNode; n && n.nodeType === 1; n = n.parentNode) {
      if (!n.isContentEditable || isHost(n)) return false;
      if (PHRASING_ONLY.test(n.tagName) || /^inline/.test(getComputedStyle(n).display)) return true;
    }
    return false;
  }
  if (selection && selection.rangeCount > 0) {
    var range = selection.getRangeAt(0);
    var element = selectedElement(range, tagName.toUpperCase());
    if (element) {
      unwrap(element);
    } else {
      var newElement = document.createElement(tagName.toLowerCase());
      style.forEach(function (d) { newElement.style.setProperty(d[0], d[1]); });
      var edit = window.__zovezurEdit;
      if (edit && edit.spansBlocks()) {
        // Over several blocks a parser keeps the wrap only around whole blocks (a division, a section, a
        // quote) or inside each block (a span; a paragraph, which holds no blocks, for each block's part).
        var upper = tagName.toUpperCase();
        if (BLOCKS.test(upper) && upper !== 'P') edit.wrapBlocks(newElement);
        else edit.wrapEach(newElement);
        return;
      }
      if (edit && BLOCKS.test(tagName.toUpperCase()) && inPhrasing(range.commonAncestorContainer)) {
        // A block in a paragraph, a heading or an inline element is not kept there by a parser: it goes in
        // as a block beside it (the paragraph split around the selection), with what was selected and the
        // links and other inline elements that hold it.
        if (selection.isCollapsed) {
          newElement.innerHTML = placeholder;
          edit.insertBlock(newElement.outerHTML);
        } else edit.wrapSelection(newElement);
        return;
      }
      if (selection.isCollapsed) {
        newElement.innerHTML = placeholder;
        range.insertNode(newElement);
      } else {
        newElement.appendChild(range.extractContents());
        range.insertNode(newElement);
      }
    }
  }
})
