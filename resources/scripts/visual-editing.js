// The visual view's editing behaviour, for the program's script world of every page it loads; called with
// the block commands (block-commands.js, which run inside it with its helpers) and the text of the
// editing page's own style element (look):
// - window.__zovezurEdit.insertInline(markup) and .insertBlock(markup) put markup in at the selection as
//   only itself: the engine's insertHTML makes the nodes (so that its Undo takes them back in one step),
//   in a place of its own where nothing around bends them, and they take the markup's own attributes and
//   content before they move to the caret. An inline insert leaves its block one element; a block insert
//   splits a paragraph or heading at the caret (the new half keeps no id), goes after a listing, beside
//   (never into) a link or other phrasing content, and copies nothing of its neighbours. An insert over a
//   selection, which the engine deletes first, is one step of the page's Undo, and the white space beside
//   it (a no-break space, a line end) stays as the text had it where it shows the same; an empty paragraph
//   that takes an insert gives up its line break (Undo gives it back).
// - The block commands (heading, indent, outdent, list, align, rule; see block-commands.js) change the
//   nodes themselves, each as one page Undo step.
// - The paragraph separator is p, and Return in text straight inside a container (main, section, div,
//   the body) starts a paragraph there instead of copying the container.
// - A white-space-only text between two tags that the engine drops beside an edit is put back when it
//   shows nothing where it stood, so the source keeps its own layout there.
// - Every edit (typing, Return, a paste, a deletion, a command run through mark-changed.js, which calls
//   .beginCommand() and .endCommand()) is mended as it ends: an element it made gives up an id (a named
//   anchor its name) another element holds, but an anchor a cut kept gives both up to the one its paste
//   brings back; a no-break space it wrote where there was white space is that white space again where
//   that shows the same; layout white space that typing took out of a text goes back where it shows
//   nothing. The texts of the engine's keep their lengths, so that its Undo still counts right.
// - A paste of plain text goes in as typed lines (each line break a Return), and copy, cut and a paste of
//   markup leave the editing page's own background out. A paste of markup that ends with a block of
//   another kind than the caret's (a heading) takes the rest of the caret's line into that block, as a
//   word processor does; Undo takes the paste back in one step.
// - .setBodyStyle(declarations) sets the body's own style (BG Color, BG Clear) as a step of the page's
//   Undo; .bodyStyleState() answers the steps in effect and .bodyStyleWritten(record) keeps what the
//   program last wrote of them (SyncFromWYSIWYGToHTML).
// - .place() answers the scroll position and the selection, .showPlace(place) shows them again on a page
//   loaded anew from the same source.
// - Every folded section (details) is open in the view while the page is edited; the file keeps its own.
(function (blockCommands, pageKeys, look) {
  if (window.__zovezurEdit) return;
  var E = {}, P = {}; // P: what the key rules (page-keys.js) are handed of this script's
  Object.defineProperty(window, '__zovezurEdit', { value: E });
  var MARK = 'data-zovezur-insert';
  var NEWLINE = '<br class="Apple-interchange-newline">';
  // Elements that stand as blocks of their own; other markup is phrasing content.
  var BLOCKS = /^(ADDRESS|ARTICLE|ASIDE|BLOCKQUOTE|DETAILS|DIALOG|DIV|DL|FIELDSET|FIGURE|FOOTER|FORM|H[1-6]|HEADER|HGROUP|HR|MAIN|MENU|NAV|OL|P|PRE|SECTION|TABLE|UL)$/;
  // Blocks that hold one paragraph of text: a block insert splits them instead of going inside.
  var PARAGRAPHS = /^(P|H[1-6]|ADDRESS)$/;
  // Blocks that hold other blocks: Return in text straight inside them starts a paragraph.
  var CONTAINERS = /^(ARTICLE|ASIDE|BLOCKQUOTE|BODY|CENTER|DETAILS|DIALOG|DIV|FIELDSET|FIGURE|FOOTER|FORM|HEADER|MAIN|NAV|SECTION)$/;
  var LOOK = look;
  // Content that takes clicks of its own, which a link cannot hold.
  var INTERACTIVE = 'a,audio,video,iframe,embed,object,button,input,select,textarea,label,details';

  function hostOf(node) {
    for (; node; node = node.parentNode)
      if (node.nodeType === 1 && node.isContentEditable && !(node.parentElement && node.parentElement.isContentEditable))
        return node;
    return null;
  }
  // (A ruby and its parts are phrasing content, whatever the display the engine gives them.)
  var RUBY_PARTS = /^(RUBY|RB|RT|RTC|RP)$/;
  function isInline(node) {
    if (node.nodeType !== 1) return true;
    if (RUBY_PARTS.test(node.tagName)) return true;
    var d = getComputedStyle(node).display;
    return d.indexOf('inline') === 0 || d.indexOf('ruby') === 0 || d === 'contents' || d === 'none';
  }
  // The innermost element around node that is not inline, the editing host at most.
  function blockOf(node, host) {
    for (var n = node; n && n !== host; n = n.parentNode) if (n.nodeType === 1 && !isInline(n)) return n;
    return host;
  }
  function outermost(node, tag, host) {
    var found = null;
    for (var n = node; n && n !== host; n = n.parentNode) if (n.nodeType === 1 && n.tagName === tag) found = n;
    return found;
  }
  function blank(n) { return n.nodeType === 3 && !/\S/.test(n.data); }
  function children(n) { return Array.prototype.slice.call(n.childNodes); }
  function elementsIn(e) { return [e].concat(Array.prototype.slice.call(e.querySelectorAll('*'))); }
  function undo() { document.execCommand('undo', false, null); }
  function enclosing(node, tags, host) {
    for (var n = node; n && n !== host; n = n.parentNode) if (n.nodeType === 1 && tags.test(n.tagName)) return n;
    return null;
  }
  // White space the engine drops beside an edit without any visible change, a white-space-only text
  // between two tags, is put back where it stood: the document keeps its own layout there. One that
  // shows where it stands was meant to go.
  function keepWhiteSpace(records) {
    records.forEach(function (m) {
      if (m.type !== 'childList' || m.removedNodes.length !== 1) return;
      var n = m.removedNodes[0], parent = m.target, prev = m.previousSibling, next = m.nextSibling;
      if (n.nodeType !== 3 || n.parentNode || !n.data.length || /\S/.test(n.data)) return;
      if ((prev && prev.nodeType !== 1) || (next && next.nodeType !== 1)) return;
      if (!parent.isConnected || !parent.isContentEditable) return;
      if ((prev && prev.parentNode !== parent) || (next && next.parentNode !== parent)) return;
      if ((prev ? prev.nextSibling : parent.firstChild) !== next) return;
      parent.insertBefore(n, next);
      var r = document.createRange();
      r.selectNodeContents(n);
      var shows = Array.prototype.some.call(r.getClientRects(), function (rect) { return rect.width > 0; });
      if (shows) parent.removeChild(n);
    });
    keeper.takeRecords();
  }
  var keeper = new MutationObserver(keepWhiteSpace);
  // Runs the program's own changes of the page (which take white space out on purpose) past the keeper,
  // after it has seen the engine's.
  function quietly(fn) {
    keepWhiteSpace(keeper.takeRecords());
    try {
      fn();
    } finally {
      keeper.takeRecords();
    }
  }
  function caretAt(node, offset) { window.getSelection().setBaseAndExtent(node, offset, node, offset); }
  function caretAfter(node) { caretAt(node.parentNode, children(node.parentNode).indexOf(node) + 1); }
  function rangeAt(pos) { var r = document.createRange(); r.setStart(pos.node, pos.offset); return r; }
  function before(node) { return { node: node.parentNode, offset: children(node.parentNode).indexOf(node) }; }
  function after(node) { return { node: node.parentNode, offset: children(node.parentNode).indexOf(node) + 1 }; }

  // The markup as the page parses it, without white space at its ends.
  function parse(markup) {
    var t = document.createElement('template');
    t.innerHTML = markup;
    var f = t.content;
    while (f.firstChild && blank(f.firstChild)) f.removeChild(f.firstChild);
    while (f.lastChild && blank(f.lastChild)) f.removeChild(f.lastChild);
    return f;
  }
  // What the engine is given: the same elements with no attributes (nothing of a floated block about an
  // image, nothing it could match to the styles around), each top-level element marked with its place.
  function engineCopy(fragment) {
    var box = document.createElement('div');
    box.appendChild(fragment.cloneNode(true));
    box.querySelectorAll('*').forEach(function (e) {
      while (e.attributes.length) e.removeAttribute(e.attributes[0].name);
    });
    var k = 0;
    for (var n = box.firstChild; n; n = n.nextSibling, ++k) if (n.nodeType === 1) n.setAttribute(MARK, String(k));
    return box.innerHTML;
  }
  function sameShape(nodes, wanted) {
    if (nodes.length !== wanted.length) return false;
    for (var i = 0; i < nodes.length; ++i) {
      var n = nodes[i], w = wanted[i];
      if (!n || n.nodeType !== w.nodeType || (n.nodeType !== 1 && n.nodeType !== 3)) return false;
      if (n.nodeType === 1 && (n.tagName !== w.tagName || n.getAttribute(MARK) !== String(i))) return false;
    }
    return true;
  }
  // The engine's nodes take the markup's own attributes and content. They are the engine's own, so its
  // Undo still takes them out whole. Answers the insert as kept for the engine's Redo (see remember).
  function fill(nodes, wanted) {
    for (var i = 0; i < nodes.length; ++i) {
      var n = nodes[i], w = wanted[i];
      if (n.nodeType === 3) {
        if (n.data !== w.data) n.data = w.data;
        continue;
      }
      while (n.attributes.length) n.removeAttribute(n.attributes[0].name);
      for (var a = 0; a < w.attributes.length; ++a) n.setAttribute(w.attributes[a].name, w.attributes[a].value);
      while (n.firstChild) n.removeChild(n.firstChild);
      while (w.firstChild) n.appendChild(w.firstChild);
    }
    return remember(nodes);
  }
  // An element's content for a comparison: inserted elements emptied, no-break spaces as spaces.
  function shape(e) {
    var c = e.cloneNode(true);
    c.querySelectorAll('[' + MARK + ']').forEach(function (m) { while (m.firstChild) m.removeChild(m.firstChild); });
    c.querySelectorAll('[id]').forEach(function (m) { m.removeAttribute('id'); });
    c.normalize();
    return c.innerHTML.replace(/&nbsp;/g, ' ');
  }
  function shapeOf(range) {
    var d = document.createElement('div');
    d.appendChild(range.cloneContents());
    return shape(d);
  }
  // The character beside a boundary point in its text, '' where there is none.
  function charBeside(pos, beforeIt) {
    var node = pos.node, offset = pos.offset;
    if (node.nodeType !== 3) {
      node = beforeIt ? node.childNodes[offset - 1] : node.childNodes[offset];
      if (!node || node.nodeType !== 3) return '';
      offset = beforeIt ? node.data.length : 0;
    }
    var i = beforeIt ? offset - 1 : offset;
    return i >= 0 && i < node.data.length ? node.data.charAt(i) : '';
  }
  // A space that the engine turned into a no-break space at the edge of an edit becomes a space again; the
  // engine's Redo, which writes its own text again, gets it as a mended one (mendedAgain).
  function restoreSpace(node, atEnd) {
    while (node && node.nodeType === 1) node = atEnd ? node.lastChild : node.firstChild;
    if (!node || node.nodeType !== 3 || !node.data.length) return;
    var i = atEnd ? node.data.length - 1 : 0;
    if (node.data.charAt(i) !== '\u00a0') return;
    var engine = node.data;
    node.replaceData(i, 1, ' ');
    mended.push({ text: node, engine: engine, mended: node.data });
  }
  // The white space (spaces, no-break spaces, line ends) beside a boundary point in its text, and that text.
  function runBeside(pos, beforeIt) {
    var node = pos.node, offset = pos.offset;
    if (node.nodeType !== 3) {
      node = beforeIt ? node.childNodes[offset - 1] : node.childNodes[offset];
      if (!node || node.nodeType !== 3) return { text: '', node: null };
      offset = beforeIt ? node.data.length : 0;
    }
    var m = beforeIt ? /[ \u00a0\t\n\r\f]*$/.exec(node.data.slice(0, offset)) : /^[ \u00a0\t\n\r\f]*/.exec(node.data.slice(offset));
    return { text: m[0], node: node };
  }
  // The white space that stood beside an inline insert, which the engine rewrote in its own way (a space
  // for the no-break space the text had, a space for its line end), is as it was again where it shows the
  // same: between the inserted node, which shows no white space at that edge, and what stood past it (a
  // character of the text, or what stands beyond the text that held it). The engine's own no-break space
  // stays where the white space would no longer show. The engine's Redo writes its own text again: the
  // text gets what was put back as a mended one (mendedAgain).
  function restoreRun(node, atEnd, was) {
    var inserted = atEnd ? node && node.nextSibling : node && node.previousSibling, run = was && was.text;
    while (node && node.nodeType === 1) node = atEnd ? node.lastChild : node.firstChild;
    if (!run || !node || node.nodeType !== 3 || !inserted || !isInline(inserted)) return false;
    var edge = inserted.textContent.charAt(atEnd ? 0 : inserted.textContent.length - 1);
    if (!inserted.textContent.length || /[ \u00a0\t\n\r\f]/.test(edge)) return false;
    var m = atEnd ? /[ \u00a0\t\n\r\f]+$/.exec(node.data) : /^[ \u00a0\t\n\r\f]+/.exec(node.data);
    if (!m || m[0].length !== run.length || (m[0].length === node.data.length && node !== was.node)) return false;
    if (m[0] !== run) {
      var engine = node.data;
      node.replaceData(m.index, run.length, run);
      mended.push({ text: node, engine: engine, mended: node.data });
    }
    return true;
  }
  // Which edges of the selection have a space beside them, and the white space there, before anything is
  // deleted.
  function edgeSpaces(sel) {
    var r = sel.getRangeAt(0), start = { node: r.startContainer, offset: r.startOffset };
    var end = { node: r.endContainer, offset: r.endOffset };
    return { before: charBeside(start, true) === ' ', after: charBeside(end, false) === ' ',
             runBefore: runBeside(start, true), runAfter: runBeside(end, false) };
  }
  function restoreSpaces(spaces, left, right) {
    if (!restoreRun(left, true, spaces.runBefore) && spaces.before) restoreSpace(left, true);
    if (!restoreRun(right, false, spaces.runAfter) && spaces.after) restoreSpace(right, false);
  }

  // The engine inserts into a harbour: an empty block of its own beside where the nodes belong, where
  // nothing around bends what it inserts (no paragraph to split, no inline style to step out of, no
  // listing). Its nodes, filled, then move to pos. Answers them, or null (nothing changed).
  function viaHarbour(fragment, parent, next, pos) {
    var wanted = children(fragment);
    var harbour = document.createElement('div');
    harbour.setAttribute('style', 'display:block;white-space:pre-wrap');
    var placeholder = document.createElement('br');
    harbour.appendChild(placeholder);
    parent.insertBefore(harbour, next);
    caretAt(harbour, 0);
    var did = document.execCommand('insertHTML', false, engineCopy(fragment));
    var nodes = children(harbour).filter(function (n) { return n !== placeholder; });
    var ok = harbour.isConnected && sameShape(nodes, wanted);
    // The engine may have put its nodes outside the harbour (out of a paragraph a table stands in).
    if (!ok && (did || (harbour.isConnected && nodes.length))) undo();
    harbour.remove();
    if (!ok) return null;
    var h, cut = pos.node.nodeType === 3 && pos.offset > 0 && pos.offset < pos.node.data.length ? pos.node : null;
    quietly(function () {
      h = fill(nodes, wanted);
      var target = rangeAt(pos), f = document.createDocumentFragment();
      nodes.forEach(function (n) { f.appendChild(n); });
      target.insertNode(f);
    });
    h.harbour = true;
    h.parent = nodes[0].parentNode;
    h.previous = nodes[0].previousSibling;
    h.next = nodes[nodes.length - 1].nextSibling;
    if (cut) h.cut = { left: cut, right: h.next, joined: false };
    return nodes;
  }
  // A text that the nodes of an insert through a harbour went into is cut in two by the page, not by the
  // engine, whose Undo of the steps before the insert (the delete of a selection) counts in the whole text:
  // once Undo takes the nodes out, the two halves are one text again; Redo cuts it again where it was cut,
  // each half as the command left it.
  function joinCut(h) {
    var c = h.cut;
    if (!c || c.joined || !c.left.isConnected || c.left.nextSibling !== c.right || c.right.nodeType !== 3) return;
    var sel = window.getSelection(), at = null, length = c.left.data.length;
    if (sel.rangeCount) at = [sel.anchorNode, sel.anchorOffset, sel.focusNode, sel.focusOffset];
    c.leftData = c.left.data;
    c.rightData = c.right.data;
    quietly(function () {
      c.left.appendData(c.right.data);
      c.right.remove();
    });
    c.joined = true;
    if (!at) return;
    var point = function (node, offset) { return node === c.right ? [c.left, length + offset] : [node, offset]; };
    var a = point(at[0], at[1]), f = point(at[2], at[3]);
    sel.setBaseAndExtent(a[0], a[1], f[0], f[1]);
  }
  function cutAgain(h) {
    var c = h.cut;
    if (!c || !c.joined || !c.left.isConnected || c.left.data.length !== c.leftData.length + c.rightData.length) return;
    c.left.data = c.leftData;
    c.right.data = c.rightData;
    c.left.parentNode.insertBefore(c.right, c.left.nextSibling);
    c.joined = false;
  }
  // The engine's Undo of its insert of nodes the page then filled (see fill) takes away the attributes the
  // page gave them, and its Redo brings the nodes back without them; the nodes of an insert through a
  // harbour it would put back into the harbour, which is gone, so that nothing comes back. The page gives
  // them back as they were when Undo took them out (noted after every edit and every Undo and Redo, the
  // page's own steps' too), where they stood. One mark for each step the engine's Undo took back, the
  // latest last, as the engine keeps them for Redo: the filled insert it took out of the page, if any, and
  // the command of several steps it belongs to (see oneUndoStep); a new edit starts again, as the engine's
  // Redo does. Seen first of all as each edit ends (by the page's handler of edits, below).
  // The mark the current Undo pushed or its Redo took; the command whose further steps are being taken back.
  var filled = [], takenBack = [], undoneMark = null, redoneMark = null, stepsOf = null;
  // An element's attributes in their order, and the element given such a list again.
  function attributesOf(e) {
    return Array.prototype.map.call(e.attributes, function (a) { return [a.name, a.value]; });
  }
  function setAttributes(e, list) {
    if (JSON.stringify(attributesOf(e)) === JSON.stringify(list)) return;
    while (e.attributes.length) e.removeAttribute(e.attributes[0].name);
    list.forEach(function (a) { e.setAttribute(a[0], a[1]); });
  }
  function topAttributes(nodes) { return nodes.map(function (n) { return n.nodeType === 1 ? attributesOf(n) : null; }); }
  function remember(nodes) {
    var h = { nodes: nodes, attributes: topAttributes(nodes), shown: true, harbour: false };
    filled.push(h);
    if (filled.length > 16) filled.shift();
    return h;
  }
  function outOfPage(h) { return h.nodes.every(function (n) { return !n.isConnected; }); }
  function inPage(h) { return h.nodes.every(function (n) { return n.isConnected; }); }
  // Notes which inserts the page shows now, and the attributes of those: what Redo of them brings back.
  function noteFilled() {
    filled.forEach(function (h) {
      h.shown = !outOfPage(h);
      if (h.shown) h.attributes = topAttributes(h.nodes);
    });
  }
  function giveAttributes(h) {
    h.nodes.forEach(function (n, i) { if (h.attributes[i]) setAttributes(n, h.attributes[i]); });
  }
  // Before the node that followed them, else after the one before them; false where neither stands.
  function placeAgain(h) {
    cutAgain(h);
    var parent = h.parent, next;
    if (h.previous && h.previous.parentNode === parent) next = h.previous.nextSibling;
    else if (!h.previous) next = parent.firstChild;
    else if (h.next && h.next.parentNode === parent) next = h.next;
    else if (!h.next) next = null;
    else return false;
    if (!parent.isConnected) return false;
    h.nodes.forEach(function (n) { parent.insertBefore(n, next); });
    return true;
  }
  function historySeen(e) {
    if (e.inputType === 'historyUndo') {
      var gone = null;
      for (var k = filled.length - 1; k >= 0; --k) {
        var h = filled[k];
        if (h.shown && outOfPage(h)) {
          h.shown = false;
          joinCut(h);
          if (!gone) gone = h;
        } else if (!h.shown && inPage(h)) {
          h.shown = true;
        }
      }
      undoneMark = { filled: gone, command: stepsOf };
      takenBack.push(undoneMark);
      noteFilled();
    } else if (e.inputType === 'historyRedo') {
      redoneMark = takenBack.pop() || null;
      var again = redoneMark && redoneMark.filled;
      if (again) {
        quietly(function () {
          if (again.harbour && outOfPage(again) && placeAgain(again)) giveAttributes(again);
          else if (inPage(again)) giveAttributes(again);
        });
      }
      noteFilled();
    } else {
      takenBack = [];
      noteFilled();
    }
  }
  // The harbour goes into the block at pos, next to the child that holds pos.
  function atPosition(fragment, pos, host, spaces) {
    var block = blockOf(pos.node, host), next;
    if (pos.node === block) next = block.childNodes[pos.offset] || null;
    else {
      next = pos.node;
      while (next.parentNode !== block) next = next.parentNode;
      next = next.nextSibling;
    }
    var nodes = viaHarbour(fragment, block, next, pos);
    if (nodes) restoreSpaces(spaces, nodes[0].previousSibling, nodes[nodes.length - 1].nextSibling);
    return nodes;
  }

  // A selection inside one text: the engine replaces it where it stands, when it does no more than that.
  function replaceText(fragment, range, host, spaces) {
    var text = range.startContainer, p = text.parentNode;
    if (text !== range.endContainer || text.nodeType !== 3 || !p || p === host) return null;
    var wanted = children(fragment), copy = engineCopy(fragment);
    var expected = p.cloneNode(false), box = document.createElement('div');
    box.innerHTML = copy;
    children(p).forEach(function (n) {
      if (n !== text) { expected.appendChild(n.cloneNode(true)); return; }
      expected.appendChild(document.createTextNode(text.data.slice(0, range.startOffset)));
      while (box.firstChild) expected.appendChild(box.firstChild);
      expected.appendChild(document.createTextNode(text.data.slice(range.endOffset)));
    });
    var parent = p.parentNode, prev = p.previousSibling, next = p.nextSibling;
    document.execCommand('insertHTML', false, copy);
    var nodes = [], first = p.querySelector('[' + MARK + '="0"]');
    for (var n = first; n && nodes.length < wanted.length; n = n.nextSibling) nodes.push(n);
    var ok = first && first.parentNode === p && p.parentNode === parent && p.previousSibling === prev
      && p.nextSibling === next && sameShape(nodes, wanted) && shape(p) === shape(expected);
    if (!ok) {
      undo();
      return null;
    }
    quietly(function () { fill(nodes, wanted); });
    restoreSpaces(spaces, nodes[0].previousSibling, nodes[nodes.length - 1].nextSibling);
    return nodes;
  }

  // A selection over more than one text (two paragraphs): the engine deletes it and puts the nodes in at
  // the caret, in one step, which its Undo takes back whole; the nodes then take the markup's own attributes
  // and content. Where the engine bends them (wraps them in an element of its own), nothing changes.
  function replaceSelection(fragment, host, spaces) {
    var wanted = children(fragment), range = window.getSelection().getRangeAt(0);
    var around = range.commonAncestorContainer;
    if (around.nodeType !== 1) around = around.parentNode;
    var existed = new Set(elementsIn(around));
    var giveBack = takePageLook();
    try {
      document.execCommand('insertHTML', false, engineCopy(fragment));
    } finally {
      giveBack();
    }
    var first = host.querySelector('[' + MARK + '="0"]'), nodes = [];
    for (var n = first; n && nodes.length < wanted.length; n = n.nextSibling) nodes.push(n);
    var ok = first && existed.has(first.parentNode) && sameShape(nodes, wanted);
    if (!ok) {
      if (first || window.getSelection().isCollapsed) undo(); // the engine did something
      return null;
    }
    quietly(function () { fill(nodes, wanted); });
    restoreSpaces(spaces, nodes[0].previousSibling, nodes[nodes.length - 1].nextSibling);
    return nodes;
  }

  function selectionPos(sel) {
    var r = sel.getRangeAt(0);
    return { node: r.startContainer, offset: r.startOffset };
  }
  // The editing host of the selection; null where the selection cannot be edited.
  function editingHost(sel) {
    if (!sel.rangeCount) return null;
    var node = sel.getRangeAt(0).startContainer;
    var element = node.nodeType === 1 ? node : node.parentElement;
    return element && element.isContentEditable ? hostOf(node) : null;
  }

  // The link around node: an <a> with an href (one without only names a place, or is the parser's copy of
  // such an anchor left open before the block).
  function linkAround(node, host) {
    for (var n = node; n && n !== host; n = n.parentNode)
      if (n.nodeType === 1 && n.tagName === 'A' && n.hasAttribute('href')) return n;
    return null;
  }
  // The <a> without href that holds the whole range (null where none does, or a link stands inside it).
  function namedAnchorHolding(range, host) {
    var around = range.commonAncestorContainer;
    for (var n = around; n && n !== host; n = n.parentNode) {
      if (n.nodeType !== 1 || n.tagName !== 'A') continue;
      return n.hasAttribute('href') ? null : n;
    }
    return null;
  }
  // E.linkAsSelected(url, target, title): where the selection lies inside an anchor without href, the
  // selected content becomes a new link there (see block-commands.js, linkInAnchor); answers whether it did.
  E.linkAsSelected = function (url, target, title) {
    var sel = window.getSelection(), host = editingHost(sel);
    var named = host && !sel.isCollapsed ? namedAnchorHolding(sel.getRangeAt(0), host) : null;
    if (!named) return false;
    var a = document.createElement('a'), fragment = document.createDocumentFragment();
    a.setAttribute('href', url);
    if (target) a.setAttribute('target', target);
    if (title) a.setAttribute('title', title);
    a.appendChild(sel.getRangeAt(0).cloneContents());
    fragment.appendChild(a);
    var put = E.linkInAnchor(named, fragment);
    if (put) caretAfter(put[put.length - 1]);
    return !!put;
  };
  // Inline markup (an image, a link) at the selection, inside the block the caret stands in: the
  // paragraph, heading, item, cell or listing stays one element.
  E.insertInline = function (markup) {
    oneUndoStep(function () { return insertInline(markup); });
  };
  function insertInline(markup) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return;
    var fragment = parse(markup), nodes = null, spaces = edgeSpaces(sel);
    // A link cannot stand inside a link, nor can other content that takes clicks (a video, a control):
    // markup that holds one goes after the link around the caret.
    var linked = !!fragment.querySelector('a'), interactive = linked || !!fragment.querySelector(INTERACTIVE);
    var named = linked ? namedAnchorHolding(sel.getRangeAt(0), host) : null;
    if (named) {
      var put = E.linkInAnchor(named, fragment);
      if (put) caretAfter(put[put.length - 1]);
      return put;
    }
    if (!sel.isCollapsed) {
      var inLink = linkAround(sel.getRangeAt(0).startContainer, host);
      if (fragment.firstChild && !(interactive && inLink))
        nodes = replaceText(fragment, sel.getRangeAt(0), host, spaces) || replaceSelection(fragment, host, spaces);
      if (!nodes) document.execCommand('delete', false, null);
    }
    if (!fragment.firstChild || !sel.rangeCount) return;
    if (!nodes) {
      var pos = selectionPos(sel), outer = interactive ? linkAround(pos.node, host) : null;
      if (outer) {
        pos = after(outer);
        spaces = { before: false, after: false };
      }
      nodes = atPosition(fragment, pos, host, spaces);
    }
    if (!nodes) {
      document.execCommand('insertHTML', false, markup);
      return null;
    }
    caretAfter(nodes[nodes.length - 1]);
    return nodes;
  }

  // Whether the part of block before (or after) pos shows nothing.
  function emptySide(block, pos, beforeIt) {
    var range = document.createRange();
    range.selectNodeContents(block);
    if (beforeIt) range.setEnd(pos.node, pos.offset);
    else range.setStart(pos.node, pos.offset);
    var part = range.cloneContents();
    if (/\S/.test(part.textContent.replace(/\u00a0/g, 'x'))) return false;
    return !part.querySelector(':not(br)');
  }
  // Block markup as blocks: phrasing content alone (a video) gets a paragraph of its own; white space
  // between blocks goes.
  function phrasingOnly(fragment) {
    return children(fragment).some(function (n) {
      return n.nodeType === 1 ? !BLOCKS.test(n.tagName) : /\S/.test(n.data);
    });
  }
  function asBlocks(fragment) {
    if (phrasingOnly(fragment)) {
      var p = document.createElement('p');
      p.appendChild(fragment);
      fragment.appendChild(p);
    }
    children(fragment).forEach(function (n) { if (n.nodeType !== 1) fragment.removeChild(n); });
    return fragment;
  }
  // Block markup that ends with an empty paragraph (a table, with a line to go on typing in): at an empty
  // paragraph, that paragraph is the line, and the rest goes before it.
  function closesWithLine(fragment) {
    var last = fragment.lastChild;
    return last && last !== fragment.firstChild && last.tagName === 'P' && !last.firstChild && !last.attributes.length;
  }
  // A block at an empty paragraph: phrasing content (a video) goes into it, markup that brings its own line
  // to type in (a table) goes before it, other blocks take its place.
  function atEmpty(block, fragment, pos, host, spaces) {
    if (phrasingOnly(fragment)) return atPosition(fragment, pos, host, spaces);
    fragment = asBlocks(fragment);
    if (closesWithLine(fragment)) {
      fragment.removeChild(fragment.lastChild);
      return viaHarbour(fragment, block.parentNode, block, before(block));
    }
    return replaceNode(block, fragment);
  }
  // The half the engine made anew at a split keeps no id of the block, or of an element, it copied.
  function dropCopiedIds(second, originals) {
    elementsIn(second).forEach(function (e) {
      if (!originals.has(e) && e.hasAttribute('id')) e.removeAttribute('id');
    });
  }
  // The engine splits the paragraph at pos and inserts between its halves, in one step.
  function split(block, pos, fragment, spaces) {
    var wanted = children(fragment);
    var head = document.createRange(), tail = document.createRange();
    head.setStart(block, 0);
    head.setEnd(pos.node, pos.offset);
    tail.setStart(pos.node, pos.offset);
    tail.setEnd(block, block.childNodes.length);
    var headShape = shapeOf(head), tailShape = shapeOf(tail);
    var originals = new Set(elementsIn(block));
    var parent = block.parentNode, next = block.nextSibling;
    caretAt(pos.node, pos.offset);
    document.execCommand('insertHTML', false, NEWLINE + engineCopy(fragment) + NEWLINE);
    var nodes = [], n = block.nextSibling;
    for (; n && nodes.length < wanted.length; n = n.nextSibling) nodes.push(n);
    var second = n;
    var ok = block.parentNode === parent && sameShape(nodes, wanted) && second && second.nodeType === 1
      && !originals.has(second) && second.tagName === block.tagName && second.nextSibling === next
      && shape(block) === headShape && shape(second) === tailShape;
    if (!ok) {
      undo();
      return null;
    }
    dropCopiedIds(second, originals);
    quietly(function () { fill(nodes, wanted); });
    restoreSpaces(spaces, block, second);
    return nodes;
  }
  // The caret after a block: at the start of the paragraph that follows it, else just after it.
  function caretAfterBlock(last) {
    var next = last.nextSibling;
    while (next && blank(next)) next = next.nextSibling;
    if (next && next.nodeType === 1 && PARAGRAPHS.test(next.tagName)) caretAt(next, 0);
    else if (last.tagName === 'P' && !last.firstChild) caretAt(last, 0);
    else caretAfter(last);
  }

  // A block never goes into phrasing content (a link, code): at a caret in inline elements of block it
  // goes beside the outermost of them, before it where nothing of it shows before the caret, else after it.
  function besideInline(pos, block) {
    var outer = null;
    for (var n = pos.node; n && n !== block; n = n.parentNode) if (n.nodeType === 1) outer = n;
    if (!outer) return pos;
    return emptySide(outer, pos, true) ? before(outer) : after(outer);
  }
  // Whether the selection lies in a text of a block that takes a block at the caret (an item, a term, a
  // cell, a division): the page deletes it there itself, so that Undo and Redo give back its spaces.
  function inTextOfBlock(sel, host) {
    var node = sel.getRangeAt(0).startContainer;
    if (outermost(node, 'PRE', host)) return false;
    var block = blockOf(node, host);
    return block !== host && !PARAGRAPHS.test(block.tagName);
  }
  // Block markup (a video, a form, a table) at the selection as a block of its own: a paragraph or
  // heading the caret stands in is split there (the markup goes before or after it when the caret is at
  // its start or end, in place of it when it is empty), a listing keeps it after itself, and in other
  // blocks (an item, a term, a cell, a division) it goes in at the caret.
  E.insertBlock = function (markup) {
    oneUndoStep(function () { return insertBlock(markup); });
  };
  function insertBlock(markup) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return;
    var fragment = parse(markup), spaces = edgeSpaces(sel);
    // A selection from one block into another goes as Delete takes it (the engine's delete would make a
    // term a description).
    var deleted = !sel.isCollapsed && (E.deleteAcross() || (inTextOfBlock(sel, host) && E.deleteInText()));
    if (!sel.isCollapsed && !deleted) document.execCommand('delete', false, null);
    if (!fragment.firstChild || !sel.rangeCount) return;
    var pos = selectionPos(sel);
    var listing = outermost(pos.node, 'PRE', host);
    var block = listing || blockOf(pos.node, host), where = 'caret', link = null;
    if (listing) where = 'after';
    else if (block !== host && PARAGRAPHS.test(block.tagName)) {
      // A block never splits a link: at a caret in one it goes beside it.
      link = outermost(pos.node, 'A', block);
      if (link) {
        pos = emptySide(link, pos, true) ? before(link) : after(link);
        spaces = { before: charBeside(pos, true) === ' ', after: charBeside(pos, false) === ' ' };
      }
      var atStart = emptySide(block, pos, true), atEnd = emptySide(block, pos, false);
      where = atStart && atEnd ? 'empty' : atStart ? 'before' : atEnd ? 'after' : 'split';
    }
    var at = where === 'before' ? before(block) : where === 'caret' ? besideInline(pos, block) : after(block);
    var nodes = where === 'empty' && !deleted ? atEmpty(block, fragment.cloneNode(true), pos, host, spaces) : null;
    fragment = asBlocks(fragment);
    if (deleted) {
      // The page's own delete and insert, one page Undo step.
      E.amendNext();
      nodes = where === 'split' ? E.splitWith(block, pos, fragment) : E.putAt(at, fragment);
    } else if (where === 'split' && link) nodes = E.splitWith(block, pos, fragment);
    // Where the engine will not split the paragraph so (it splits a list item around it instead, or
    // makes no block of the markup), the page splits it itself.
    else if (where === 'split') nodes = split(block, pos, fragment, spaces) || E.splitWith(block, pos, fragment);
    else if (where === 'empty') nodes = nodes || viaHarbour(fragment, block.parentNode, block.nextSibling, after(block));
    else if (where === 'before') nodes = viaHarbour(fragment, block.parentNode, block, before(block));
    else if (where === 'after') nodes = viaHarbour(fragment, block.parentNode, block.nextSibling, after(block));
    else {
      if (at !== pos) spaces = { before: false, after: false };
      nodes = atPosition(fragment, at, host, spaces);
    }
    // Where the engine will not put the nodes there, the page does.
    if (!nodes && where !== 'split') nodes = E.putAt(at, fragment);
    if (!nodes) return null;
    caretAfterBlock(nodes[nodes.length - 1]);
    return nodes;
  }

  // Runs fn with el as the editing host, so that the engine's command sees nothing above it.
  function asHost(el, host, fn) {
    if (el === host) return fn();
    var sel = window.getSelection(), r = sel.getRangeAt(0);
    var pos = { node: r.startContainer, offset: r.startOffset }, end = { node: r.endContainer, offset: r.endOffset };
    var hostValue = host.getAttribute('contenteditable'), elValue = el.getAttribute('contenteditable');
    host.setAttribute('contenteditable', 'false');
    el.setAttribute('contenteditable', 'true');
    el.focus({ preventScroll: true });
    sel.setBaseAndExtent(pos.node, pos.offset, end.node, end.offset);
    try {
      return fn();
    } finally {
      var now = sel.rangeCount ? sel.getRangeAt(0) : null;
      var at = now ? [now.startContainer, now.startOffset, now.endContainer, now.endOffset] : null;
      if (elValue === null) el.removeAttribute('contenteditable');
      else el.setAttribute('contenteditable', elValue);
      if (hostValue === null) host.removeAttribute('contenteditable');
      else host.setAttribute('contenteditable', hostValue);
      host.focus({ preventScroll: true });
      if (at) sel.setBaseAndExtent(at[0], at[1], at[2], at[3]);
    }
  }

  // Return in text straight inside a container starts a paragraph there; the engine alone would copy
  // the container. The engine makes the paragraph with the container as its editing host, and the
  // blocks after the line wait outside, or it would pull them into the new paragraph.
  function newParagraph(container, host, sel) {
    inContainer(container, host, sel, function () { document.execCommand('insertParagraph', false, null); });
  }
  // Runs the engine's edit fn at the caret in text straight inside a container, with the container as its
  // editing host and the blocks after the caret's line waiting outside it.
  function inContainer(container, host, sel, fn) {
    var pos = selectionPos(sel), spaces = edgeSpaces(sel), line = pos.node;
    // The one space that Return before inline content holds back as a no-break space (spaceHeldBack)
    // goes to the new paragraph as the space it is.
    if (heldSpace && heldSpace.text === pos.node && heldSpace.offset === pos.offset) {
      spaces.after = false;
      spaces.runAfter = null;
    }
    if (line === container) line = container.childNodes[pos.offset] || null;
    else {
      while (line.parentNode !== container) line = line.parentNode;
      line = line.nextSibling;
    }
    while (line && isInline(line) && line.nodeName !== 'BR') line = line.nextSibling;
    var rest = document.createDocumentFragment();
    while (line) {
      var next = line.nextSibling;
      rest.appendChild(line);
      line = next;
    }
    var kept = new Set(children(container)), next = rest.firstChild;
    try {
      asHost(container, host, fn);
    } finally {
      var sel = window.getSelection(), r = sel.rangeCount ? sel.getRangeAt(0) : null;
      var at = r ? [r.startContainer, r.startOffset] : null;
      noteContainerEdit(container, children(container).filter(function (n) { return !kept.has(n); }), next);
      container.appendChild(rest);
      if (at) caretAt(at[0], at[1]);
    }
    // The engine keeps a space at the cut with a no-break space; the new paragraph shows the cut already.
    var paragraph = blockOf(sel.getRangeAt(0).startContainer, host);
    if (paragraph !== container && paragraph.parentNode === container)
      restoreSpaces(spaces, paragraph.previousSibling, paragraph);
  }
  // (The key rule for Return at a caret: whether the caret stands in text straight inside a container, and
  // the paragraph Return starts there.)
  P.containerAt = function (k) { return CONTAINERS.test(blockOf(selectionPos(k.sel).node, k.host).tagName); };
  P.paragraphInContainer = function (k) {
    var container = blockOf(selectionPos(k.sel).node, k.host);
    asOneEdit(function () { newParagraph(container, k.host, k.sel); }, 'insertParagraph');
  };

  // The editing page's own look (its white background) stays out of the document: the engine copies the
  // background it finds in effect into what is copied, cut or pasted as markup.
  // Takes the editing page's background out of its style sheet; answers the function that puts it back.
  function takePageLook() {
    var taken = [];
    for (var i = 0; i < document.styleSheets.length; ++i) {
      var sheet = document.styleSheets[i];
      if (!sheet.ownerNode || sheet.ownerNode.textContent !== LOOK) continue;
      for (var k = 0; k < sheet.cssRules.length; ++k) {
        var style = sheet.cssRules[k].style;
        if (!style || !style.getPropertyValue('background-color')) continue;
        taken.push([style, style.getPropertyValue('background-color'), style.getPropertyPriority('background-color')]);
        style.removeProperty('background-color');
      }
    }
    return function () {
      taken.forEach(function (t) { t[0].setProperty('background-color', t[1], t[2]); });
      taken = [];
    };
  }
  // The engine gives node's place, with what it holds, to the fragment's elements in one step (it deletes
  // the node's content, and an emptied block gives its place to blocks): a list in place of a paragraph, a
  // block in place of an empty paragraph. Answers them, or null.
  function replaceNode(node, fragment) {
    var wanted = children(fragment);
    var parent = node.parentNode, prev = node.previousSibling, next = node.nextSibling;
    var range = document.createRange(), sel = window.getSelection();
    range.selectNodeContents(node);
    sel.removeAllRanges();
    sel.addRange(range);
    document.execCommand('insertHTML', false, engineCopy(fragment));
    var nodes = [];
    for (var n = prev ? prev.nextSibling : parent.firstChild; n && n !== next; n = n.nextSibling) nodes.push(n);
    var ok = !node.isConnected && (!prev || prev.parentNode === parent) && (!next || next.parentNode === parent)
      && sameShape(nodes, wanted);
    if (!ok) {
      undo();
      return null;
    }
    quietly(function () { fill(nodes, wanted); });
    return nodes;
  }
  function copyAttributes(from, to) {
    for (var a = 0; a < from.attributes.length; ++a) to.setAttribute(from.attributes[a].name, from.attributes[a].value);
    return to;
  }
  // Where a caret is, as a count of characters into root.
  function textOffset(root, pos) {
    var r = document.createRange();
    r.setStart(root, 0);
    r.setEnd(pos.node, pos.offset);
    return r.toString().length;
  }
  // ---- What an edit leaves behind ----
  // Every edit of the engine's (typing, Return, a paste, a deletion, an editing command) is followed by a
  // look at what it changed, read from one observer's records as the edit ends: the engine copies the
  // attributes of a block it splits, writes no-break spaces where the text had spaces and rewrites the
  // layout white space it types into. What it leaves is mended in place, without a step of Undo's own:
  // every change keeps the length of the texts the engine's Undo counts in.
  var typed = new MutationObserver(function () {});
  var editDepth = 0;   // > 0 while a command of the program's (or a handler of its own) runs
  var undoing = false; // while this script runs engine steps of its own (Undo of the rest of a command)

  // The nodes an edit made (added, not in the page before it) and the texts it changed, with their data
  // before it.
  function whatChanged(records) {
    var first = new Map(), made = [], old = new Map();
    records.forEach(function (r) {
      if (r.type === 'characterData') {
        if (!first.has(r.target)) {
          first.set(r.target, 'changed');
          old.set(r.target, r.oldValue || '');
        }
        return;
      }
      if (r.type !== 'childList') return;
      r.removedNodes.forEach(function (n) { if (!first.has(n)) first.set(n, 'moved'); });
      r.addedNodes.forEach(function (n) {
        if (first.has(n)) return;
        first.set(n, 'made');
        made.push(n);
      });
    });
    made = made.filter(function (n) { return n.isConnected && document.body.contains(n); });
    return { made: made, madeSet: new Set(made), old: old, seen: first };
  }
  function isMade(node, info) {
    for (var n = node; n && n !== document.body; n = n.parentNode) if (info.madeSet.has(n)) return true;
    return false;
  }

  // No edit writes an id the page already has: an element the edit made (the engine's copy of a block it
  // split, a pasted element) gives up an id that another element holds. Among new ones the first keeps it.
  // The holders of an id are the page's own look-up of it for a few made elements; for many (a command over
  // a large selection), one pass over the page's ids finds them all: the look-up walks the whole page for
  // an id that more than one element holds. The name of a named anchor is kept single so too.
  // An anchor a cut left in the page for the place of what it cut (standIns) gives up its name and id to
  // the anchor a paste brings back with what was cut, and goes: the anchor stays with the heading's start.
  function uniqueIds(info) {
    var withIds = [], named = [], given = new Map();
    info.made.forEach(function (n) {
      if (n.nodeType !== 1) return;
      if (n.hasAttribute('id')) withIds.push(n);
      Array.prototype.push.apply(withIds, n.querySelectorAll('[id]'));
      if (n.tagName === 'A' && n.hasAttribute('name')) named.push(n);
      Array.prototype.push.apply(named, n.querySelectorAll('a[name]'));
    });
    // Of the holders of one id or name, the one that keeps it: one the edit did not make, else a new one,
    // never a cut's stand-in while another holds it.
    function keeperOf(same) {
      var list = Array.prototype.filter.call(same, function (h) { return !standIns.has(h); });
      for (var i = 0; i < list.length; ++i) if (!isMade(list[i], info)) return list[i];
      return list[0] || same[0];
    }
    function giveUp(e, attribute) {
      var list = given.get(e);
      if (!list) given.set(e, list = []);
      list.push([attribute, e.getAttribute(attribute)]);
      e.removeAttribute(attribute);
    }
    // For many (a paste of a long index), one pass over the page's named anchors finds the holders.
    var names = null;
    if (named.length > 16) {
      names = new Map();
      document.querySelectorAll('a[name]').forEach(function (a) {
        var list = names.get(a.getAttribute('name'));
        if (list) list.push(a);
        else names.set(a.getAttribute('name'), [a]);
      });
    }
    named.forEach(function (e) {
      var name = e.getAttribute('name');
      if (!name || !e.isConnected) return;
      var same = names ? (names.get(name) || []).filter(function (a) { return a.getAttribute('name') === name; })
        : document.querySelectorAll('a[name="' + CSS.escape(name) + '"]');
      if (same.length < 2) return;
      var keeper = keeperOf(same);
      Array.prototype.forEach.call(same, function (h) {
        if (h !== keeper && (h === e || standIns.has(h)) && h.hasAttribute('name')) giveUp(h, 'name');
      });
    });
    if (withIds.length) uniqueIdsOf(info, withIds, keeperOf, giveUp);
    givenUpBy(info, given);
  }
  function uniqueIdsOf(info, withIds, keeperOf, giveUp) {
    // Ids match as the page's selectors match them: ASCII case aside in a page shown in quirks mode.
    var quirks = document.compatMode === 'BackCompat';
    function key(id) { return quirks ? id.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }) : id; }
    var holders = null;
    if (withIds.length > 16) {
      holders = new Map();
      document.querySelectorAll('[id]').forEach(function (e) {
        var k = key(e.getAttribute('id')), list = holders.get(k);
        if (list) list.push(e);
        else holders.set(k, [e]);
      });
    }
    withIds.forEach(function (e) {
      var id = e.getAttribute('id');
      if (!id) return;
      var same;
      if (holders) {
        var k = key(id);
        same = (holders.get(k) || []).filter(function (h) { return h.hasAttribute('id') && key(h.getAttribute('id')) === k; });
        holders.set(k, same);
      } else {
        same = document.querySelectorAll('#' + CSS.escape(id));
      }
      if (same.length < 2) return;
      var keeper = keeperOf(same);
      Array.prototype.forEach.call(same, function (h) {
        if (h !== keeper && (h === e || standIns.has(h)) && h.hasAttribute('id')) giveUp(h, 'id');
      });
    });
  }
  // What the edits gave up of elements they did not make (an element the engine moved into a block it
  // made), which the engine's Undo does not give back: Undo of the edit gives it back, its Redo takes it
  // again. A cut's stand-in left with nothing goes; Undo puts it back where it stood.
  var standIns = new WeakSet(), givenUp = [];
  // Whether e is new, inside what the edit made (a pasted anchor), not a node it moved there.
  function madeInside(e, info) {
    for (var n = e; n && n !== document.body; n = n.parentNode) {
      if (info.seen && info.seen.get(n) === 'moved') return false;
      if (info.madeSet.has(n)) return n !== e;
    }
    return false;
  }
  function givenUpBy(info, given) {
    given.forEach(function (list, e) {
      var entry = { element: e, attributes: list, made: info.made.slice(), removed: null, undone: false };
      var left = e.tagName === 'A' && !e.attributes.length && !e.firstChild && e.parentNode;
      if (left && standIns.has(e)) {
        entry.removed = { next: e.nextSibling, prev: e.previousSibling };
        e.parentNode.removeChild(e);
      } else if (left && madeInside(e, info)) {
        // An anchor pasted inside a pasted block, left with nothing, goes with the block's Undo and Redo.
        e.parentNode.removeChild(e);
        return;
      }
      if (!info.madeSet.has(e) || entry.removed) givenUp.push(entry);
    });
    if (givenUp.length > 64) givenUp.splice(0, givenUp.length - 64);
  }
  // records: those of the Undo or Redo, which take the edit's nodes out or put them in again.
  function givenUpAgain(redo, records) {
    var moved = new Set();
    records.forEach(function (r) {
      if (r.type === 'childList') (redo ? r.addedNodes : r.removedNodes).forEach(function (n) { moved.add(n); });
    });
    if (!moved.size) return;
    quietly(function () {
      givenUp.forEach(function (g) {
        var e = g.element;
        if (g.undone !== redo || !g.made.some(function (n) { return moved.has(n); })) return;
        g.undone = !redo;
        if (!redo) {
          g.attributes.forEach(function (a) { e.setAttribute(a[0], a[1]); });
          var r = g.removed;
          if (r && !e.isConnected) {
            if (r.next && r.next.isConnected && r.next.parentNode.isContentEditable) r.next.parentNode.insertBefore(e, r.next);
            else if (r.prev && r.prev.isConnected && r.prev.parentNode.isContentEditable) r.prev.parentNode.insertBefore(e, r.prev.nextSibling);
          }
          return;
        }
        g.attributes.forEach(function (a) { e.removeAttribute(a[0]); });
        if (g.removed && e.isConnected && !e.attributes.length && !e.firstChild) {
          g.removed = { next: e.nextSibling, prev: e.previousSibling };
          e.parentNode.removeChild(e);
        }
      });
    });
  }

  // The character next to a text's character in what shows: 'edge' at the end of its block (a line
  // break, a rule, a block), 'x' for a picture or a control, else the character itself.
  var REPLACED = /^(IMG|PICTURE|VIDEO|AUDIO|IFRAME|OBJECT|EMBED|CANVAS|SVG|MATH|INPUT|SELECT|TEXTAREA|BUTTON|METER|PROGRESS)$/;
  function shownBeside(text, index, forward) {
    var i = forward ? index + 1 : index - 1;
    if (i >= 0 && i < text.data.length) return text.data.charAt(i);
    var block = blockOf(text, hostOf(text) || document.body);
    var walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    walker.currentNode = text;
    for (var n = forward ? walker.nextNode() : walker.previousNode(); n; n = forward ? walker.nextNode() : walker.previousNode()) {
      if (n === block) return 'edge';
      if (n.nodeType === 3) {
        if (!n.data.length) continue;
        if (blockOf(n, block) !== block) return 'edge';
        return n.data.charAt(forward ? 0 : n.data.length - 1);
      }
      if (n.contains(text)) continue; // an inline element the text stands in
      if (n.nodeName === 'BR' || n.nodeName === 'HR' || !isInline(n)) return 'edge';
      if (REPLACED.test(n.nodeName.toUpperCase())) return 'x'; // (an svg's name is in lower case)
    }
    return 'edge';
  }
  // What shows past the white space beside a text's character in the text, on one side.
  function shownPast(text, index, forward) {
    var j = index, step = forward ? 1 : -1;
    do j += step; while (j >= 0 && j < text.data.length && /[ \u00a0\t\n\r\f]/.test(text.data.charAt(j)));
    if (j >= 0 && j < text.data.length) return text.data.charAt(j);
    return shownBeside(text, forward ? text.data.length - 1 : 0, forward);
  }
  function caretRightAfter(text, index) {
    var sel = window.getSelection();
    if (!sel.rangeCount || !sel.isCollapsed) return false;
    var node = sel.focusNode, offset = sel.focusOffset;
    if (node === text) return offset === index + 1;
    if (index + 1 !== text.data.length) return false;
    if (node === text.parentNode) return node.childNodes[offset - 1] === text;
    return node.nodeType === 3 && offset === 0 && node.previousSibling === text;
  }
  // Replaces one character of a text, keeping the selection where it was.
  function replaceChar(text, index, c) {
    var sel = window.getSelection(), at = null;
    if (sel.rangeCount) at = [sel.anchorNode, sel.anchorOffset, sel.focusNode, sel.focusOffset];
    text.replaceData(index, 1, c);
    if (at) sel.setBaseAndExtent(at[0], at[1], at[2], at[3]);
  }
  function count(text, c) { return text.split(c).length - 1; }

  // The no-break spaces an edit wrote where the text had white space (at the cut of Return, where a
  // deletion joined two texts, before a rule) become what they were again (a space, a line break)
  // wherever that shows the same: between two characters that are not white space, or between one and
  // the end of the line. One beside other white space stays (it is what makes a run of spaces show), as
  // does one just before the caret, where the user goes on typing: the engine writes it as a space itself
  // once a character follows.
  function spacesAgain(info) {
    var candidates = [], before = 0, now = 0;
    info.old.forEach(function (was, t) {
      before += count(was, '\u00a0');
      if (!t.isConnected) return;
      var data = t.data, p = 0, s = 0;
      now += count(data, '\u00a0');
      while (p < data.length && p < was.length && data[p] === was[p]) ++p;
      while (s < data.length - p && s < was.length - p && data[data.length - 1 - s] === was[was.length - 1 - s]) ++s;
      for (var i = p; i < data.length - s; ++i) {
        if (data[i] !== '\u00a0') continue;
        // What stood there: the character beside the part both texts share, where there is one.
        var stood = i === data.length - s - 1 && was.length - s - 1 >= p ? was[was.length - s - 1] : i === p ? was[p] : ' ';
        candidates.push([t, i, /^[ \t\n\r\f]$/.test(stood) ? stood : ' ']);
      }
    });
    info.made.forEach(function (n) {
      if (n.nodeType !== 3 || info.old.has(n)) return;
      now += count(n.data, '\u00a0');
      var last = n.data.length - 1;
      if (last >= 0 && n.data[last] === '\u00a0') candidates.push([n, last, ' ']);
      if (last > 0 && n.data[0] === '\u00a0') candidates.push([n, 0, ' ']);
    });
    var left = now - before;
    candidates.forEach(function (c) {
      if (left <= 0) return;
      var t = c[0], i = c[1];
      if (t.data[i] !== '\u00a0' || caretRightAfter(t, i)) return;
      var prev = shownBeside(t, i, false), next = shownBeside(t, i, true);
      var white = /[ \u00a0\t\n\r\f]/;
      // At the edge of a line the white space beside it shows nothing either (the engine's no-break space
      // at the start of the second half of a Return before a space): what counts is what stands past it.
      if (prev === 'edge' && white.test(next)) next = shownPast(t, i, true);
      else if (next === 'edge' && white.test(prev)) prev = shownPast(t, i, false);
      if (white.test(prev) || white.test(next) || (prev === 'edge' && next === 'edge')) return;
      replaceChar(t, i, c[2]);
      --left;
    });
  }

  // The no-break spaces of the page after the caret that typing or a paste there made spaces (the engine
  // evens out the white space next to what it types) are no-break spaces again: the text after the caret
  // stays as the page had it. Where anything else of it changed, it is left as the engine wrote it.
  var afterCaret = null;
  function noteAfterCaret(e) {
    if (!/^insert(Text|FromPaste)$/.test(e.inputType)) return;
    var sel = window.getSelection();
    if (!sel.rangeCount || !sel.isCollapsed || sel.focusNode.nodeType !== 3) return;
    var rest = sel.focusNode.data.slice(sel.focusOffset);
    if (rest.indexOf('\u00a0') >= 0) afterCaret = rest;
  }
  function noBreakSpacesAgain(inputType) {
    var rest = afterCaret, sel = window.getSelection();
    afterCaret = null;
    if (!rest || !/^insert(Text|FromPaste)$/.test(inputType)) return;
    if (!sel.rangeCount || !sel.isCollapsed || sel.focusNode.nodeType !== 3) return;
    var t = sel.focusNode, at = sel.focusOffset, now = t.data.slice(at, at + rest.length), i;
    if (now.length !== rest.length) return;
    for (i = 0; i < rest.length; ++i)
      if (now[i] !== rest[i] && !(rest[i] === '\u00a0' && now[i] === ' ')) return;
    // (Not through the selection: a selection set anew would end the engine's typing step.)
    for (i = 0; i < rest.length; ++i) if (now[i] !== rest[i]) t.replaceData(at + i, 1, '\u00a0');
  }

  // White space beside the caret that the engine would rewrite as it edits is out of its way for the edit.
  // Typing or Backspace at the end of a block, the engine first deletes the white space after the caret
  // that shows nothing there (the line break before an end tag on a line of its own): that white space
  // leaves the text while the engine edits and comes back after it. Return right before the one space in
  // front of inline content (code, a link) gives the new line a no-break space of its own before that
  // space: the space stands as a no-break space, which the engine keeps as the new line's first character,
  // and is a space again once the engine is done (in text straight in a container too, where the engine
  // makes the new paragraph with the container as its host); before a picture the line is cut after the
  // space instead. Either way the engine's steps change only characters it counts itself, so that its
  // Undo and Redo give back the text byte for byte, and the typing stays one step of Undo.
  var heldSpace = null;
  function spaceHeldBack() {
    var h = heldSpace;
    heldSpace = null;
    if (!h || !h.text.isConnected) return;
    var t = h.text;
    // (Not through the selection: a selection set anew would end the engine's typing step.)
    if (h.trailing !== undefined) t.appendData(h.trailing);
    else {
      var i = t.data.length === h.length ? h.offset : t.data.length === h.length - h.offset ? 0 : -1;
      if (i >= 0 && t.data.charAt(i) === '\u00a0') t.replaceData(i, 1, ' ');
    }
  }
  function holdSpace(e) {
    if (!/^(insertText|insertParagraph|deleteContentBackward)$/.test(e.inputType)) return;
    var sel = window.getSelection();
    if (!sel.rangeCount || !sel.isCollapsed || sel.focusNode.nodeType !== 3 || !editingHost(sel)) return;
    var t = sel.focusNode, at = sel.focusOffset, last = t.data.length - 1;
    if (e.inputType !== 'insertParagraph') {
      // (A key in the middle of a text ends here, without reading the text or the page's styles.)
      if (!/[ \t\n\r\f]/.test(t.data.charAt(at)) || !/[ \t\n\r\f]/.test(t.data.charAt(last))) return;
      var rest = t.data.slice(at);
      if (!/[^ \t\n\r\f]/.test(t.data.slice(0, at)) || !/^[ \t\n\r\f]+$/.test(rest)) return;
      if (preformatted(t) || shownBeside(t, last, true) !== 'edge') return;
      t.deleteData(at, rest.length);
      heldSpace = { text: t, trailing: rest };
    } else {
      if (at !== last || t.data.charAt(at) !== ' ' || (at === 0 && !t.previousSibling) || preformatted(t)) return;
      var next = shownBeside(t, last, true);
      if (next === 'edge' || /[ \u00a0\t\n\r\f]/.test(next)) return;
      // (A space that shows nothing before a picture would be the new line's only text.)
      if (next === 'x') return sel.collapse(t, at + 1);
      t.replaceData(at, 1, '\u00a0');
      heldSpace = { text: t, offset: at, length: t.data.length };
    }
    setTimeout(spaceHeldBack, 0); // the edit may not come
  }

  // Layout white space (a line break and indentation between tags) that the engine took out while the user
  // typed or pasted beside it is put back as it was where it shows nothing, as the keeper above does for a
  // white-space text the engine drops between two tags: a white-space text it removed goes back beside what
  // was typed, white space it cut from a text goes back in a text of its own beside it, and where the
  // engine's no-break space stands for the white space it took, that space takes one of its characters and
  // the text beside it the rest. The texts of the engine's keep their lengths, so its Undo still counts
  // right; Undo of the typing takes the texts of this script's away again, and its Redo brings them back.
  var layoutKept = [], layoutUndone = [];
  var LAYOUT = /^[ \t\n\r\f]*[\t\n\r\f][ \t\n\r\f]*$|^[ \t\n\r\f]{2,}$/;
  function showsSomething(node) {
    var r = document.createRange();
    r.selectNodeContents(node);
    return Array.prototype.some.call(r.getClientRects(), function (rect) { return rect.width > 0; });
  }
  // Where white space shows as written (a listing), none of it is layout: what the engine did to it there
  // is what the user typed.
  function preformatted(node) {
    var e = node.nodeType === 1 ? node : node.parentElement;
    return !!e && /^(pre|break-spaces)/.test(getComputedStyle(e).whiteSpace);
  }
  function keepLayoutSpace(info, records) {
    records.forEach(function (m) {
      if (m.type !== 'childList' || m.removedNodes.length !== 1) return;
      var n = m.removedNodes[0], parent = m.target, prev = m.previousSibling;
      if (n.nodeType !== 3 || n.parentNode || !LAYOUT.test(n.data) || !parent.isConnected) return;
      if (preformatted(parent)) return;
      if (prev ? prev.parentNode !== parent : false) return;
      var at = prev ? prev.nextSibling : parent.firstChild;
      if (!at || !info.madeSet.has(at) || at.nodeType !== 3) return;
      parent.insertBefore(n, at);
      if (showsSomething(n)) parent.removeChild(n);
    });
    info.old.forEach(function (was, t) {
      if (!t.isConnected || !t.parentNode || !/[\t\n\r\f]|  /.test(was)) return;
      if (preformatted(t)) return;
      var data = t.data, p = 0, s = 0;
      while (p < data.length && p < was.length && data[p] === was[p]) ++p;
      while (s < data.length - p && s < was.length - p && data[data.length - 1 - s] === was[was.length - 1 - s]) ++s;
      var gone = was.slice(p, was.length - s), came = data.slice(p, data.length - s);
      if (!LAYOUT.test(gone) || /[\t\n\r\f]/.test(came) || / [ \u00a0]|\u00a0 /.test(came)) return;
      var lead = /^[ \u00a0]/.test(came) && came.length > 1, trail = !lead && /[ \u00a0]$/.test(came) && came.length > 1;
      var first = p === 0 && (s > 0 || lead || !trail), last = !first && s === 0;
      if (!first && !last) return;
      var kept = document.createTextNode(gone), stands = false;
      if (first && lead) {
        replaceChar(t, 0, gone.charAt(gone.length - 1));
        kept.data = gone.slice(0, -1);
        stands = true;
      } else if (last && trail) {
        replaceChar(t, data.length - 1, gone.charAt(0));
        kept.data = gone.slice(1);
        stands = true;
      }
      if (!kept.data) return;
      var place = layoutPlace(t, first, stands, info);
      place.parent.insertBefore(kept, place.next);
      if (!stands && showsSomething(kept)) {
        kept.remove();
        return;
      }
      layoutKept.push({ node: kept, text: t, was: was, parent: place.parent, next: place.next, done: null });
    });
  }
  // Where white space kept beside a text goes: before it or after it, or, where the text ends a block that
  // the next block follows straight (a paragraph whose end tag the source left out, before a listing), after
  // that block: the engine takes white space it finds after the caret at the end of a block away with the
  // next key typed there, and its Undo then no longer takes the keys back in one step. Blocks the edit made
  // (the lines of a paste) stand between the text and its white space as the source had it: the white space
  // goes after the last of them, or, for the start of a block the edit split, at the start of its first part.
  function layoutPlace(t, first, stands, info) {
    var parent = t.parentNode, next = first ? t : t.nextSibling;
    var block = parent, host = hostOf(t);
    if (block === host || isInline(block) || !block.parentNode || !block.parentNode.isContentEditable)
      return { parent: parent, next: next };
    var madeBlock = function (n) { return !!n && info.madeSet.has(n) && n.nodeType === 1 && !isInline(n); };
    if (first) {
      var part = block.previousSibling;
      if (next === block.firstChild && madeBlock(block) && part && part.nodeType === 1 && !isInline(part) && !info.madeSet.has(part))
        return { parent: part, next: part.firstChild };
      return { parent: parent, next: next };
    }
    if (stands || next || /^(TD|TH|LI|DD|DT)$/.test(block.nodeName)) return { parent: parent, next: next };
    var last = block;
    while (madeBlock(last.nextSibling)) last = last.nextSibling;
    var after = last.nextSibling;
    if (after && after.nodeType === 1 && !isInline(after)) return { parent: block.parentNode, next: after };
    return { parent: parent, next: next };
  }
  function dropLayoutKept() {
    layoutKept = layoutKept.filter(function (k) {
      if (!k.node.isConnected) return false;
      if (k.text.data !== k.was) return true;
      quietly(function () { k.node.remove(); }); // no white space for the keeper to put back
      if (k.done !== null) layoutUndone.push(k);
      return false;
    });
    if (layoutUndone.length > 64) layoutUndone.splice(0, layoutUndone.length - 64);
  }
  // What the texts beside the kept white space hold once an edit is mended: a Redo that gives such a text
  // that data again (the engine's own text of the edit, mended again) puts its kept white space back where
  // the edit had put it, so that the Redo is the edit as it was.
  function noteLayoutDone() {
    layoutKept.forEach(function (k) { if (k.node.isConnected && k.text.isConnected) k.done = k.text.data; });
  }
  function layoutKeptAgain() {
    layoutUndone = layoutUndone.filter(function (k) {
      if (!k.text.isConnected || !k.text.parentNode) return false;
      if (k.text.data !== k.done) return true;
      if (k.node.isConnected) {
        layoutKept.push(k);
        return false;
      }
      if (k.next ? k.next.parentNode !== k.parent : !k.parent.isConnected) return false;
      k.parent.insertBefore(k.node, k.next);
      layoutKept.push(k);
      return false;
    });
  }

  // A block that held only its line break (an empty paragraph) and now holds what a command put in gives
  // the line break up; when Undo empties the block again, it gets it back, and when Redo brings back what
  // was put in, it gives it up again.
  var placeholders = new Map(), givenBack = new Map();
  function dropPlaceholders(info) {
    var blocks = new Set();
    info.made.forEach(function (n) { if (n.parentNode && n.parentNode.nodeType === 1) blocks.add(n.parentNode); });
    blocks.forEach(function (b) {
      var kids = children(b), breaks = kids.filter(function (n) { return n.nodeName === 'BR'; });
      if (breaks.length !== 1 || info.madeSet.has(breaks[0]) || isInline(b) || !b.isContentEditable) return;
      var others = kids.filter(function (n) { return n !== breaks[0]; });
      if (!others.some(function (n) { return !blank(n); })) return;
      // A no-break space the block held already shows, so its line break was no placeholder.
      if (!others.every(function (n) { return info.madeSet.has(n) || (blank(n) && !/\u00a0/.test(n.data)); })) return;
      breaks[0].remove();
      placeholders.set(b, breaks[0]);
    });
  }
  function restorePlaceholders() {
    placeholders.forEach(function (br, b) {
      if (b.isConnected && !b.firstChild) {
        b.appendChild(br);
        placeholders.delete(b);
        givenBack.set(b, br);
      }
    });
  }
  function dropPlaceholdersAgain() {
    givenBack.forEach(function (br, b) {
      if (!b.isConnected || br.parentNode !== b) {
        givenBack.delete(b);
        return;
      }
      if (!children(b).some(function (n) { return n !== br && !blank(n); })) return;
      br.remove();
      givenBack.delete(b);
      placeholders.set(b, br);
    });
  }

  // A command that takes more than one step of the engine's (a selection deleted, then what replaces it
  // put in) is taken back by one Undo: when Undo takes back the step that put its nodes in, the steps
  // before it go too, until the page is as before the command; Redo brings them back together.
  // At a caret too: a block insert that splits a paragraph the engine will not split around it takes the
  // engine's split and then the insert.
  var commands = [];
  function oneUndoStep(fn) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return fn();
    var before = host.innerHTML, steps = 0;
    // A step the command took back itself (an insert the engine bent) is no step of the command's.
    var counter = function (e) {
      if (e.inputType === 'historyUndo') --steps;
      else if (!/^history/.test(e.inputType)) ++steps;
    };
    document.addEventListener('input', counter, true);
    var nodes;
    try {
      nodes = fn();
    } finally {
      document.removeEventListener('input', counter, true);
    }
    if (steps > 1 && nodes && nodes.length) {
      commands.push({ host: host, before: before, after: null, nodes: nodes, steps: steps, shown: true, undone: false });
      if (commands.length > 32) commands.shift();
    }
    return nodes;
  }
  function shown(c) { return c.nodes.some(function (n) { return n.isConnected; }); }
  // The engine runs no editing command inside another (Undo from the Edit menu is one): the rest of the
  // command is taken back (or brought back) once the step that was is done.
  // records: those of the step the engine just took back or brought back.
  function afterHistory(redo, records) {
    restorePlaceholders();
    dropLayoutKept();
    if (redo) {
      containerEditsAgain();
      dropPlaceholdersAgain();
      // The step the engine brought back starts a command only when it is the one its Undo took back last.
      var again = redoneMark && redoneMark.command;
      if (again && again.pasteJoin) queueMicrotask(joinAgain);
      else if (again && again.undone && commands.indexOf(again) >= 0) {
        again.undone = false;
        queueMicrotask(stepsAgain.bind(null, again, 'redo', again.after, records));
      }
      return;
    }
    for (var k = commands.length - 1; k >= 0; --k) {
      var c = commands[k];
      if (!c.undone && c.shown && !shown(c)) {
        c.undone = true;
        if (undoneMark) undoneMark.command = c;
        queueMicrotask(stepsAgain.bind(null, c, 'undo', c.before, []));
        return;
      }
    }
  }
  // Takes back (or brings back) the rest of command c's steps, after its first one, whose records are first.
  function stepsAgain(c, command, until, first) {
    undoing = true;
    stepsOf = c;
    typed.takeRecords();
    try {
      for (var i = 1; i < c.steps && c.host.innerHTML !== until; ++i) {
        document.execCommand(command, false, null);
        restorePlaceholders();
      }
      // The spaces of the whole command, its first step with the rest.
      if (command === 'redo') spacesAgain(whatChanged(first.concat(typed.takeRecords())));
      if (command === 'redo') quietly(function () { layoutAgain(c); });
    } finally {
      typed.takeRecords();
      undoing = false;
      stepsOf = null;
    }
    noteCommands(false);
  }
  function noteCommands(edited) {
    commands = commands.filter(function (c) { return !(edited && c.undone) && c.host.isConnected; });
    commands.forEach(function (c) {
      c.shown = shown(c);
      if (c.shown && c.after === null) {
        c.after = c.host.innerHTML;
        c.parent = c.nodes[0].parentNode;
        c.kids = c.parent ? children(c.parent) : [];
      }
    });
  }
  // The engine's Redo of the steps, one after the other, leaves layout white space between the blocks
  // around the command's nodes that the command had taken away (the white space kept after its first step):
  // a white-space text that was not there when the command was done goes again.
  function layoutAgain(c) {
    if (!c.parent || !c.parent.isConnected) return;
    var was = new Set(c.kids), now = children(c.parent);
    var extra = now.filter(function (n) { return !was.has(n); });
    if (!extra.length || !extra.every(blank)) return;
    if (now.length - extra.length !== c.kids.length) return;
    extra.forEach(function (n) { c.parent.removeChild(n); });
  }

  // Mends what one edit left: its records, and what it was (the input type; null for the end of a command).
  function mend(records, inputType) {
    if (inputType === 'historyUndo' || inputType === 'historyRedo') {
      afterHistory(inputType === 'historyRedo', records);
      givenUpAgain(inputType === 'historyRedo', records);
      if (inputType === 'historyUndo') pastedIntoAgain();
      standIns = new WeakSet(); // a cut taken back (or made again) leaves its anchors as they stand
      if (inputType === 'historyRedo') {
        // The engine brings back its own text of the edit, with the no-break spaces it wrote then: they are
        // spaces again where a space shows the same, as they were when the edit was made.
        var redone = whatChanged(records);
        mendedAgain(redone);
        layoutKeptAgain();
        keepLayoutSpace(redone, records);
        spacesAgain(redone);
      }
      noteCommands(false);
    } else {
      var info = whatChanged(records), engineTexts = textsOf(info);
      if (/^insert(Text|CompositionText|ReplacementText|FromPaste)$/.test(inputType)) keepLayoutSpace(info, records);
      uniqueIds(info);
      spacesAgain(info);
      noBreakSpacesAgain(inputType);
      if (inputType === null) dropPlaceholders(info);
      noteMended(engineTexts);
      noteLayoutDone();
      layoutUndone = []; // an edit after Undo leaves nothing to redo
      givenUp = givenUp.filter(function (g) { return !g.undone; });
      noteCommands(true);
      if (inputType === 'insertFromPaste') restOfLineJoined(info);
    }
    typed.takeRecords();
  }
  // A paste of markup that ends with a block of another kind than the one the caret stood in (the start of
  // a heading pasted into a paragraph) leaves the rest of the line after the caret in a block of the caret's
  // kind of its own: the engine ends the pasted block there. As a word processor does, that rest goes on
  // in the last pasted block, which keeps its kind, and the block it stood in goes; the block the caret
  // stood in keeps its start with its id and class. Only the rest of a block the paste split goes so (the
  // engine's copy of it, or, over a selection, the block itself, its start a copy with its id), holding
  // nothing but phrasing content; a block of the page's the paste stopped before stays as it is. A step of
  // the page's own, which Undo takes back with the engine's paste, one step for the user; Redo brings it
  // back after the paste.
  var pastedAt = null; // where a paste of markup went: the block of the caret, whether at its start
  function restOfLineJoined(info) {
    var at = pastedAt, sel = window.getSelection();
    pastedAt = null;
    var from = at && at.block;
    if (at) at.noted.made = info.made.slice();
    if (!from || !from.isConnected || info.madeSet.has(from) || !sel.rangeCount || !sel.isCollapsed) return;
    var host = editingHost(sel);
    if (!host || !from.isContentEditable || isInline(from)) return;
    var pos = selectionPos(sel), last = blockOf(pos.node, host);
    if (last === host || last === from || last.tagName === from.tagName || !isMade(last, info)) return;
    if (!emptySide(last, pos, false)) return;
    // The rest follows the pasted block, or the outermost pasted block that ends with it (a list).
    var end = last;
    while (end.parentNode !== from.parentNode && end.parentNode !== host && !end.nextSibling && isMade(end.parentNode, info))
      end = end.parentNode;
    var rest = end.nextSibling;
    if (!rest || rest.nodeType !== 1 || rest.tagName !== from.tagName || rest.parentNode !== from.parentNode) return;
    if (!info.madeSet.has(rest) && !(rest === from && !at.atStart && !from.hasAttribute('id') && headCopy(end, from, info)))
      return;
    if (!rest.firstChild || !children(rest).every(isInline) || emptySide(rest, { node: rest, offset: 0 }, false)) return;
    var join = { pasteJoin: true };
    ++editDepth;
    try {
      E.joinPasted(last, rest, function () { queueMicrotask(pasteTakenBack.bind(null, join)); });
    } finally {
      --editDepth;
    }
  }
  // The engine's copy of the start of block from before the pasted blocks that end with end.
  function headCopy(end, from, info) {
    for (var n = end.previousSibling; n && isMade(n, info); n = n.previousSibling)
      if (n.nodeType === 1 && info.madeSet.has(n) && n.tagName === from.tagName) return n;
    return null;
  }
  // The engine's split of a block over a selection gives the block's id to the copy it makes of the block's
  // start, and its Undo gives the id back to the block after its other attributes: once Undo has taken the
  // paste out (none of the nodes it made is in the page), the block a paste of markup went into has its
  // attributes in their own order again.
  var pastedInto = [];
  function notePastedInto(block) {
    var noted = { block: block, attributes: attributesOf(block), made: [] };
    pastedInto.push(noted);
    if (pastedInto.length > 16) pastedInto.shift();
    return noted;
  }
  function pastedIntoAgain() {
    var sorted = function (list) { return JSON.stringify(list.slice().sort()); };
    pastedInto.forEach(function (p) {
      if (!p.made.length || p.made.some(function (n) { return n.isConnected; }) || !p.block.isConnected) return;
      var now = attributesOf(p.block);
      if (now.length > 1 && sorted(now) === sorted(p.attributes)) setAttributes(p.block, p.attributes);
    });
  }
  // Undo of the join takes back the paste before it; Redo of the paste brings back the join (afterHistory).
  function pasteTakenBack(join) {
    typed.takeRecords();
    stepsOf = join;
    try {
      undo();
    } finally {
      stepsOf = null;
    }
  }
  function joinAgain() {
    typed.takeRecords();
    undoing = true;
    try {
      document.execCommand('redo', false, null);
    } finally {
      typed.takeRecords();
      undoing = false;
    }
  }
  // The texts an edit changed, as the engine wrote them and as the mends left them: the engine's Redo writes
  // its own text again, and a text that holds it gets what the edit left, without a guess at the white
  // space it stood for (a space the mend gave back, not the line end the text had before).
  var mended = [];
  function textsOf(info) {
    var texts = [];
    info.old.forEach(function (was, t) { if (t.isConnected) texts.push([t, t.data]); });
    info.made.forEach(function (n) { if (n.nodeType === 3 && !info.old.has(n)) texts.push([n, n.data]); });
    return texts;
  }
  function noteMended(texts) {
    texts.forEach(function (e) {
      if (!e[0].isConnected || e[0].data.length !== e[1].length) return;
      mended.push({ text: e[0], engine: e[1], mended: e[0].data });
    });
    if (mended.length > 1024) mended.splice(0, mended.length - 1024);
  }
  // The texts of a Redo (info, from its records) that hold what an edit's engine wrote get what the edit
  // left, and are no longer the Redo's to mend.
  function mendedAgain(info) {
    for (var k = mended.length - 1; k >= 0; --k) {
      var m = mended[k];
      if (!m.text.isConnected || m.text.data !== m.engine || !(info.old.has(m.text) || info.madeSet.has(m.text))) continue;
      info.old.delete(m.text);
      info.madeSet.delete(m.text);
      if (m.mended === m.engine) continue;
      var sel = window.getSelection(), at = null;
      if (sel.rangeCount) at = [sel.anchorNode, sel.anchorOffset, sel.focusNode, sel.focusOffset];
      m.text.replaceData(0, m.engine.length, m.mended);
      if (at) sel.setBaseAndExtent(at[0], at[1], at[2], at[3]);
    }
    info.made = info.made.filter(function (n) { return info.madeSet.has(n); });
  }
  // The engine made the blocks of an edit in a container (Return, a paste of lines) while the blocks after
  // the caret's line waited outside it (see inContainer): its Redo appends them to the container again, after
  // those blocks. They go back before the first of them, where the edit put them.
  var containerEdits = [];
  function noteContainerEdit(container, made, next) {
    if (!made.length || !next) return;
    containerEdits.push({ container: container, made: made, next: next });
    if (containerEdits.length > 32) containerEdits.shift();
  }
  function containerEditsAgain() {
    containerEdits.forEach(function (c) {
      if (c.next.parentNode !== c.container || !c.made.every(function (n) { return n.parentNode === c.container; })) return;
      var after = c.made.filter(function (n) { return c.next.compareDocumentPosition(n) & Node.DOCUMENT_POSITION_FOLLOWING; });
      if (!after.length || after[after.length - 1].nextSibling) return; // not where the engine's Redo leaves them
      quietly(function () { after.forEach(function (n) { c.container.insertBefore(n, c.next); }); });
    });
  }
  // Runs fn as one edit of the program's (a command when inputType is null): what it changes is mended
  // once, when it is done.
  function asOneEdit(fn, inputType) {
    if (!editDepth++) typed.takeRecords();
    try {
      return fn();
    } finally {
      if (!--editDepth) mend(typed.takeRecords(), inputType || null);
    }
  }
  E.beginCommand = function () { if (!editDepth++) typed.takeRecords(); };
  E.endCommand = function () { if (editDepth && !--editDepth) mend(typed.takeRecords(), null); };

  // The records of a user's edit start with it: what changed before (the keeper's white space, the
  // program's own moves) is no part of it. (Every input starts so, before the key rules look at it.)
  P.inputStarts = function () {
    spaceHeldBack();
    pastedAt = null;
    afterCaret = null;
    if (!editDepth && !undoing) typed.takeRecords();
    return blockKeys.takeNotes();
  };
  // Every edit's end, read by the one handler of edits' ends (page-keys.js) before anything else runs: a
  // handler of its own would let the observers' records go between them.
  P.editEnds = function (e) {
    spaceHeldBack();
    historySeen(e);
    if (editDepth || undoing) return;
    if (bodyStyleMarker && (e.target === bodyStyleMarker || bodyStyleMarker.contains(e.target))) {
      bodyStyleTaken();
      return;
    }
    mend(typed.takeRecords(), e.inputType || '');
  };

  // A paste of plain text goes in as typed text, each line break a Return: the engine's own paste would
  // wrap the text in the style it finds in effect (the editing page's white background), and in text
  // straight inside a container (main, a section, the body) split the container itself, copying its
  // attributes, where Return makes paragraphs inside it. A block the lines split gives up its id to the
  // first part. In a listing (white space kept as written) the engine pastes the lines as they are.
  // What is copied or cut, and a paste of markup, are the engine's, without the editing page's background
  // for it to copy into the markup.
  function withoutPageLookForNow() {
    var giveBack = takePageLook();
    setTimeout(giveBack, 0);
    return giveBack;
  }
  // The engine's deletes, typing and pastes over a selection copy the background they find in effect onto
  // the text they move from one block into another (the editing page's white): the page's look is out of
  // the way until the edit is done.
  function lookAway(e) {
    if (!/^(delete|insert(Text|FromPaste|Paragraph|LineBreak|ReplacementText)$)/.test(e.inputType)) return;
    var sel = window.getSelection();
    if (!sel.rangeCount || sel.isCollapsed || !editingHost(sel)) return;
    var r = sel.getRangeAt(0);
    if (r.startContainer === r.endContainer && r.startContainer.nodeType === 3) return;
    var giveBack = withoutPageLookForNow();
    document.addEventListener('input', giveBack, { once: true, capture: true });
  }
  document.addEventListener('copy', withoutPageLookForNow, true);
  document.addEventListener('cut', withoutPageLookForNow, true);
  // (The key rules for an edit the engine makes: the white space beside the caret it would rewrite out of
  // its way, the no-break spaces after the caret noted, the page's look out of an edit over a selection.)
  P.forTheEngine = function (k) {
    noteAfterCaret(k.e);
    holdSpace(k.e);
    lookAway(k.e);
  };
  P.withoutLook = function (k) { lookAway(k.e); };
  // (The key rules for a paste: markup is the engine's, noted where it goes; plain text goes in as typed
  // lines, outside a listing.)
  P.markupPasted = function (k) {
    if (editDepth) return;
    document.addEventListener('input', withoutPageLookForNow(), { once: true, capture: true });
    if (!k.host) return;
    var at = selectionPos(k.sel), into = blockOf(at.node, k.host);
    pastedAt = { block: into, atStart: emptySide(into, at, true), noted: notePastedInto(into) };
  };
  P.inPreformatted = function (k) {
    return /^pre/.test(getComputedStyle(blockOf(selectionPos(k.sel).node, k.host)).whiteSpace);
  };
  P.pasteAsTyped = function (k) {
    var sel = k.sel, host = k.host, text = k.plain, block = blockOf(selectionPos(sel).node, host);
    asOneEdit(function () {
      // A step of its own, not the end of the typing before it.
      if (sel.isCollapsed) sel.collapse(sel.focusNode, sel.focusOffset);
      var insert = function () { document.execCommand('insertText', false, text); };
      if (sel.isCollapsed && CONTAINERS.test(block.tagName) && text.indexOf('\n') >= 0) inContainer(block, host, sel, insert);
      else insert();
    }, 'insertFromPaste');
  };

  // The page body's own style (BG Color, BG Clear) changes as one step of the page's Undo: the step is a
  // character typed into a marker outside the body, which no write-back reads, and Undo and Redo of it
  // show the style the steps still in effect give. The program writes those into the source when it copies
  // the page's edits.
  var bodyStyleMarker = null, bodyStyleSteps = [], bodyStyleBase, bodyStyleWritten = null;
  function markerText() { return bodyStyleMarker ? bodyStyleMarker.textContent.length : 0; }
  function showBodyStyle() {
    var body = document.body, n = markerText();
    if (bodyStyleBase === null) body.removeAttribute('style');
    else body.setAttribute('style', bodyStyleBase);
    bodyStyleSteps.slice(0, n).forEach(function (step) {
      step.declarations.forEach(function (d) { body.style.setProperty(d[0], d[1], 'important'); });
    });
    if (body.getAttribute('style') === '') body.removeAttribute('style');
  }
  function bodyStyleTaken() {
    showBodyStyle();
    var step = bodyStyleSteps[markerText()] || bodyStyleSteps[markerText() - 1];
    var body = document.body;
    body.focus({ preventScroll: true });
    if (step && step.selection && step.selection[0].isConnected && step.selection[2].isConnected)
      window.getSelection().setBaseAndExtent(step.selection[0], step.selection[1], step.selection[2], step.selection[3]);
    window.editorDirty = true;
  }
  E.setBodyStyle = function (declarations) {
    var body = document.body, sel = window.getSelection();
    if (!body) return;
    if (bodyStyleBase === undefined) bodyStyleBase = body.getAttribute('style');
    var at = sel.rangeCount ? [sel.anchorNode, sel.anchorOffset, sel.focusNode, sel.focusOffset] : null;
    var x = window.scrollX, y = window.scrollY;
    if (!bodyStyleMarker) {
      bodyStyleMarker = document.createElement('div');
      bodyStyleMarker.setAttribute('contenteditable', 'true');
      bodyStyleMarker.setAttribute('aria-hidden', 'true');
      bodyStyleMarker.setAttribute('style', 'position:fixed;left:-10000px;top:0;width:1px;height:1px;overflow:hidden');
    }
    if (!bodyStyleMarker.isConnected) document.documentElement.appendChild(bodyStyleMarker);
    var n = markerText();
    bodyStyleSteps.length = n;
    var text = bodyStyleMarker.lastChild;
    if (text && text.nodeType === 3) caretAt(text, text.data.length);
    else caretAt(bodyStyleMarker, bodyStyleMarker.childNodes.length);
    undoing = true;
    try {
      document.execCommand('insertHTML', false, 'x');
    } finally {
      undoing = false;
    }
    if (markerText() === n + 1) bodyStyleSteps.push({ declarations: declarations, selection: at });
    showBodyStyle();
    body.focus({ preventScroll: true });
    if (at) sel.setBaseAndExtent(at[0], at[1], at[2], at[3]);
    window.scrollTo(x, y);
  };
  // The declarations of the body-style steps in effect, in order, and what the program last wrote of them;
  // whether those steps differ from the ones written.
  function stepsInEffect() {
    return bodyStyleSteps.slice(0, markerText()).map(function (s) { return s.declarations; });
  }
  var bodyStyleWrittenSteps = '[]';
  E.bodyStyleState = function () { return JSON.stringify({ steps: stepsInEffect(), written: bodyStyleWritten }); };
  E.bodyStyleWritten = function (written) {
    bodyStyleWritten = written;
    bodyStyleWrittenSteps = JSON.stringify(stepsInEffect());
  };
  E.bodyStyleChanged = function () { return JSON.stringify(stepsInEffect()) !== bodyStyleWrittenSteps; };

  // Where the reader is: the scroll position and the selection, as counts of characters into the body, so
  // that a page loaded again from the same source shows the same place.
  E.place = function () {
    var sel = window.getSelection(), body = document.body, place = { x: window.scrollX, y: window.scrollY };
    if (body && sel.rangeCount && body.contains(sel.anchorNode) && body.contains(sel.focusNode)) {
      place.anchor = textOffset(body, { node: sel.anchorNode, offset: sel.anchorOffset });
      place.focus = textOffset(body, { node: sel.focusNode, offset: sel.focusOffset });
    }
    return JSON.stringify(place);
  };
  function textPosition(root, offset) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT), t, last = null;
    while ((t = walker.nextNode())) {
      if (offset <= t.data.length) return [t, offset];
      offset -= t.data.length;
      last = t;
    }
    return last ? [last, last.data.length] : [root, 0];
  }
  E.showPlace = function (json) {
    var place = JSON.parse(json), body = document.body;
    if (body && typeof place.anchor === 'number') {
      var a = textPosition(body, place.anchor), f = textPosition(body, place.focus);
      body.focus({ preventScroll: true });
      window.getSelection().setBaseAndExtent(a[0], a[1], f[0], f[1]);
    }
    window.scrollTo(place.x || 0, place.y || 0);
  };

  // ---- The block commands, with the helpers above that they use ----
  var blockKeys = blockCommands(E, {
    PARAGRAPHS: PARAGRAPHS,
    hostOf: hostOf,
    isInline: isInline,
    blockOf: blockOf,
    outermost: outermost,
    children: children,
    enclosing: enclosing,
    quietly: quietly,
    caretAt: caretAt,
    before: before,
    parse: parse,
    viaHarbour: viaHarbour,
    selectionPos: selectionPos,
    editingHost: editingHost,
    emptySide: emptySide,
    asBlocks: asBlocks,
    copyAttributes: copyAttributes,
    attributesOf: attributesOf,
    setAttributes: setAttributes,
    noteFilled: noteFilled,
    // An anchor a cut kept in the page in place of the start of what it cut.
    standIn: function (a) { standIns.add(a); },
    // A change of the page's own that wrote its text as it is meant to stand (no-break spaces where spaces
    // are to show) is no edit for the mends of the engine's edits.
    unmended: function () { typed.takeRecords(); }
  });
  // ---- The page's keys: the rules, with what they use of this script's and the block commands' ----
  pageKeys(E, Object.assign({}, blockKeys, P));

  // Every folded section shows its content while the page is edited: a details the file keeps closed is
  // opened in the view as the document is parsed, before its body is recorded, so that the record holds
  // it open and the write-back, which writes what changed against the record, never writes the open state.
  function openFolded() {
    if (document.body) document.body.querySelectorAll('details:not([open])').forEach(function (d) { d.open = true; });
  }
  document.addEventListener('readystatechange', function () {
    if (document.readyState === 'interactive') openFolded();
  });

  function watch() {
    document.execCommand('defaultParagraphSeparator', false, 'p');
    if (!document.body) return;
    keeper.observe(document.body, { subtree: true, childList: true });
    typed.observe(document.body, { subtree: true, childList: true, characterData: true, characterDataOldValue: true });
  }
  document.addEventListener('DOMContentLoaded', watch);
  if (document.readyState !== 'loading') watch();
})
