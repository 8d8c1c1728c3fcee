// The visual page's block commands, which run inside visual-editing.js: it calls this with its
// window.__zovezurEdit (E) and the helpers of its own that the commands use (editing). Each command
// changes the nodes the user meant and nothing around them, as one page Undo step:
// - window.__zovezurEdit.heading(tag) gives the paragraph or heading at the selection the element tag,
//   keeping its attributes and content; text straight in a container (main, a division, an item, a term,
//   a cell) gets an element of its own inside the container. Each block the selection touches changes.
// - .indent() puts the block at the selection into a quote (a list item into a list inside the item
//   before it); .outdent() takes it out of the nearest quote or list, a list item that leaves its list
//   becoming a paragraph. No other block is split or copied.
// - .list(command) makes the blocks at the selection a list, changes the kind of the one list that holds
//   the caret, or (the command of that list's own kind) takes the selected items out of it as paragraphs.
// - .align(value) sets or, when it already has it, takes away the inline text-align of the nearest block
//   that holds the caret; a line of text straight in the body, or in a container beside other blocks,
//   gets a paragraph of its own for it.
// - .rule() takes away a rule at the selection, else puts one in as a block (a paragraph is split at the
//   caret, the new half without id; a term or item takes it at the caret). In a listing it is a line break.
// - It answers the operations the page's key rules (page-keys.js) use: the looks they take at a key
//   (what stands beside the caret, what a selection runs over) and the changes they make, each one page
//   Undo step (joins at a caret, an edit over a selection that crosses blocks, typing on, Return in a list
//   item's paragraph). Shift+click in a link extends the selection.
// The changes the commands make are recorded as they are made; one engine edit in a journal element
// outside the body (never part of the document) stands for each on the engine's Undo stack, and its Undo
// and Redo take the change back and make it again, node for node, attribute order included.
(function (E, editing) {
  var PARAGRAPHS = editing.PARAGRAPHS,
    hostOf = editing.hostOf,
    isInline = editing.isInline,
    blockOf = editing.blockOf,
    outermost = editing.outermost,
    children = editing.children,
    enclosing = editing.enclosing,
    quietly = editing.quietly,
    caretAt = editing.caretAt,
    before = editing.before,
    parse = editing.parse,
    viaHarbour = editing.viaHarbour,
    selectionPos = editing.selectionPos,
    editingHost = editing.editingHost,
    emptySide = editing.emptySide,
    asBlocks = editing.asBlocks,
    copyAttributes = editing.copyAttributes,
    attributesOf = editing.attributesOf,
    setAttributes = editing.setAttributes,
    noteFilled = editing.noteFilled,
    standIn = editing.standIn,
    unmended = editing.unmended;
  var K = {}; // what the key rules are handed
  // ---- The page's own edits, each one page Undo step ----
  var journalNode = null, applied = [], reverted = [], touched = null;
  function toArray(list) { return Array.prototype.slice.call(list); }
  // The journal: an editable element outside the body that takes one engine edit for each of the page's
  // own changes. Its Undo and Redo reach the change through the journal's input events.
  function journal() {
    if (journalNode && journalNode.isConnected) return journalNode;
    applied = [];
    reverted = [];
    journalNode = document.createElement('zovezur-journal');
    journalNode.setAttribute('contenteditable', 'true');
    journalNode.setAttribute('tabindex', '-1');
    journalNode.setAttribute('aria-hidden', 'true');
    journalNode.setAttribute('style', ['display:block', 'position:fixed', 'left:0', 'top:0', 'width:1px', 'height:1px',
      'overflow:hidden', 'opacity:0', 'pointer-events:none', 'z-index:-1', 'visibility:visible', 'white-space:pre',
      'user-select:text', '-webkit-user-select:text'].join(' !important;') + ' !important');
    journalNode.addEventListener('input', function (e) {
      if (e.inputType === 'historyUndo') takeBack();
      else if (e.inputType === 'historyRedo') makeAgain();
    });
    document.documentElement.appendChild(journalNode);
    return journalNode;
  }
  function journalEdit(host) {
    var j = journal(), sel = window.getSelection();
    j.focus({ preventScroll: true });
    sel.setBaseAndExtent(j, j.childNodes.length, j, j.childNodes.length);
    var ok = document.execCommand('insertHTML', false, 'x');
    host.focus({ preventScroll: true });
    return ok;
  }
  // Everything a change can do to the body, with what stood before.
  var ALL_CHANGES = { subtree: true, childList: true, attributes: true, attributeOldValue: true, characterData: true,
                      characterDataOldValue: true };
  // The step goes on the engine's Undo stack as one journal edit; answers whether it did.
  function pushStep(host, s) {
    if (!journalEdit(host)) return false;
    applied.push(s);
    reverted = [];
    return true;
  }
  function record(r) {
    return { type: r.type, target: r.target, name: r.attributeName, ns: r.attributeNamespace, old: r.oldValue,
             now: null, added: toArray(r.addedNodes), removed: toArray(r.removedNodes), next: r.nextSibling };
  }
  function putBefore(parent, nodes, next) {
    if (next && next.parentNode !== parent) next = null;
    nodes.forEach(function (n) { parent.insertBefore(n, next); });
  }
  function takeOut(parent, nodes) {
    nodes.forEach(function (n) { if (n.parentNode === parent) parent.removeChild(n); });
  }
  function attributeValue(r) { return r.ns === null ? r.target.getAttribute(r.name) : r.target.getAttributeNS(r.ns, r.name); }
  function setAttributeValue(r, value) {
    var e = r.target;
    if (value === null) {
      if (r.ns === null) e.removeAttribute(r.name);
      else e.removeAttributeNS(r.ns, r.name);
    } else if (r.ns === null) e.setAttribute(r.name, value);
    else e.setAttributeNS(r.ns, r.name, value);
  }
  function takeBackRecords(records) {
    for (var i = records.length - 1; i >= 0; --i) {
      var r = records[i];
      if (r.type === 'attributes') {
        r.now = attributeValue(r);
        setAttributeValue(r, r.old);
      } else if (r.type === 'characterData') {
        r.now = r.target.data;
        r.target.data = r.old;
      } else {
        takeOut(r.target, r.added);
        putBefore(r.target, r.removed, r.next);
      }
    }
  }
  function makeRecordsAgain(records) {
    records.forEach(function (r) {
      if (r.type === 'attributes') setAttributeValue(r, r.now);
      else if (r.type === 'characterData') r.target.data = r.now;
      else {
        takeOut(r.target, r.removed);
        putBefore(r.target, r.added, r.next);
      }
    });
  }
  // The children of every element a change added nodes to or took nodes from, and of the element each such
  // node stands in, as the change left them. The records alone do not make the change again where it
  // moved nodes through a fragment (a selection's content extracted into a new element): the page's
  // observers see none of that, and taking the change back puts the moved nodes back in their old places,
  // out of the element that holds them.
  function childrenAfter(records) {
    var lists = new Map();
    function note(p) { if (p && p.nodeType === 1 && p.isConnected && !lists.has(p)) lists.set(p, toArray(p.childNodes)); }
    records.forEach(function (r) {
      if (r.type !== 'childList') return;
      note(r.target);
      r.added.forEach(function (n) { note(n.parentNode); });
      r.removed.forEach(function (n) { note(n.parentNode); });
    });
    return lists;
  }
  function sameChildren(e, list) {
    var kids = e.childNodes;
    if (kids.length !== list.length) return false;
    for (var i = 0; i < list.length; ++i) if (kids[i] !== list[i]) return false;
    return true;
  }
  // Gives each element of lists its children again, where the records left them otherwise.
  function childrenAgain(lists) {
    var differ = false;
    lists.forEach(function (list, e) { if (!sameChildren(e, list)) differ = true; });
    if (!differ) return;
    lists.forEach(function (list) { list.forEach(function (n) { if (n.parentNode) n.parentNode.removeChild(n); }); });
    lists.forEach(function (list, e) {
      if (sameChildren(e, list)) return;
      while (e.firstChild) e.removeChild(e.firstChild);
      list.forEach(function (n) { e.appendChild(n); });
    });
  }
  // An element whose attributes a command changes is touched first, so that Undo gives them back in their
  // order.
  function touch(e) { if (touched && !touched.has(e)) touched.set(e, attributesOf(e)); }
  function selectionState() {
    var sel = window.getSelection();
    return sel.rangeCount ? [sel.anchorNode, sel.anchorOffset, sel.focusNode, sel.focusOffset] : null;
  }
  function nodeLength(n) { return n.nodeType === 1 ? n.childNodes.length : n.data.length; }
  function restoreSelection(state) {
    if (!state || !state[0].isConnected || !state[2].isConnected) return;
    var host = hostOf(state[0]);
    if (host) host.focus({ preventScroll: true });
    window.getSelection().setBaseAndExtent(state[0], Math.min(state[1], nodeLength(state[0])), state[2],
                                           Math.min(state[3], nodeLength(state[2])));
  }
  // The engine's Undo and Redo of a journal edit leave the selection in the journal; an edit the page has no
  // change for gives it back to the page.
  function leaveJournal() {
    var host = document.getElementById('editor') || document.body;
    if (!host || !host.isContentEditable) return;
    host.focus({ preventScroll: true });
    caretAt(host, 0);
  }
  function takeBack() {
    var s = applied.pop();
    if (!s) {
      leaveJournal();
      return;
    }
    quietly(function () {
      takeBackRecords(s.records);
      s.before.forEach(function (list, e) { setAttributes(e, list); });
    });
    noteFilled();
    reverted.push(s);
    restoreSelection(s.selectionBefore);
    window.editorDirty = true;
    if (s.takenBack) s.takenBack();
  }
  function makeAgain() {
    var s = reverted.pop();
    if (!s) {
      leaveJournal();
      return;
    }
    quietly(function () {
      makeRecordsAgain(s.records);
      if (s.children) childrenAgain(s.children);
      s.after.forEach(function (list, e) { setAttributes(e, list); });
    });
    noteFilled();
    applied.push(s);
    restoreSelection(s.selectionAfter);
    window.editorDirty = true;
  }
  // The page's step the next one goes into (E.amendNext), as one step with it.
  var amendInto = null;
  E.amendNext = function () { amendInto = applied[applied.length - 1] || null; };
  // Runs change, which changes the body's nodes (and calls no editing command of the engine), as one page
  // Undo step. Answers whether anything changed; a change that throws is taken back whole.
  function ownStep(host, change) {
    var selectionBefore = selectionState(), records = [], failed = null, attrsBefore = new Map();
    var watcher = new MutationObserver(function () {});
    touched = attrsBefore;
    quietly(function () {
      watcher.observe(document.body, ALL_CHANGES);
      try {
        change();
      } catch (e) {
        failed = e;
      }
      records = watcher.takeRecords().map(record);
      watcher.disconnect();
      if (failed) {
        takeBackRecords(records);
        attrsBefore.forEach(function (list, e) { setAttributes(e, list); });
      }
    });
    touched = null;
    if (failed) {
      restoreSelection(selectionBefore);
      throw failed;
    }
    var into = amendInto;
    amendInto = null;
    if (!records.length) return false;
    if (into && applied[applied.length - 1] === into) {
      // The rest of the step before, which the command began.
      into.records = into.records.concat(records);
      attrsBefore.forEach(function (list, e) { if (!into.before.has(e)) into.before.set(e, list); });
      into.before.forEach(function (list, e) { into.after.set(e, attributesOf(e)); });
      into.children = childrenAfter(into.records);
      into.selectionAfter = selectionState();
      window.editorDirty = true;
      return true;
    }
    var s = { records: records, before: attrsBefore, after: new Map(), selectionBefore: selectionBefore,
              selectionAfter: selectionState(), children: childrenAfter(records) };
    attrsBefore.forEach(function (list, e) { s.after.set(e, attributesOf(e)); });
    if (!pushStep(host, s)) {
      quietly(function () {
        takeBackRecords(records);
        attrsBefore.forEach(function (list, e) { setAttributes(e, list); });
      });
      restoreSelection(selectionBefore);
      return false;
    }
    restoreSelection(s.selectionAfter);
    return true;
  }

  // ---- Where the selection's ends stay while a command moves nodes ----
  var points = [];
  function pointAt(node, offset) {
    var p;
    if (node.nodeType !== 1) p = { text: node, offset: offset };
    else if (node.childNodes[offset]) p = { before: node.childNodes[offset] };
    else if (node.lastChild) p = { after: node.lastChild };
    else p = { end: node };
    points.push(p);
    return p;
  }
  function placeOf(p) {
    if (p.text) return p.text.isConnected ? [p.text, Math.min(p.offset, p.text.data.length)] : null;
    var n = p.before || p.after;
    if (n) return n.parentNode && n.isConnected ? [n.parentNode, toArray(n.parentNode.childNodes).indexOf(n) + (p.after ? 1 : 0)] : null;
    return p.end.isConnected ? [p.end, p.end.childNodes.length] : null;
  }
  // Another element took el's place (with its content).
  function replaced(el, made) { points.forEach(function (p) { if (p.end === el) p.end = made; }); }
  // Splits a text at k; a place at k itself goes with the second part when inclusive.
  function splitText(t, k, inclusive) {
    var made = t.splitText(k);
    points.forEach(function (p) {
      if (p.text === t && (p.offset > k || (inclusive && p.offset === k))) {
        p.text = made;
        p.offset -= k;
      }
    });
    return made;
  }
  // Runs a block command on the selection as one page Undo step; the selection stays on what it was on, or
  // becomes a caret at the place fn answers ([node, offset]).
  function ownCommand(fn) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return false;
    points = [];
    var anchor = pointAt(sel.anchorNode, sel.anchorOffset), focus = pointAt(sel.focusNode, sel.focusOffset);
    try {
      return ownStep(host, function () {
        var caret = fn(host, sel.getRangeAt(0));
        var a = placeOf(anchor), f = placeOf(focus);
        if (caret) sel.setBaseAndExtent(caret[0], caret[1], caret[0], caret[1]);
        else if (a && f) sel.setBaseAndExtent(a[0], a[1], f[0], f[1]);
      });
    } finally {
      points = [];
    }
  }

  // Runs a command of the program's that may change the page's nodes itself (an element put around the
  // selection, a span of a size or colour) and answers what it answers. What it changes itself, where no
  // edit of the engine's is among it, becomes one page Undo step as a block command's changes do; an edit
  // of the engine's is on the engine's Undo stack already.
  E.commandStep = function (command) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return command();
    var selectionBefore = selectionState(), engineEdits = 0;
    var counter = function () { ++engineEdits; };
    var watcher = new MutationObserver(function () {});
    watcher.observe(document.body, ALL_CHANGES);
    document.addEventListener('input', counter, true);
    try {
      return command();
    } finally {
      document.removeEventListener('input', counter, true);
      var changes = watcher.takeRecords();
      watcher.disconnect();
      if (!engineEdits && changes.length) {
        var made = changes.map(record);
        var s = { records: made, before: new Map(), after: new Map(), selectionBefore: selectionBefore,
                  selectionAfter: selectionState(), children: childrenAfter(made) };
        pushStep(host, s);
        restoreSelection(s.selectionAfter);
      }
    }
  };

  // ---- The blocks a command acts on ----
  // Blocks that hold one paragraph of text: a command changes the block itself. In any other block (a
  // container, an item, a term, a cell) it acts on the line of text at the caret, inside the block.
  var OWN_BLOCKS = /^(P|H[1-6]|ADDRESS|PRE)$/;
  var SPACES = /^[ \t\n\f\r]+/, TRAILING_SPACES = /[ \t\n\f\r]+$/;
  function shows(n) { return n.nodeType === 1 || (n.nodeType === 3 && /[^ \t\n\f\r]/.test(n.data)); }
  function isList(e) { return !!e && e.nodeType === 1 && /^(UL|OL)$/.test(e.tagName); }
  function isItem(e) { return !!e && e.nodeType === 1 && e.tagName === 'LI' && isList(e.parentNode); }
  function itemOf(node, host) {
    for (var n = node; n && n !== host; n = n.parentNode) if (isItem(n)) return n;
    return null;
  }
  function nodeAtPoint(node, offset) {
    if (node.nodeType !== 1) return node;
    return node.childNodes[offset] || node.childNodes[offset - 1] || node;
  }
  // Whether an element shows as inline, kept for the elements a search reads while nothing changes.
  var displays = null;
  function inline(n) {
    if (n.nodeType !== 1 || !displays) return isInline(n);
    var known = displays.get(n);
    if (known === undefined) displays.set(n, (known = isInline(n)));
    return known;
  }
  function blockAt(node, host) {
    for (var n = node; n && n !== host; n = n.parentNode) if (n.nodeType === 1 && !inline(n)) return n;
    return host;
  }
  function hasBlocks(e) {
    return children(e).some(function (n) { return n.nodeType === 1 && !inline(n); });
  }
  // The child of container that holds node.
  function childHolding(node, container) {
    while (node && node.parentNode !== container) node = node.parentNode;
    return node;
  }
  // The line of inline nodes straight inside container around node: from the block or line break before it
  // to the block after it or the line break that ends it. White space at its ends stays outside.
  function lineAt(node, container) {
    if (node === container) return null;
    var c = childHolding(node, container);
    if (!c || !inline(c)) return null;
    var first = c, last = c;
    while (first.previousSibling && inline(first.previousSibling) && first.previousSibling.nodeName !== 'BR')
      first = first.previousSibling;
    while (last.nodeName !== 'BR' && last.nextSibling && inline(last.nextSibling)) last = last.nextSibling;
    while (first !== last && !shows(first)) first = first.nextSibling;
    while (last !== first && !shows(last)) last = last.previousSibling;
    if (!shows(first)) return null;
    return { container: container, first: first, last: last };
  }
  // What a command at node acts on: { block } for a block of one paragraph, else the line (see lineAt).
  function targetAt(node, host) {
    var b = blockAt(node, host);
    if (b !== host && OWN_BLOCKS.test(b.tagName)) return { block: b };
    return lineAt(node, b);
  }
  // Each block or line the range touches, in document order.
  function targetsOf(r, host) {
    var found = [], seen = new Set(), lineOf = new Map();
    function add(node) {
      var b = blockAt(node, host), t;
      if (b !== host && OWN_BLOCKS.test(b.tagName)) {
        if (seen.has(b)) return;
        seen.add(b);
        t = { block: b };
      } else {
        var c = childHolding(node, b);
        if (!c || lineOf.has(c)) return;
        t = lineAt(node, b);
        if (!t) return;
        for (var n = t.first; n; n = n.nextSibling) {
          lineOf.set(n, t);
          if (n === t.last) break;
        }
      }
      found.push(t);
    }
    displays = new Map();
    try {
      var start = nodeAtPoint(r.startContainer, r.startOffset);
      add(start);
      if (r.collapsed) return found;
      // The nodes from the start to the first one past the end, in document order.
      var walker = document.createTreeWalker(host, NodeFilter.SHOW_ALL), stop = r.endContainer;
      if (stop.nodeType === 1 && r.endOffset < stop.childNodes.length) stop = stop.childNodes[r.endOffset];
      else if (stop.nodeType === 1 || r.endOffset > 0) {
        while (stop && stop !== host && !stop.nextSibling) stop = stop.parentNode;
        stop = stop && stop !== host ? stop.nextSibling : null;
      }
      walker.currentNode = start;
      for (var n = walker.currentNode; n && n !== stop; n = walker.nextNode()) {
        if (!(n.nodeType === 3 ? shows(n) : n.nodeType === 1 && !n.firstChild)) continue;
        if (n === r.startContainer && r.startOffset === nodeLength(n)) continue;
        add(n);
      }
      return found;
    } finally {
      displays = null;
    }
  }
  // The line's white space at its ends goes out of it: its first and last text are split there.
  function trimLine(t) {
    var first = t.first, last = t.last, m;
    if (first.nodeType === 3 && (m = SPACES.exec(first.data)) && m[0].length < first.data.length) {
      var made = splitText(first, m[0].length, true);
      if (last === first) last = made;
      first = made;
    }
    if (last.nodeType === 3 && (m = TRAILING_SPACES.exec(last.data)) && m.index > 0) splitText(last, m.index, false);
    return { container: t.container, first: first, last: last };
  }
  function nodesFrom(first, last) {
    var list = [];
    for (var n = first; n; n = n.nextSibling) {
      list.push(n);
      if (n === last) break;
    }
    return list;
  }
  function moveInto(e, nodes) { nodes.forEach(function (n) { e.appendChild(n); }); }
  // A new element of tag, in the place of the nodes from first to last, holding them.
  function wrapNodes(first, last, tag) {
    var nodes = nodesFrom(first, last), made = document.createElement(tag);
    first.parentNode.insertBefore(made, first);
    moveInto(made, nodes);
    return made;
  }
  // The element becomes one of tag with the same attributes and content.
  function renameTo(el, tag) {
    var made = copyAttributes(el, document.createElement(tag));
    el.parentNode.insertBefore(made, el);
    moveInto(made, children(el));
    el.parentNode.removeChild(el);
    replaced(el, made);
    return made;
  }
  // A copy of box without content and without its id: the second half of a split.
  function emptyCopy(box) {
    var copy = box.cloneNode(false);
    copy.removeAttribute('id');
    return copy;
  }
  function blankText(n) { return !!n && n.nodeType === 3 && !shows(n); }
  // The nodes from first to last go out of box into its parent: before it when nothing shows before them in
  // it, after it when nothing shows after them, else between its two halves. The white space beside them
  // goes with them; a box left with nothing that shows goes.
  function lift(first, last, box) {
    var parent = box.parentNode, nodes = nodesFrom(first, last), n;
    var before = false, after = false;
    for (n = first.previousSibling; n; n = n.previousSibling) if (shows(n)) before = true;
    for (n = last.nextSibling; n; n = n.nextSibling) if (shows(n)) after = true;
    var lead = blankText(first.previousSibling) ? first.previousSibling : null;
    var trail = blankText(last.nextSibling) ? last.nextSibling : null;
    if (!before && !after) {
      putBefore(parent, nodes, box);
      parent.removeChild(box);
    } else if (!before) {
      if (trail) nodes.push(trail);
      putBefore(parent, nodes, box);
    } else if (!after) {
      if (lead) nodes.unshift(lead);
      putBefore(parent, nodes, box.nextSibling);
    } else {
      var second = emptyCopy(box);
      // The items after the cut of a numbered list keep their numbers.
      if (box.tagName === 'OL' && !box.hasAttribute('reversed')) {
        var from = parseInt(box.getAttribute('start'), 10), k = 0;
        for (n = box.firstChild; n && n !== first; n = n.nextSibling) if (n.nodeName === 'LI') ++k;
        second.setAttribute('start', String((isNaN(from) ? 1 : from) + k + nodes.filter(function (x) {
          return x.nodeName === 'LI';
        }).length));
      }
      parent.insertBefore(second, box.nextSibling);
      moveInto(second, nodesFrom((trail || last).nextSibling, null));
      if (lead) nodes.unshift(lead);
      if (trail) nodes.push(trail);
      putBefore(parent, nodes, second);
    }
  }

  // ---- Heading ----
  // Elements that are no text of a line: a heading never goes around them (a script, a style, a template,
  // an element of the page's own, which the page's scripts give its content).
  var NOT_TEXT = /^(SCRIPT|STYLE|TEMPLATE|NOSCRIPT|LINK|META)$/;
  function notText(n) {
    return n.nodeType === 1 && (NOT_TEXT.test(n.tagName.toUpperCase()) || n.tagName.indexOf('-') >= 0 ||
                                n instanceof HTMLUnknownElement);
  }
  function showsText(n) {
    return n.nodeType === 3 ? shows(n) : n.nodeType === 1 && n.nodeName !== 'BR' && !notText(n);
  }
  // The runs of a line's nodes between the nodes that are no text, each without white space at its ends;
  // runs that show nothing are left out. A line of text alone is one run.
  function textRuns(t) {
    var runs = [], run = [];
    function foreign(n) { return notText(n) || (n.nodeType === 1 && !!n.querySelector('script,style,template')); }
    if (!nodesFrom(t.first, t.last).some(foreign)) return [trimLine(t)];
    function close() {
      while (run.length && !showsText(run[0])) run.shift();
      while (run.length && !showsText(run[run.length - 1])) run.pop();
      if (run.length) runs.push(trimLine({ container: t.container, first: run[0], last: run[run.length - 1] }));
      run = [];
    }
    nodesFrom(t.first, t.last).forEach(function (n) {
      if (foreign(n)) close();
      else run.push(n);
    });
    close();
    return runs;
  }
  // A listing stays a listing: the heading leaves it, and the lines in it, as they are.
  E.heading = function (tag) {
    tag = String(tag).toUpperCase();
    return ownCommand(function (host, r) {
      targetsOf(r, host).forEach(function (t) {
        if (outermost(t.block || t.first, 'PRE', host)) return;
        if (!t.block) textRuns(t).forEach(function (run) { wrapNodes(run.first, run.last, tag); });
        else if (t.block.tagName !== tag) renameTo(t.block, tag);
      });
    });
  };

  // ---- Indent and Outdent ----
  var QUOTE_STYLE = 'margin: 0 0 0 40px; border: none; padding: 0px;';
  function parentOf(t) { return t.block ? t.block.parentNode : t.container; }
  // An item goes into a list of its own inside the item before it (into the list that ends that item); the
  // first of its list has no item to go into and stays (a list never stands straight in a list).
  function indentItem(li) {
    var list = li.parentNode, prev = li.previousElementSibling, lead = blankText(li.previousSibling) ? li.previousSibling : null;
    var sub = null;
    if (prev && prev.tagName === 'LI') {
      sub = prev.lastElementChild;
      if (!sub || sub.tagName !== list.tagName || nodesFrom(sub.nextSibling, null).some(shows)) {
        sub = document.createElement(list.tagName);
        prev.appendChild(sub);
      }
    } else if (prev && prev.tagName === list.tagName) sub = prev;
    if (!sub) return;
    if (lead) sub.appendChild(lead);
    sub.appendChild(li);
  }
  E.indent = function () {
    return ownCommand(function (host, r) {
      var targets = targetsOf(r, host), items = [], groups = [];
      targets.forEach(function (t) {
        var parent = parentOf(t);
        if (isItem(parent)) {
          if (items.indexOf(parent) < 0) items.push(parent);
          return;
        }
        if (!t.block) t = trimLine(t);
        var first = t.block || t.first, last = t.block || t.last, g = groups[groups.length - 1];
        var next = g && g.last.parentNode === first.parentNode ? g.last.nextSibling : null;
        while (next && next !== first && !shows(next)) next = next.nextSibling;
        if (next === first) g.last = last;
        else groups.push({ first: first, last: last });
      });
      items.forEach(indentItem);
      groups.forEach(function (g) { wrapNodes(g.first, g.last, 'BLOCKQUOTE').setAttribute('style', QUOTE_STYLE); });
    });
  };
  // The inline lines of an element become paragraphs; the first takes the element's attributes when the
  // element holds nothing else, else the element's content keeps them in a division.
  function itemToBlocks(li) {
    var parent = li.parentNode;
    if (!hasBlocks(li)) {
      var p = copyAttributes(li, document.createElement('P'));
      parent.insertBefore(p, li);
      moveInto(p, children(li));
      parent.removeChild(li);
      replaced(li, p);
      return;
    }
    var lines = [];
    for (var n = li.firstChild; n; n = n.nextSibling) {
      var line = lineAt(n, li);
      if (line && lines.every(function (l) { return l.first !== line.first; })) lines.push(line);
    }
    lines.forEach(function (l) {
      l = trimLine(l);
      wrapNodes(l.first, l.last, 'P');
    });
    if (li.attributes.length) {
      renameTo(li, 'DIV');
      return;
    }
    putBefore(parent, children(li), li);
    parent.removeChild(li);
  }
  // An item leaves its list: an item of a list inside an item goes after that item (the items after it
  // going into a list of their own inside it), an item of a list inside a list into that list, and an item
  // of a list that stands alone out of the list as paragraphs.
  function leaveList(li) {
    var list = li.parentNode, outer = list.parentNode;
    if (isItem(outer)) {
      var rest = nodesFrom(li.nextSibling, null).filter(function (n) { return n; });
      outer.parentNode.insertBefore(li, outer.nextSibling);
      if (rest.some(shows)) moveInto(li.appendChild(emptyCopy(list)), rest);
      if (!children(list).some(shows)) list.parentNode.removeChild(list);
      return;
    }
    lift(li, li, list);
    if (!isList(li.parentNode)) itemToBlocks(li);
  }
  // The items of the list of item that the range touches.
  function itemsOf(r, item) {
    if (r.collapsed) return [item];
    return toArray(item.parentNode.children).filter(function (e) { return e.tagName === 'LI' && r.intersectsNode(e); });
  }
  E.outdent = function () {
    return ownCommand(function (host, r) {
      var item = itemOf(r.startContainer, host), quote = enclosing(r.startContainer, /^BLOCKQUOTE$/, host);
      if (item && (!quote || quote.contains(item))) {
        itemsOf(r, item).forEach(leaveList);
        return;
      }
      if (!quote) return;
      targetsOf(r, host).forEach(function (t) {
        if (!t.block) t = trimLine(t);
        var first = t.block || t.first, last = t.block || t.last;
        var box = enclosing(first.parentNode, /^BLOCKQUOTE$/, host);
        if (!box) return;
        if (first.parentNode !== box) {
          while (first.parentNode !== box) first = first.parentNode;
          last = first;
        }
        lift(first, last, box);
      });
    });
  };

  // ---- Lists ----
  function blankBetween(a, b) {
    for (var n = a.nextSibling; n && n !== b; n = n.nextSibling) if (shows(n)) return false;
    return a.parentNode === b.parentNode;
  }
  // Each block or line becomes an item (a paragraph with its attributes, another block inside it) of a
  // new list in its place; items of blocks side by side share one list.
  function makeLists(targets, tag) {
    var list = null;
    targets.forEach(function (t) {
      if (!t.block) t = trimLine(t);
      var first = t.block || t.first, last = t.block || t.last;
      if (list && blankBetween(list, first)) moveInto(list, nodesFrom(list.nextSibling, first).slice(0, -1));
      else {
        list = document.createElement(tag);
        first.parentNode.insertBefore(list, first);
      }
      var item = list.appendChild(document.createElement('LI'));
      if (t.block && t.block.tagName === 'P') {
        copyAttributes(t.block, item);
        moveInto(item, children(t.block));
        t.block.parentNode.removeChild(t.block);
        replaced(t.block, item);
      } else moveInto(item, nodesFrom(first, last));
    });
  }
  // A list command: in a list of the other kind that list alone changes its kind; in a list of its own kind
  // the selected items leave it as paragraphs; elsewhere the blocks at the selection become a list.
  E.list = function (command) {
    var tag = command === 'insertOrderedList' ? 'OL' : 'UL';
    return ownCommand(function (host, r) {
      var item = itemOf(r.startContainer, host);
      if (item && item.parentNode.tagName !== tag) renameTo(item.parentNode, tag);
      else if (item) itemsOf(r, item).forEach(leaveList);
      else makeLists(targetsOf(r, host), tag);
    });
  };

  // ---- Alignment ----
  var ALIGNMENT = /(^|;)\s*text-align\s*:[^;]*(;|$)/i;
  function setAlignment(el, value) {
    touch(el);
    var text = el.getAttribute('style') || '', m = ALIGNMENT.exec(text);
    if ((el.style.textAlign || '').toLowerCase() === value) {
      if (m) text = (text.slice(0, m.index + m[1].length) + text.slice(m.index + m[0].length)).replace(/^\s+/, '');
      if (/\S/.test(text)) el.setAttribute('style', text);
      else el.removeAttribute('style');
      return;
    }
    var declaration = 'text-align: ' + value + ';';
    if (m) text = text.slice(0, m.index + m[1].length) + (m[1] ? ' ' : '') + declaration + text.slice(m.index + m[0].length);
    else {
      text = text.replace(/\s+$/, '');
      text = text ? text + (/;$/.test(text) ? ' ' : '; ') + declaration : declaration;
    }
    el.setAttribute('style', text);
  }
  // The nearest block around the caret (the anchor) takes the alignment, or loses it when it has it: a
  // paragraph, heading, item, term, cell, listing, quote, figure... A line of text straight in the body,
  // or in a container beside other blocks, gets a paragraph of its own for it.
  var LINE_HOLDERS = /^(ARTICLE|ASIDE|BLOCKQUOTE|BODY|CENTER|DETAILS|DIALOG|DIV|FIELDSET|FOOTER|FORM|HEADER|MAIN|NAV|SECTION)$/;
  E.align = function (value) {
    value = String(value).toLowerCase();
    return ownCommand(function (host, r) {
      var sel = window.getSelection(), node = nodeAtPoint(sel.anchorNode, sel.anchorOffset);
      var b = blockOf(node, host);
      if (b === host || (LINE_HOLDERS.test(b.tagName) && hasBlocks(b))) {
        var line = lineAt(node, b);
        if (!line) return;
        line = trimLine(line);
        wrapNodes(line.first, line.last, 'P').setAttribute('style', 'text-align: ' + value + ';');
      } else setAlignment(b, value);
    });
  };

  // ---- Rule ----
  function ruleAt(node, host) {
    if (node && node.nodeType !== 1) node = node.parentNode;
    if (!node || !host.contains(node)) return null;
    var found = [node, node.previousSibling, node.nextSibling].filter(function (n) {
      return n && n.nodeType === 1 && n.tagName === 'HR' && n !== host && host.contains(n);
    });
    return found.length ? found[0] : null;
  }
  // A rule at the selection (the anchor's element, or the element beside it) goes; else a rule goes in as
  // a block, before an empty paragraph, which stays the line to type in. A listing, which holds no rule,
  // has it after itself (and a rule right after it goes again), and stays one listing. Over a selection
  // the rule goes in where the selection ends, the selected content kept.
  E.rule = function () {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return;
    var rule = ruleAt(sel.anchorNode, host) || ruleAt(sel.focusNode, host);
    if (rule) {
      ownCommand(function () { rule.parentNode.removeChild(rule); });
      return;
    }
    var range = sel.getRangeAt(0);
    var listing = outermost(range.startContainer, 'PRE', host) || outermost(range.endContainer, 'PRE', host);
    if (listing) {
      ownCommand(function () {
        var next = listing.nextSibling;
        if (next && next.nodeName === 'HR') listing.parentNode.removeChild(next);
        else listing.parentNode.insertBefore(document.createElement('hr'), next);
      });
      return;
    }
    if (!sel.isCollapsed) {
      ownCommand(function (host, r) { return ruleAfter(host, r); });
      return;
    }
    var pos = selectionPos(sel), block = blockOf(pos.node, host);
    if (block !== host && PARAGRAPHS.test(block.tagName)) {
      if (emptySide(block, pos, true) && emptySide(block, pos, false)) {
        if (viaHarbour(asBlocks(parse('<hr>')), block.parentNode, block, before(block))) {
          caretAt(block, 0);
          return;
        }
      } else {
        // A paragraph or heading is split in the page itself: one page Undo step, also at the end of a link.
        ownCommand(function (host, r) { return ruleAfter(host, r); });
        return;
      }
    }
    E.insertBlock('<hr>');
  };

  // ---- A block at a selection ----
  // The changes are made in the page, node by node (a part of a split element goes into the page before it
  // takes its children), so that the page's Redo makes each of them again.
  // The selection's ends as a range between nodes: a text an end falls inside is split there, so that
  // the selected part is a text of its own, and an end at the edge of an inline element that the selection
  // takes whole (a link whose text is selected) goes out of it, up to block.
  function selectionBetweenNodes(r, block) {
    var start = pointAt(r.startContainer, r.startOffset), end = pointAt(r.endContainer, r.endOffset);
    if (end.text && end.offset > 0 && end.offset < end.text.data.length) splitText(end.text, end.offset, false);
    if (start.text && start.offset > 0 && start.offset < start.text.data.length) splitText(start.text, start.offset, true);
    function edge(p, atStart) {
      if (!p.text) return placeOf(p);
      var t = p.text, i = toArray(t.parentNode.childNodes).indexOf(t);
      return [t.parentNode, i + ((atStart ? p.offset > 0 : p.offset === t.data.length) ? 1 : 0)];
    }
    var s = edge(start, true), e = edge(end, false), out = document.createRange();
    while (s[0] !== block && s[0].nodeType === 1 && inline(s[0]) && emptySide(s[0], { node: s[0], offset: s[1] }, true))
      s = [s[0].parentNode, toArray(s[0].parentNode.childNodes).indexOf(s[0])];
    while (e[0] !== block && e[0].nodeType === 1 && inline(e[0]) && emptySide(e[0], { node: e[0], offset: e[1] }, false))
      e = [e[0].parentNode, toArray(e[0].parentNode.childNodes).indexOf(e[0]) + 1];
    out.setStart(s[0], s[1]);
    out.setEnd(e[0], e[1]);
    return out;
  }
  function indexIn(n) { return toArray(n.parentNode.childNodes).indexOf(n); }
  // Splits the elements from node up to top at (node, offset), a point between nodes: each that has
  // children on both sides gets a part of its own after it (a copy without id) that takes the children
  // from the point on. An anchor that names a place has no second part: its name stays where it stands,
  // once, and what follows the point goes on after it. Answers the node of top that follows the point
  // (null at top's end).
  function splitUpTo(node, offset, top) {
    while (node !== top) {
      var parent = node.parentNode, i = indexIn(node);
      if (offset > 0 && offset < node.childNodes.length) {
        var rest = toArray(node.childNodes).slice(offset);
        if (namesPlace(node)) putBefore(parent, rest, node.nextSibling);
        else moveInto(parent.insertBefore(emptyCopy(node), node.nextSibling), rest);
      }
      offset = offset > 0 ? i + 1 : i;
      node = parent;
    }
    return top.childNodes[offset] || null;
  }
  var SPLIT_BLOCKS = /^(P|H[1-6]|ADDRESS)$/;
  // The second half of block, from next on: a copy without id after it.
  function secondHalf(block, next) {
    var second = emptyCopy(block);
    block.parentNode.insertBefore(second, block.nextSibling);
    moveInto(second, nodesFrom(next, null));
    return second;
  }
  // A caret in a link as a place beside the link: before it where nothing of it shows before the caret,
  // else after it. A block never splits a link.
  function besideLink(range, host) {
    var pos = { node: range.startContainer, offset: range.startOffset }, link = outermost(pos.node, 'A', host);
    if (!link) return range;
    var r = document.createRange(), at = emptySide(link, pos, true) ? before(link) : { node: link.parentNode, offset: indexIn(link) + 1 };
    r.setStart(at.node, at.offset);
    return r;
  }
  // The rule goes in at the end of the selection (or at the caret): a paragraph or heading is split there
  // (the new half without id; at its start or end the rule goes before or after it), in other blocks it
  // stands between the lines' inline elements, split there. Answers the caret place after the rule, for a
  // caret (a selection stays as it was).
  function ruleAfter(host, range) {
    var caret = range.collapsed;
    if (caret) range = besideLink(range, host);
    var block = blockAt(range.commonAncestorContainer, host), r = selectionBetweenNodes(range, block);
    var hr = document.createElement('hr'), end = { node: r.endContainer, offset: r.endOffset };
    if (block !== host && SPLIT_BLOCKS.test(block.tagName)) {
      if (emptySide(block, end, false)) {
        block.parentNode.insertBefore(hr, block.nextSibling);
        return caret ? [hr.parentNode, indexIn(hr) + 1] : null;
      }
      if (emptySide(block, end, true)) {
        block.parentNode.insertBefore(hr, block);
        return null;
      }
      var second = secondHalf(block, splitUpTo(end.node, end.offset, block));
      block.parentNode.insertBefore(hr, second);
      return caret ? [second, 0] : null;
    }
    var next = splitUpTo(end.node, end.offset, block);
    block.insertBefore(hr, next);
    return caret ? [block, indexIn(hr) + 1] : null;
  }
  // E.wrapSelection(element): the selected content goes into element, a new block, at the selection; the
  // inline elements the selection runs through go with it (split where it ends inside them, their new
  // parts without id). A paragraph or heading is split around it (the new half without id), and one whose
  // content is all selected goes into element whole; a listing goes into element whole. No other element
  // changes. One page Undo step.
  function wrapIn(host, range, made) {
    var listing = outermost(range.commonAncestorContainer, 'PRE', host);
    if (listing) {
      if (made.tagName === 'P') return;
      listing.parentNode.insertBefore(made, listing);
      made.appendChild(listing);
      return;
    }
    var block = blockAt(range.commonAncestorContainer, host), r = selectionBetweenNodes(range, block);
    var start = { node: r.startContainer, offset: r.startOffset }, end = { node: r.endContainer, offset: r.endOffset };
    var split = block !== host && SPLIT_BLOCKS.test(block.tagName);
    var headEmpty = split && emptySide(block, start, true), tailEmpty = split && emptySide(block, end, false);
    if (headEmpty && tailEmpty) {
      if (made.tagName === 'P') return;
      block.parentNode.insertBefore(made, block);
      made.appendChild(block);
      return;
    }
    var after = tailEmpty ? null : splitUpTo(end.node, end.offset, block);
    if (split && headEmpty && made.tagName === 'P') {
      // A paragraph of the start of a block is the block's own first part: the block, with its id and
      // class, keeps it, and what follows goes on in a part of its own (a copy without id).
      secondHalf(block, after);
      return;
    }
    var first = headEmpty ? block.firstChild : splitUpTo(start.node, start.offset, block);
    var selected = first && first !== after ? nodesFrom(first, after ? after.previousSibling : null) : [];
    // The part taken out of a block of a direction of its own reads in that direction still.
    if (split && block.hasAttribute('dir') && !made.hasAttribute('dir')) made.setAttribute('dir', block.getAttribute('dir'));
    if (!split) block.insertBefore(made, first);
    else {
      if (!headEmpty && !tailEmpty) secondHalf(block, after);
      block.parentNode.insertBefore(made, headEmpty ? block : block.nextSibling);
    }
    moveInto(made, selected);
  }
  E.wrapSelection = function (made) {
    return ownCommand(function (host, range) { wrapIn(host, range, made); });
  };

  // E.splitWith(block, pos, fragment): the paragraph or heading block is split at pos (in a text, or a
  // place between its children beside a link), and the fragment's blocks go between its halves (the
  // second without id). Answers the nodes put in. One page Undo step.
  E.splitWith = function (block, pos, fragment) {
    var nodes = children(fragment);
    ownCommand(function () {
      var second = splitBlockAt(block, [pos.node, pos.offset]);
      nodes.forEach(function (n) { block.parentNode.insertBefore(n, second); });
      return [second, 0];
    });
    return nodes[0] && nodes[0].isConnected ? nodes : null;
  };

  // E.putAt(pos, fragment): the fragment's nodes go in at pos (a text there is split). Answers them. One
  // page Undo step.
  E.putAt = function (pos, fragment) {
    var nodes = children(fragment);
    if (!nodes.length) return null;
    ownCommand(function () {
      var node = pos.node, offset = pos.offset;
      if (node.nodeType === 3) {
        var i = indexIn(node);
        if (offset > 0 && offset < node.data.length) splitText(node, offset, true);
        offset = offset > 0 ? i + 1 : i;
        node = node.parentNode;
      }
      var next = node.childNodes[offset] || null;
      nodes.forEach(function (n) { node.insertBefore(n, next); });
      return [node, indexIn(nodes[nodes.length - 1]) + 1];
    });
    return nodes[0].isConnected ? nodes : null;
  };

  // E.deleteInText(): a selection inside one text is deleted by the page, as one page Undo step, the spaces
  // around it left as they were (the engine's delete writes one of them as a no-break space, which its Undo
  // and Redo then give back differently); answers whether it was.
  E.deleteInText = function () {
    var sel = window.getSelection();
    if (!sel.rangeCount || sel.isCollapsed) return false;
    var r = sel.getRangeAt(0);
    if (r.startContainer !== r.endContainer || r.startContainer.nodeType !== 3) return false;
    var t = r.startContainer, from = r.startOffset, count = r.endOffset - r.startOffset;
    return ownCommand(function () {
      t.deleteData(from, count);
      return [t, from];
    });
  };

  // Whether the <a> is the parser's copy of an anchor left open before it: one before it in the page has
  // the same attributes, in the same order.
  function parserCopy(a) {
    var mine = toArray(a.attributes).map(function (x) { return x.name + '=' + x.value; }).join('\n');
    var all = document.getElementsByTagName('a');
    for (var i = 0; i < all.length && all[i] !== a; ++i) {
      if (toArray(all[i].attributes).map(function (x) { return x.name + '=' + x.value; }).join('\n') === mine)
        return true;
    }
    return false;
  }
  // E.linkInAnchor(anchor, fragment): a link put in at a selection inside anchor, an <a> that only names a
  // place (or the parser's copy of one left open before the block): as the parser reads a link's start tag
  // there, anchor ends where the link starts and what follows the selection in it goes on after the link.
  // The selection is deleted first; one page Undo step. Answers the nodes put in.
  E.linkInAnchor = function (anchor, fragment) {
    var nodes = children(fragment);
    if (!nodes.length) return null;
    ownCommand(function (host, r) {
      r.deleteContents();
      var node = r.startContainer, offset = r.startOffset;
      if (node.nodeType === 3) {
        if (offset > 0 && offset < node.data.length) splitText(node, offset, true);
        var i = indexIn(node);
        offset = offset > 0 ? i + 1 : i;
        node = node.parentNode;
      }
      var next = splitUpTo(node, offset, anchor), rest = next ? nodesFrom(next, null) : [];
      var parent = anchor.parentNode, after = anchor.nextSibling;
      nodes.concat(rest).forEach(function (n) { parent.insertBefore(n, after); });
      // The parser's copy holds no markup of the source's: it goes, its content staying in its place.
      if (parserCopy(anchor)) {
        toArray(anchor.childNodes).forEach(function (n) { parent.insertBefore(n, anchor); });
        parent.removeChild(anchor);
      }
      return [parent, indexIn(nodes[nodes.length - 1]) + 1];
    });
    return nodes[0].isConnected ? nodes : null;
  };

  // ---- A wrap over several blocks ----
  // Whether the selection runs from one block into another.
  E.spansBlocks = function () {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host || sel.isCollapsed) return false;
    var r = sel.getRangeAt(0);
    return blockAt(r.startContainer, host) !== blockAt(r.endContainer, host);
  };
  // The part of the range in each block or line it touches, last first, as places that stay put while the
  // parts change.
  function partsOf(r, host) {
    var parts = [];
    targetsOf(r, host).forEach(function (t) {
      wholesOf(t).forEach(function (whole) { addPart(whole); });
    });
    // The ranges of a block or line: a paragraph that holds blocks (a page in quirks mode keeps a table in
    // the paragraph open before it) has a range for each run of inline nodes straight inside it; the
    // blocks in it are targets of their own.
    function wholesOf(t) {
      var whole = document.createRange();
      if (!t.block) {
        whole.setStartBefore(t.first);
        whole.setEndAfter(t.last);
        return [whole];
      }
      if (!hasBlocks(t.block)) {
        whole.selectNodeContents(t.block);
        return [whole];
      }
      var runs = [], run = null;
      children(t.block).forEach(function (n) {
        if (!inline(n)) {
          run = null;
          return;
        }
        if (!run) {
          runs.push((run = document.createRange()));
          run.setStartBefore(n);
        }
        run.setEndAfter(n);
      });
      return runs;
    }
    function addPart(whole) {
      if (whole.compareBoundaryPoints(Range.START_TO_START, r) < 0) whole.setStart(r.startContainer, r.startOffset);
      if (whole.compareBoundaryPoints(Range.END_TO_END, r) > 0) whole.setEnd(r.endContainer, r.endOffset);
      if (whole.collapsed || !/\S/.test(whole.toString()) && !whole.cloneContents().querySelector(SHOWN)) return;
      // Ends at the edge of a text are places in it, which stay put when the text is split.
      var s = [whole.startContainer, whole.startOffset], e = [whole.endContainer, whole.endOffset];
      if (s[0].nodeType === 1 && s[0].childNodes[s[1]] && s[0].childNodes[s[1]].nodeType === 3) s = [s[0].childNodes[s[1]], 0];
      if (e[0].nodeType === 1 && e[1] > 0 && e[0].childNodes[e[1] - 1].nodeType === 3) {
        var t = e[0].childNodes[e[1] - 1];
        e = [t, t.data.length];
      }
      parts.push({ start: pointAt(s[0], s[1]), end: pointAt(e[0], e[1]) });
    }
    return parts.reverse();
  }
  function rangeOfPart(part) {
    var s = placeOf(part.start), e = placeOf(part.end), r = document.createRange();
    if (!s || !e) return null;
    r.setStart(s[0], s[1]);
    r.setEnd(e[0], e[1]);
    return r;
  }
  // E.wrapEach(element): each block's part of the selection goes into a copy of element, a wrapper that
  // stands inside a block (a span) or a paragraph of its own (see wrapSelection): never one element
  // around parts of several blocks. One page Undo step.
  E.wrapEach = function (made) {
    return ownCommand(function (host, range) {
      partsOf(range, host).forEach(function (part) {
        var r = rangeOfPart(part);
        if (!r) return;
        var copy = made.cloneNode(false);
        if (made.tagName === 'P') {
          wrapIn(host, r, copy);
          return;
        }
        wrapInline(r, copy, host);
      });
    });
  };
  // The range's content goes into made, an inline element, inside the innermost element that holds the
  // whole range; the inline elements below that one are split at the range's ends (their new parts
  // without id).
  function wrapInline(range, made, host) {
    var block = blockAt(range.commonAncestorContainer, host), b = selectionBetweenNodes(range, block);
    var around = b.commonAncestorContainer;
    if (around.nodeType !== 1) around = around.parentNode;
    var after = splitUpTo(b.endContainer, b.endOffset, around);
    var first = splitUpTo(b.startContainer, b.startOffset, around);
    if (!first || first === after) return;
    around.insertBefore(made, first);
    moveInto(made, nodesFrom(first, after ? after.previousSibling : null));
  }
  // E.wrapBlocks(element): the whole blocks the selection touches go into element, a block, in their
  // place: the children, from the one that holds the selection's start to the one that holds its end, of
  // the nearest element around both that holds blocks (a list, a table or a folded section's summary
  // goes in whole). One page Undo step.
  var PHRASING_HOLDERS = /^(P|H[1-6]|PRE|ADDRESS|SUMMARY|DT|LEGEND|CAPTION|UL|OL|DL|MENU|TABLE|THEAD|TBODY|TFOOT|TR|COLGROUP|HGROUP|SELECT)$/;
  E.wrapBlocks = function (made) {
    return ownCommand(function (host, range) {
      var targets = targetsOf(range, host);
      if (!targets.length) return;
      var firstNode = targets[0].block || targets[0].first, last = targets[targets.length - 1];
      var lastNode = last.block || last.last;
      var c = firstNode.parentNode;
      while (c !== host && !c.contains(lastNode)) c = c.parentNode;
      for (;;) {
        while (c !== host && (inline(c) || PHRASING_HOLDERS.test(c.tagName))) c = c.parentNode;
        var from = childHolding(firstNode, c), to = childHolding(lastNode, c);
        if (c === host || (from.tagName !== 'SUMMARY' && to.tagName !== 'SUMMARY')) break;
        c = c.parentNode;
      }
      from = childHolding(firstNode, c);
      to = childHolding(lastNode, c);
      c.insertBefore(made, from);
      moveInto(made, nodesFrom(from, to));
    });
  };

  // ---- Bold in a block that is bold of itself ----
  // E.bold(): in a block whose own text is bold (a heading), the selection is marked bold (b), and a bold
  // mark it stands in is taken away; at a caret nothing changes (the engine's bold there would write a span
  // of normal weight). Elsewhere the engine's bold. One page Undo step.
  var BOLD_MARKS = /^(B|STRONG)$/;
  E.bold = function () {
    var sel = window.getSelection(), host = editingHost(sel);
    var block = host ? blockAt(sel.getRangeAt(0).commonAncestorContainer, host) : null;
    if (!block || block === host || parseInt(getComputedStyle(block).fontWeight, 10) < 600) {
      document.execCommand('bold', false, null);
      return;
    }
    if (sel.isCollapsed) return;
    var r = sel.getRangeAt(0), mark = enclosing(r.startContainer, BOLD_MARKS, block);
    if (mark && !mark.contains(r.endContainer)) mark = null;
    ownCommand(function (host, range) {
      if (!mark) {
        wrapInline(range, document.createElement('b'), host);
        return;
      }
      putBefore(mark.parentNode, children(mark), mark);
      mark.parentNode.removeChild(mark);
    });
  };

  // ---- Backspace at the start of a block, Delete at its end ----
  // The page joins the two blocks itself, as one page Undo step: the engine's join writes a span of the
  // look of the block it came from around the joined text, takes the id of the block it empties with it,
  // and joins a paragraph into a summary. The block that takes the content keeps the id of the one that
  // gave it (where it has one itself, an empty anchor with that id stands at the join); a block that shows
  // nothing goes instead. A summary never takes or gives content; before a table or after one, nothing
  // changes (Backspace puts the caret at the end of the table's last cell); a rule beside the caret goes.
  var TEXT_BLOCKS = /^(P|H[1-6]|ADDRESS|LI|DT|DD|PRE|DIV|SUMMARY)$/;
  // At a caret a quote of text alone is such a block too: Backspace at its start joins it to the block
  // before, its id kept (the engine's would take the quote and its id away).
  var JOIN_BLOCKS = /^(P|H[1-6]|ADDRESS|LI|DT|DD|PRE|DIV|SUMMARY|BLOCKQUOTE)$/;
  var HOLDERS = /^(UL|OL|DL|DIV|BLOCKQUOTE|SECTION|ARTICLE|ASIDE|MAIN|NAV|HEADER|FOOTER|DETAILS|LI|DD|FIGURE|CENTER)$/;
  var CONTAINERS_KEPT = /^(DIV|BLOCKQUOTE|SECTION|ARTICLE|ASIDE|MAIN|NAV|HEADER|FOOTER|DETAILS|FIGURE|CENTER|FORM)$/;
  function showsNothing(e) {
    return !/\S/.test(e.textContent.replace(/\u00a0/g, 'x')) && !e.querySelector(':not(br)');
  }
  // Whether e shows nothing but for the anchors in it that name places (and inline elements that show
  // nothing either).
  function showsOnlyNames(e) {
    return !/\S/.test(e.textContent.replace(/\u00a0/g, 'x')) && toArray(e.querySelectorAll('*')).every(function (x) {
      return x.tagName === 'BR' || namesPlace(x) || (inline(x) && !x.matches(SHOWN));
    });
  }
  // The block beside block on the side, past white space and comments: its sibling, else (block the first
  // or last in its parent) the sibling of the nearest block around it that has one. Answers { other, level }
  // (level: block or the block around it whose sibling other is); other is null where text shows between.
  function blockBeside(block, backward, host) {
    for (var e = block; e && e !== host; e = e.parentNode) {
      for (var n = backward ? e.previousSibling : e.nextSibling; n; n = backward ? n.previousSibling : n.nextSibling) {
        if (n.nodeType === 8 || (n.nodeType === 3 && !shows(n))) continue;
        return { other: n.nodeType === 1 && !inline(n) ? n : null, level: e };
      }
      if (!e.parentNode || inline(e.parentNode)) break;
    }
    return { other: null, level: block };
  }
  // The block of text at the side of e that faces the caret: its last (or first) block, down through lists
  // and containers; null where that is no block of text.
  function textBlockAt(e, last) {
    for (;;) {
      if (e.tagName === 'DETAILS' && !e.open) return null;
      var kids = children(e).filter(shows), c = last ? kids[kids.length - 1] : kids[0];
      if (e.tagName === 'SUMMARY' || !c || c.nodeType !== 1 || inline(c) || !hasBlocks(e)) break;
      if (!HOLDERS.test(c.tagName) && !TEXT_BLOCKS.test(c.tagName)) return null;
      e = c;
    }
    return JOIN_BLOCKS.test(e.tagName) && !hasBlocks(e) ? e : null;
  }
  // The id of gone goes to keeper, or, where keeper has one, to an empty anchor at place (before next in
  // keeper), which a cut keeps among the anchors it leaves for the start of what it cut (idAnchors).
  // Over a selection (onAnchors) the block that takes the content keeps its own attributes: the id goes
  // to an anchor at the join.
  var idAnchors = null, onAnchors = false;
  function keepIdOf(gone, keeper, next) {
    var id = gone.getAttribute('id');
    if (!id) return;
    if (!keeper.hasAttribute('id') && !onAnchors) {
      keeper.setAttribute('id', id);
      return;
    }
    var a = document.createElement('a');
    a.setAttribute('id', id);
    keeper.insertBefore(a, next && next.parentNode === keeper ? next : null);
    if (idAnchors) idAnchors.push(a);
  }
  // Takes e away, and the holders it leaves showing nothing, up to the parent of top; their ids go to keeper.
  function takeAway(e, top, keeper, next) {
    var stop = top.parentNode;
    while (e && e !== stop) {
      var parent = e.parentNode;
      parent.removeChild(e);
      keepIdOf(e, keeper, next);
      toArray(e.querySelectorAll('[id]')).forEach(function (x) { keepIdOf(x, keeper, next); });
      // A container (a division, a section) stays, emptied: only lists and items go with their text.
      e = parent !== stop && !CONTAINERS_KEPT.test(parent.tagName) && !children(parent).some(shows) ? parent : null;
    }
  }
  // The content of from goes to the end of into; from goes. Answers the caret place at the join.
  function join(into, from, top) {
    var at = into.childNodes.length, first = from.firstChild;
    moveInto(into, children(from));
    takeAway(from, top, into, first);
    return [into, Math.min(at, into.childNodes.length)];
  }
  // Whether nothing shows in block on the side of pos, not even a line break.
  var SHOWN = 'br,img,picture,video,audio,iframe,object,embed,canvas,svg,math,hr,input,select,textarea,button,meter,progress';
  function atEdge(block, pos, backward) {
    var range = document.createRange();
    range.selectNodeContents(block);
    if (backward) range.setEnd(pos.node, pos.offset);
    else range.setStart(pos.node, pos.offset);
    var part = range.cloneContents();
    return !/\S/.test(part.textContent.replace(/\u00a0/g, 'x')) && !part.querySelector(SHOWN);
  }
  // The table at the side of e that faces the caret, down through the blocks that hold it; null where
  // something else stands there.
  function tableAtSide(e, last) {
    for (;;) {
      if (e.tagName === 'TABLE') return e;
      var kids = children(e).filter(shows), c = last ? kids[kids.length - 1] : kids[0];
      if (!c || c.nodeType !== 1 || inline(c) || (!HOLDERS.test(c.tagName) && c.tagName !== 'TABLE')) return null;
      e = c;
    }
  }
  function lastCellEnd(table) {
    var cells = table.querySelectorAll('td,th');
    var cell = cells[cells.length - 1];
    return cell ? [cell, cell.childNodes.length] : null;
  }
  // ---- What stands across the edge of the caret's line ----
  // The first node on the side of pos (in document order) that shows something: a text with a character
  // that shows, a picture, a line break, a rule, a control; null at the editing host's edge. Undefined
  // where something shows in pos's own text on that side (the caret is no edge). Content that is not
  // rendered (a script, a style, an element shown as none) is passed by.
  function nextInOrder(n, root, forward, over) {
    var child = forward ? n.firstChild : n.lastChild;
    if (!over && child) return child;
    for (; n && n !== root; n = n.parentNode) {
      var s = forward ? n.nextSibling : n.previousSibling;
      if (s) return s;
    }
    return null;
  }
  var NOT_RENDERED = /^(SCRIPT|STYLE|TEMPLATE|NOSCRIPT|HEAD|TITLE|META|LINK)$/;
  function shownNeighbour(pos, forward, host) {
    var n = pos.node, cur;
    if (n.nodeType === 3) {
      if (/[^ \t\n\f\r]/.test(forward ? n.data.slice(pos.offset) : n.data.slice(0, pos.offset))) return undefined;
      cur = nextInOrder(n, host, forward, true);
    } else {
      cur = forward ? n.childNodes[pos.offset] : n.childNodes[pos.offset - 1];
      if (!cur) cur = n === host ? null : nextInOrder(n, host, forward, true);
    }
    while (cur) {
      if (cur.nodeType === 3) {
        if (shows(cur)) return cur;
        cur = nextInOrder(cur, host, forward, true);
      } else if (cur.nodeType !== 1) {
        cur = nextInOrder(cur, host, forward, true);
      } else if (NOT_RENDERED.test(cur.tagName.toUpperCase()) || getComputedStyle(cur).display === 'none') {
        cur = nextInOrder(cur, host, forward, true);
      } else if (cur.matches(SHOWN)) {
        return cur;
      } else {
        cur = nextInOrder(cur, host, forward, false);
      }
    }
    return null;
  }
  // Whether the two nodes (the caret's and the one beside it) stay apart: one stands in a sidebar (a nav,
  // an aside) the other is not in, or in a heading inside a container (a section, a division) the other
  // is not in.
  var HEADINGS = /^H[1-6]$/, SIDEBARS = /^(NAV|ASIDE)$/;
  function keptApart(a, b, host) {
    function apart(x, y) {
      var heading = blockAt(x, host);
      heading = heading !== host && HEADINGS.test(heading.tagName) ? heading : null;
      for (var n = x.parentNode; n && n !== host; n = n.parentNode) {
        if (n.nodeType !== 1 || n.contains(y)) continue;
        if (SIDEBARS.test(n.tagName) || (heading && !heading.contains(n) && HOLDERS.test(n.tagName)))
          return true;
      }
      return false;
    }
    return apart(b, a) || apart(a, b);
  }
  // The first leaf node past pos on the side (in document order), and whether it is content that does not
  // show (a comment, a text of an element shown as none: a ruby's parentheses) before anything that shows.
  function leafBeside(pos, forward, host) {
    var n = pos.node, cur;
    if (n.nodeType === 3) {
      if (forward ? pos.offset < n.data.length : pos.offset > 0) return null;
      cur = nextInOrder(n, host, forward, true);
    } else {
      cur = forward ? n.childNodes[pos.offset] : n.childNodes[pos.offset - 1];
      if (!cur) cur = n === host ? null : nextInOrder(n, host, forward, true);
    }
    while (cur && cur.nodeType === 1 && (forward ? cur.firstChild : cur.lastChild) && inline(cur))
      cur = forward ? cur.firstChild : cur.lastChild;
    return cur;
  }
  function notShown(n) {
    if (n.nodeType === 8) return true;
    var e = n.nodeType === 1 ? n : n.parentElement;
    return !!e && (e.closest('rp') !== null || getComputedStyle(e).display === 'none');
  }
  function hiddenBeside(pos, backward, host) {
    var leaf = leafBeside(pos, !backward, host);
    if (!leaf || !notShown(leaf)) return false;
    var block = blockAt(pos.node, host);
    return block !== host && block.contains(leaf);
  }
  // The character that shows first past pos on the side, in the caret's block, past what does not show:
  // { text, offset, length }; null where none does (something else shows first, or the block ends).
  function shownCharacter(pos, backward, host) {
    var block = blockAt(pos.node, host), walker = document.createTreeWalker(block, NodeFilter.SHOW_ALL);
    var leaf = leafBeside(pos, !backward, host);
    walker.currentNode = leaf;
    for (var n = leaf; n; n = backward ? walker.previousNode() : walker.nextNode()) {
      if (n === block) return null;
      if (notShown(n) || (n.nodeType === 1 && inline(n) && !n.matches(SHOWN))) continue;
      if (n.nodeType !== 3) return null;
      if (!n.data.length) continue;
      var i = backward ? n.data.length - 1 : 0, length = 1;
      var c = n.data.charCodeAt(i);
      if (backward && i > 0 && c >= 0xdc00 && c <= 0xdfff) { --i; length = 2; }
      else if (!backward && c >= 0xd800 && c <= 0xdbff && n.data.length > 1) length = 2;
      return { text: n, offset: i, length: length };
    }
    return null;
  }
  // Whether a join of the two nodes' text would change what the text is: one stands in a listing and the
  // other not, or they stand in different summaries or folded sections.
  function changesKind(a, b) {
    var x = a.nodeType === 1 ? a : a.parentElement, y = b.nodeType === 1 ? b : b.parentElement;
    if (!x || !y) return false;
    if (!x.closest('pre') !== !y.closest('pre')) return true;
    return x.closest('summary') !== y.closest('summary') || x.closest('details') !== y.closest('details');
  }

  // ---- Backspace and Delete over a selection from one block into another ----
  // The page deletes the selected content and joins the two blocks itself, as one page Undo step, as the
  // caret join does: the block where the selection starts takes the rest of the other (or, where nothing
  // of it is left, the other stays), and keeps the id of the one that goes (on an anchor where it has one
  // itself). Blocks wholly selected go; the layout white space between blocks stays. Typing over such a
  // selection is the same, with the typed text at the join; so is a cut, which has copied the selection by
  // then.
  function textBlockIn(node, host) {
    var b = blockAt(node, host);
    return b !== host && TEXT_BLOCKS.test(b.tagName) && b.tagName !== 'SUMMARY' && !hasBlocks(b) ? b : null;
  }
  // The two blocks of a selection that runs from one block of text into another, each standing in lists
  // and containers (a font an old page sets its blocks in too) below the element around both (or the cell
  // or the form around both); null where it does not.
  var OLD_HOLDERS = /^(FONT)$/;
  function blocksOfSelection(r, host) {
    var a = textBlockIn(r.startContainer, host), b = textBlockIn(r.endContainer, host);
    if (!a || !b || a === b || a.contains(b) || b.contains(a)) return null;
    var common = r.commonAncestorContainer;
    function underHolders(x) {
      for (var n = x.parentNode; n && n !== common; n = n.parentNode)
        if ((!HOLDERS.test(n.tagName) && !OLD_HOLDERS.test(n.tagName)) || n.tagName === 'DETAILS') return false;
      return !!n;
    }
    if (!underHolders(a) || !underHolders(b)) return null;
    if (common !== host && !HOLDERS.test(common.tagName) && !OLD_HOLDERS.test(common.tagName) &&
        !/^(TD|TH|CAPTION|FORM|FIELDSET)$/.test(common.tagName)) return null;
    return { a: a, b: b, common: common };
  }
  // Takes the nodes out of their parent, all but the white space between blocks (unless all goes); the
  // places they name go into kept, when given (see namesOfGone).
  function dropAllButLayout(nodes, all, kept) {
    nodes.forEach(function (n) {
      if (!n.parentNode) return;
      if (!all && blankText(n) && !inline(n.parentNode) && !TEXT_BLOCKS.test(n.parentNode.tagName)) return;
      if (kept) Array.prototype.push.apply(kept, namesOfGone(n));
      n.parentNode.removeChild(n);
    });
  }
  // The places that an element about to go names, for a link to lead to still: a named anchor in it (or
  // itself), taken out of it and emptied, and for another element with an id an empty anchor of that id.
  // Answers them in document order.
  function namesOfGone(n) {
    if (n.nodeType !== 1) return [];
    var kept = [];
    [n].concat(toArray(n.querySelectorAll('[id],a[name]'))).forEach(function (e) {
      if (namesPlace(e)) kept.push(e);
      else if (e.hasAttribute('id')) {
        var a = document.createElement('a');
        a.setAttribute('id', e.getAttribute('id'));
        kept.push(a);
      }
    });
    kept.forEach(function (a) {
      if (a.parentNode) a.parentNode.removeChild(a);
      children(a).forEach(function (c) { a.removeChild(c); });
    });
    return kept;
  }

  // The places what goes names, each once: an anchor with the very attributes of one before it in the list
  // (the parser's copy of an anchor a file left open, as "<a name=x/>", that went with it) is no place of
  // its own, and goes.
  function single(kept) {
    var seen = new Set();
    return kept.filter(function (a) {
      if (!namesPlace(a)) return true;
      var mine = toArray(a.attributes).map(function (x) { return x.name + '=' + x.value; }).join('\n');
      if (seen.has(mine)) return false;
      seen.add(mine);
      return true;
    });
  }
  function siblingsFrom(n, forward) {
    var list = [];
    for (var x = forward ? n.nextSibling : n.previousSibling; x; x = forward ? x.nextSibling : x.previousSibling) list.push(x);
    return list;
  }
  // Deletes the selection of blocks (see blocksOfSelection) and joins its two blocks; answers the caret.
  function deleteAcross(r, blocks) {
    var a = blocks.a, b = blocks.b, common = blocks.common;
    // From a listing into prose (or back) the two stay apart: a join would make the one the other. So do two
    // blocks that do not stand side by side in one parent: a join would take content out of an element the
    // selection covers only in part (a list, an item, a quote, a division, a form, a font), or into one.
    if (changesKind(a, b) || a.parentNode !== b.parentNode) return deleteApart(r, true);
    onAnchors = true;
    try {
      return joinAcross(r, a, b, common);
    } finally {
      onAnchors = false;
    }
  }
  function joinAcross(r, a, b, common) {
    if (r.endContainer.nodeType === 3) r.endContainer.deleteData(r.endOffset, blankRestAtStart(r.endContainer, r.endOffset, b));
    var between = selectionBetweenNodes(r, a);
    var startAt = [between.startContainer, between.startOffset], endAt = [between.endContainer, between.endOffset];
    // (Whether the selection starts after all that shows of the first block and ends before all of the
    // second: the white space at those edges showed nothing.)
    var edges = { a: atEdge(a, { node: startAt[0], offset: startAt[1] }, false),
                  b: atEdge(b, { node: endAt[0], offset: endAt[1] }, true) };
    var tail = splitUpTo(endAt[0], endAt[1], b);
    var head = splitUpTo(startAt[0], startAt[1], a);
    // An anchor that names a place in the two blocks stays, at the join.
    var inPlace = function (n) { clearOut(n, null); };
    if (head) nodesFrom(head, null).forEach(inPlace);
    if (b.firstChild && b.firstChild !== tail) nodesFrom(b.firstChild, tail ? tail.previousSibling : null).forEach(inPlace);
    // The blocks wholly selected go; the places they name stay at the join.
    var topA = a, topB = b, kept = [];
    for (; topA.parentNode !== common; topA = topA.parentNode) dropAllButLayout(siblingsFrom(topA, true), false, kept);
    var keptB = [];
    for (; topB.parentNode !== common; topB = topB.parentNode) dropAllButLayout(siblingsFrom(topB, false), false, keptB);
    // Between the two, where one of them goes whole, the white space goes with it.
    var middle = [], firstGoes = showsOnlyNames(a) && !showsNothing(b);
    for (var n = topA.nextSibling; n && n !== topB; n = n.nextSibling) middle.push(n);
    dropAllButLayout(middle, firstGoes ? topA === a : topB === b, kept);
    kept = kept.concat(keptB.reverse());
    if (firstGoes) {
      // Nothing of the first block is left but the anchors that name places in it: it goes, the other
      // stays as it is, those anchors at its start.
      var own = toArray(a.querySelectorAll('a')).filter(namesPlace);
      own.forEach(function (x) { if (x.parentNode) x.parentNode.removeChild(x); });
      var first = b.firstChild;
      takeAway(a, topA, b, first);
      putBefore(b, single(own.concat(kept)), b.firstChild);
      return [b, 0];
    }
    var caret = join(a, b, topB);
    spacesAtJoin(a, caret[1], edges);
    putBefore(a, single(kept), a.childNodes[caret[1]] || null);
    if (!a.firstChild) a.appendChild(document.createElement('br'));
    return caret;
  }
  // The white space that ended the first block's content (a line break before its end tag) or started the
  // rest of the second, where it showed nothing, would show as a space at the join, between what was two
  // lines: it goes. The text nearest the join on one side, through the inline elements there; null where
  // something else stands first (a line break, a picture) or nothing does.
  function textAtJoin(block, at, forward) {
    var n = forward ? block.childNodes[at] : block.childNodes[at - 1];
    while (n) {
      if (n.nodeType === 3 && n.data.length) return n;
      if (n.nodeType === 1 && (!inline(n) || n.matches(SHOWN))) return null;
      if (n.nodeType === 1 && n.firstChild) {
        n = forward ? n.firstChild : n.lastChild;
        continue;
      }
      while (n !== block && !(forward ? n.nextSibling : n.previousSibling)) n = n.parentNode;
      n = n === block ? null : forward ? n.nextSibling : n.previousSibling;
    }
    return null;
  }
  function spacesAtJoin(block, at, edges) {
    var before = edges.a && textAtJoin(block, at, false), after = edges.b && textAtJoin(block, at, true);
    var collapses = function (t) { return !/^(pre|break-spaces)/.test(getComputedStyle(t.parentElement).whiteSpace); };
    if (before && collapses(before)) {
      var tail = TRAILING_SPACES.exec(before.data);
      if (tail) before.deleteData(tail.index, tail[0].length);
    }
    if (after && collapses(after)) {
      var lead = SPACES.exec(after.data);
      if (lead) after.deleteData(0, lead[0].length);
    }
  }
  // E.deleteAcross(): a selection from one block of text into another is deleted as Delete does it (see
  // above), one page Undo step; answers whether it was.
  E.deleteAcross = function () {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host || sel.isCollapsed) return false;
    var blocks = blocksOfSelection(sel.getRangeAt(0), host);
    return !!blocks && ownCommand(function (host, r) { return deleteAcross(r, blocks); });
  };

  // ---- Backspace at the start of a block after a line of text straight in a container ----
  // (Text an old page wrote in the body before its first paragraph.) The block's content goes on at the end
  // of that line, as the engine's join puts it, but the block's id stays, on an empty anchor at the join,
  // and the white space that ends the block's content (the line break before the next block) stays too.
  // The last node of that line, a text that shows or an inline element; null where none stands right before
  // block (past white space and comments) or it ends with a line break.
  function lineBefore(block) {
    var parent = block.parentNode;
    if (!parent || !/^(BODY|DIV|SECTION|ARTICLE|MAIN|ASIDE|NAV|HEADER|FOOTER|BLOCKQUOTE|CENTER|FORM|LI|DD|TD|TH)$/.test(parent.tagName))
      return null;
    for (var n = block.previousSibling; n; n = n.previousSibling) {
      if (n.nodeType === 8 || (n.nodeType === 3 && !shows(n))) continue;
      if (n.nodeType === 3) return n;
      return n.nodeType === 1 && inline(n) && n.nodeName !== 'BR' && !n.matches(SHOWN) ? n : null;
    }
    return null;
  }
  function joinIntoLine(block, last) {
    var parent = block.parentNode;
    // Nothing that would show as a space stays between the two: the line's white space at its end, what
    // stands between it and the block, the white space the block's content starts with.
    if (last.nodeType === 3) {
      var m = TRAILING_SPACES.exec(last.data);
      if (m) last.deleteData(m.index, m[0].length);
    }
    for (var n = last.nextSibling, next; n !== block; n = next) {
      next = n.nextSibling;
      if (n.nodeType === 3) parent.removeChild(n);
    }
    var first = block.firstChild;
    if (first && first.nodeType === 3) {
      var lead = SPACES.exec(first.data);
      if (lead) first.deleteData(0, lead[0].length);
    }
    var id = block.getAttribute('id'), at = [parent, indexIn(block)];
    if (id) {
      var a = document.createElement('a');
      a.setAttribute('id', id);
      parent.insertBefore(a, block);
    }
    putBefore(parent, children(block), block);
    parent.removeChild(block);
    return last.nodeType === 3 ? [last, last.data.length] : at;
  }

  // The typed text at the caret place (a text of the block's there takes it).
  function typeAt(caret, data) {
    caret = layoutCaret(caret);
    if (caret[0].nodeType === 3) {
      caret[0].insertData(caret[1], data);
      return [caret[0], caret[1] + data.length];
    }
    var node = caret[0], offset = caret[1], before = node.childNodes[offset - 1];
    if (before && before.nodeType === 3) {
      before.appendData(data);
      return [before, before.data.length];
    }
    if (node.childNodes.length === 1 && node.firstChild.nodeName === 'BR') node.removeChild(node.firstChild);
    var t = document.createTextNode(data);
    node.insertBefore(t, node.childNodes[offset] || null);
    return [t, t.data.length];
  }
  // The anchors that name places in r (an index's links lead to them): those a cut keeps in the page stand
  // for the start of what it cut, until a paste brings that back with its own anchor, as do the anchors it
  // gives the ids of the blocks it took away.
  function placeNames(r) {
    var c = r.commonAncestorContainer;
    if (c.nodeType !== 1) return [];
    return toArray(c.querySelectorAll('a[name]:not([href]),a[id]:not([href])')).filter(function (a) { return r.intersectsNode(a); });
  }
  function keptByCut(anchors) { anchors.forEach(function (a) { if (a.isConnected) standIn(a); }); }

  // E.joinPasted(block, tail, takenBack): the content of tail (the rest of a line a paste split off) goes on
  // at the end of block, and tail goes, as one page Undo step; takenBack is called as Undo takes it back.
  // Answers whether it did.
  E.joinPasted = function (block, tail, takenBack) {
    var host = hostOf(block);
    if (!host) return false;
    var done = ownStep(host, function () {
      children(tail).forEach(function (n) { block.appendChild(n); });
      tail.parentNode.removeChild(tail);
    });
    if (done) applied[applied.length - 1].takenBack = takenBack;
    return done;
  };

  // Typing on at the caret that typing over such a selection left goes into the same page Undo step, as the
  // engine's own typing goes into one: one Undo takes back the delete and all that was typed after it. A
  // space typed where it would show nothing (at the end of the line, after another space) is a no-break
  // space until a character follows it.
  var typingOn = null;
  // The data typed at the caret, its spaces shown; answers the caret after it and where a no-break space
  // typed last stands in its text (-1: none).
  function typeShown(caret, data, host) {
    var block = blockAt(caret[0], host);
    if (block !== host && !/^pre/.test(getComputedStyle(block).whiteSpace))
      data = visibleSpaces(data, spaceCollapses(block, caret, true), spaceCollapses(block, caret, false));
    var node = caret[0], at = caret[1];
    if (node.nodeType === 3) {
      node.insertData(at, data);
      caret = [node, at + data.length];
    } else caret = typeAt(caret, data);
    var soft = caret[0].data.charAt(caret[1] - 1) === '\u00a0' && data.charAt(data.length - 1) === '\u00a0' ? caret[1] - 1 : -1;
    return { caret: caret, soft: soft };
  }
  // ---- Typing beside layout white space ----
  // White space that holds a line break, a tab or a run of blanks is the page's layout: between words it
  // shows as one space, at the edge of a line as nothing. What is typed or pasted beside it goes where it
  // shows, the white space staying as written: before white space that ends a line, after white space that
  // starts one, and between words on the side of the shown space the caret stands on (before it at its
  // start, else after it). The engine would rewrite the white space (a no-break space, a space made to
  // show), and its Undo would take the typing back a key at a time.
  var LAYOUT_RUN = /[\t\n\r\f]| {2}/, COLLAPSIBLE = /[ \t\n\r\f]/;
  function layoutRun(t, at) {
    var data = t.data, rs = at, re = at;
    while (rs > 0 && COLLAPSIBLE.test(data.charAt(rs - 1))) --rs;
    while (re < data.length && COLLAPSIBLE.test(data.charAt(re))) ++re;
    if (rs === re || !LAYOUT_RUN.test(data.slice(rs, re))) return null;
    var e = t.parentElement;
    return e && /^(pre|break-spaces)/.test(getComputedStyle(e).whiteSpace) ? null : { start: rs, end: re };
  }
  // Whether something shows on the line past the text's end (or before its start).
  function shownOnLine(t, forward, host) {
    var n = shownNeighbour({ node: t, offset: forward ? t.data.length : 0 }, forward, host);
    return !!n && n.nodeName !== 'BR' && blockAt(n, host) === blockAt(t, host);
  }
  // The text whose layout white space at its end showed as a space before the selection that followed it
  // went (see K.overSelection): what goes in there goes after it, where that space still shows.
  var shownSpaceEnd = null;
  // Where text typed at offset at of text t goes (at itself, where no layout white space stands there).
  function layoutPlace(t, at) {
    var run = layoutRun(t, at), host = hostOf(t);
    if (!run || !host) return at;
    if (t === shownSpaceEnd && at === t.data.length) return at;
    if (run.start === 0 && !shownOnLine(t, false, host)) return run.end;
    if (run.end === t.data.length && !shownOnLine(t, true, host)) return run.start;
    return at === run.start ? run.start : run.end;
  }
  // The caret as a place in the text beside it where typing goes, where layout white space stands there.
  function layoutCaret(caret) {
    var node = caret[0], offset = caret[1];
    if (node.nodeType === 3) return [node, layoutPlace(node, offset)];
    var before = node.childNodes[offset - 1], after = node.childNodes[offset];
    if (before && before.nodeType === 3 && layoutRun(before, before.data.length))
      return [before, layoutPlace(before, before.data.length)];
    if (after && after.nodeType === 3 && layoutRun(after, 0)) return [after, layoutPlace(after, 0)];
    return caret;
  }
  // The white space that starts the text after t on its line (the start of the next link), which text
  // typed at t's end would make show: { text, length }; null where none stands there.
  function leadAfter(t, host) {
    var block = blockAt(t, host), walker = document.createTreeWalker(block, NodeFilter.SHOW_ALL);
    walker.currentNode = t;
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType === 3) {
        if (!n.data.length) continue;
        var m = /^[ \t\n\r\f]+/.exec(n.data);
        return m ? { text: n, length: m[0].length } : null;
      }
      if (n.nodeType !== 1 || !inline(n) || n.matches(SHOWN)) return null;
    }
    return null;
  }
  K.besideLayout = function (k) {
    var t = k.sel.focusNode;
    return t.nodeType === 3 && !!layoutRun(t, k.sel.focusOffset);
  };
  // The typed text (or one line pasted) where it shows, one page Undo step that typing on goes into.
  K.typeBesideLayout = function (k) {
    var typed = null, t = k.sel.focusNode, at = k.sel.focusOffset, data = k.typed !== null ? k.typed : k.plain;
    var done = ownCommand(function (host) {
      var caret = layoutCaret([t, at]), lead = caret[1] === t.data.length ? leadAfter(t, host) : null;
      typed = typeShown(caret, data, host);
      // What follows the typed text starts where the user saw it start, right after it.
      if (lead) lead.text.deleteData(0, lead.length);
      unmended();
      return typed.caret;
    });
    if (done && k.typed !== null)
      typingOn = { step: applied[applied.length - 1], text: typed.caret[0], offset: typed.caret[1], soft: typed.soft };
  };
  // Makes change, which changes the body's nodes, part of the page's step s, the last it took.
  function amendStep(s, change) {
    var watcher = new MutationObserver(function () {}), records = [];
    quietly(function () {
      watcher.observe(document.body, ALL_CHANGES);
      try {
        change();
      } finally {
        records = watcher.takeRecords().map(record);
        watcher.disconnect();
      }
    });
    if (!records.length) return;
    s.records = s.records.concat(records);
    s.children = childrenAfter(s.records);
    s.selectionAfter = selectionState();
    window.editorDirty = true;
  }
  // Whether typing at the caret goes on where typing over such a selection left it (the page's step the
  // last, nothing taken back since); typeOn types it into that step.
  K.typesOn = function (k) {
    var on = k.notes.typingOn;
    if (!on || k.sel.focusNode !== on.text || k.sel.focusOffset !== on.offset) return false;
    return applied[applied.length - 1] === on.step && !reverted.length && on.text.isConnected;
  };
  K.typeOn = function (k) {
    var on = k.notes.typingOn, t = on.text, at = on.offset, data = k.typed, sel = k.sel, typed = null;
    amendStep(on.step, function () {
      // The no-break space typed last is a space again once a character follows it after a character.
      if (on.soft === at - 1 && data.charAt(0) !== ' ' && /[^ \t\n\f\r\u00a0]/.test(t.data.charAt(at - 2)))
        t.replaceData(at - 1, 1, ' ');
      typed = typeShown([t, at], data, k.host);
      sel.setBaseAndExtent(typed.caret[0], typed.caret[1], typed.caret[0], typed.caret[1]);
    });
    if (typed) typingOn = { step: on.step, text: typed.caret[0], offset: typed.caret[1], soft: typed.soft };
  };

  // A paste of one line of plain text over such a selection is the same, the line at the join; a paste of
  // lines leaves the two blocks apart, as Return over the selection does (see pasteApart): the first line
  // ends the first block, the last starts the rest of the other, each line between starts a block of its
  // own, a copy without id of the block it splits, as Return makes it; in a listing the lines stay lines of
  // the listing. A space that would show nothing where it stands (at the edge of a line, after another
  // space) is a no-break space, as the engine types it.
  function visibleSpaces(line, atStart, atEnd) {
    var out = '', space = atStart;
    for (var i = 0; i < line.length; ++i) {
      var c = line.charAt(i);
      if (c === ' ' && (space || (atEnd && i === line.length - 1))) c = '\u00a0';
      space = c === ' ';
      out += c;
    }
    return out;
  }
  // Whether a space at the place would show nothing on the side: nothing shows there in block, or a white
  // space character stands right there.
  function spaceCollapses(block, caret, backward) {
    var node = caret[0], offset = caret[1], t = node, at = offset;
    if (node.nodeType === 1) {
      t = node.childNodes[backward ? offset - 1 : offset];
      at = t && t.nodeType === 3 && backward ? t.data.length : 0;
    }
    if (t && t.nodeType === 3) {
      var c = backward ? t.data.charAt(at - 1) : t.data.charAt(at);
      if (c) return /[ \t\n\f\r]/.test(c);
    }
    return atEdge(block, { node: node, offset: offset }, backward);
  }
  // Splits block at the caret as Return does; answers the second part.
  function splitBlockAt(block, caret) {
    var node = caret[0], offset = caret[1];
    if (node.nodeType === 3) {
      var i = indexIn(node);
      if (offset > 0 && offset < node.data.length) splitText(node, offset, true);
      offset = offset > 0 ? i + 1 : i;
      node = node.parentNode;
    }
    var second = secondHalf(block, splitUpTo(node, offset, block));
    return second;
  }
  // A block left showing nothing keeps a line break, so that it stays a line to type in.
  function keepsLine(block) {
    if (!/\S/.test(block.textContent.replace(/\u00a0/g, 'x')) && !block.querySelector(SHOWN))
      block.appendChild(document.createElement('br'));
  }
  // The ruby around node inside block, if any.
  function rubyIn(node, block) {
    var ruby = null;
    for (var n = node; n && n !== block; n = n.parentNode) if (n.nodeType === 1 && n.tagName === 'RUBY') ruby = n;
    return ruby;
  }
  // A line never splits a ruby (its base and its reading are one word): a place inside one is the place
  // before it where nothing of it comes before the place, else the place after it.
  function besideRuby(caret, block) {
    var ruby = rubyIn(caret[0], block);
    if (!ruby) return caret;
    var r = document.createRange();
    r.setStart(ruby, 0);
    r.setEnd(caret[0], caret[1]);
    return [ruby.parentNode, indexIn(ruby) + (/\S/.test(r.toString()) ? 1 : 0)];
  }
  function pasteAt(caret, text, host) {
    var block = blockAt(caret[0], host);
    if (block === host || /^pre/.test(getComputedStyle(block).whiteSpace)) return text ? typeAt(caret, text) : caret;
    var lines = text.split('\n');
    lines.forEach(function (line, k) {
      if (k > 0) {
        var second = splitBlockAt(block, besideRuby(caret, block));
        keepsLine(block);
        block = second;
        caret = [block, 0];
      }
      var last = k === lines.length - 1;
      line = visibleSpaces(line, spaceCollapses(block, caret, true), !last || spaceCollapses(block, caret, false));
      if (line) caret = typeAt(caret, line);
    });
    keepsLine(block);
    return caret;
  }
  // ---- Keys over a selection from one table cell into another ----
  // Cells are never joined: the selected content goes, the cells, rows and sections of a table it runs
  // through stay (emptied where wholly selected), and the text before and after the selection stays where
  // it stood. Typed or pasted text goes at the start of the selection. One page Undo step, as over blocks.
  var TABLE_PARTS = /^(TABLE|CAPTION|COLGROUP|COL|THEAD|TBODY|TFOOT|TR|TD|TH)$/;
  function cellOf(node, host) {
    for (var n = node; n && n !== host; n = n.parentNode) if (n.nodeType === 1 && /^(TD|TH)$/.test(n.tagName)) return n;
    return null;
  }
  // Whether the selection runs from one cell out of it (into another cell or out of the table).
  function acrossCells(r, host) {
    return cellOf(r.startContainer, host) !== cellOf(r.endContainer, host);
  }
  // Takes n, wholly selected, away; a row, a section or a cell of a table the selection runs into only
  // stays, its content taken away so.
  // An anchor that names a place (an index's links lead to it) stays where it stood, emptied, as does one
  // inside an element that goes.
  function namesPlace(n) {
    return n.nodeType === 1 && n.tagName === 'A' && !n.hasAttribute('href') && (n.hasAttribute('name') || n.hasAttribute('id'));
  }
  // The places it names (see namesOfGone) go into kept, where given; else (in a cell that stays) they stay
  // where it stood.
  function clearOut(n, kept) {
    if (n.nodeType === 1 && TABLE_PARTS.test(n.tagName) && n.tagName !== 'TABLE')
      children(n).forEach(function (c) { clearOut(c, null); });
    else if (namesPlace(n)) children(n).forEach(function (c) { n.removeChild(c); });
    else if (kept) dropAllButLayout([n], false, kept);
    else {
      if (n.nodeType === 1 && n.parentNode) putBefore(n.parentNode, namesOfGone(n), n);
      dropAllButLayout([n]);
    }
  }
  // The nodes wholly in a range on the side of one of its ends (c, o), below common, the node around both;
  // answers them and the child of common the end stands in (null where the end is in common itself).
  function wholeBeside(c, o, forward, common) {
    var nodes = [];
    if (c === common) return { nodes: nodes, top: null };
    if (c.nodeType === 1) {
      var kids = children(c);
      nodes = forward ? kids.slice(o) : kids.slice(0, o);
    }
    for (var x = c; x.parentNode !== common; x = x.parentNode) nodes = nodes.concat(siblingsFrom(x, forward));
    return { nodes: nodes, top: x };
  }
  // Deletes what r holds, joining nothing; answers the caret at its start. A block of text left with
  // nothing in it keeps a line break, so that it stays a line to type in.
  function deleteApart(r, whole) {
    var sc = r.startContainer, so = r.startOffset, ec = r.endContainer, eo = r.endOffset;
    var common = r.commonAncestorContainer, host = editingHost(window.getSelection()) || document.body;
    var block = textBlockIn(sc, host), restNode = ec.nodeType === 3 ? ec : ec.childNodes[eo] || null;
    if (sc === ec && sc.nodeType !== 1) {
      sc.deleteData(so, eo - so);
      return so ? [sc.parentNode, indexIn(sc) + 1] : [sc.parentNode, indexIn(sc)];
    }
    var head = wholeBeside(sc, so, true, common), tail = wholeBeside(ec, eo, false, common);
    var kids = children(common);
    var from = head.top ? kids.indexOf(head.top) + 1 : so, to = tail.top ? kids.indexOf(tail.top) : eo;
    // The places what goes names stay at the caret (those in the cells that stay, in their cells).
    var kept = [];
    head.nodes.concat(kids.slice(from, to), tail.nodes).forEach(function (n) { clearOut(n, kept); });
    // A selection that ends inside the white space the end block starts with takes the rest of it too: left
    // alone it would show before what is typed there, where none showed.
    if (ec.nodeType !== 1) ec.deleteData(0, eo + blankRestAtStart(ec, eo, blockAt(ec, host)));
    var caret = [sc, Math.min(so, sc.childNodes.length)];
    if (sc.nodeType !== 1) {
      sc.deleteData(so, sc.data.length - so);
      caret = [sc.parentNode, indexIn(sc) + 1];
      if (!so) {
        caret = [sc.parentNode, indexIn(sc)];
        sc.parentNode.removeChild(sc);
      }
    }
    var emptied = block && block.isConnected && !/\S/.test(block.textContent) && !block.querySelector(SHOWN);
    var rest = emptied && whole ? restOfEnd(ec, restNode, block, host) : null;
    if (rest) {
      // A block of text the selection took whole (a Delete, a cut, typing over it) goes, the places it and
      // what went with it name standing where the rest of the other block starts, at the caret.
      kept = namesOfGone(block).concat(kept);
      block.parentNode.removeChild(block);
      putBefore(rest[0], single(kept), rest[0].childNodes[rest[1]] || null);
      return rest;
    }
    putBefore(caret[0], single(kept), caret[0].childNodes[caret[1]] || null);
    if (emptied) block.appendChild(document.createElement('br'));
    return caret;
  }
  // How much of the white space that the end block's text t starts with stands after offset at, where at
  // splits that white space and nothing of the block shows before it; 0 elsewhere.
  function blankRestAtStart(t, at, block) {
    if (!at || !COLLAPSIBLE.test(t.data.charAt(at - 1)) || !SPACES.test(t.data.slice(at))) return 0;
    if (/^(pre|break-spaces)/.test(getComputedStyle(t.parentElement).whiteSpace)) return 0;
    if (!atEdge(block, { node: t, offset: at }, true)) return 0;
    return SPACES.exec(t.data.slice(at))[0].length;
  }
  // Where what is left of the end's block starts (ec, the selection's end container; restNode, the node the
  // rest started with, or null), before the inline elements it starts with; null where nothing of that
  // block shows, or where it is block or in it.
  function restOfEnd(ec, restNode, block, host) {
    var end = restNode && restNode.parentNode ? [restNode.parentNode, indexIn(restNode)] : [ec, ec.childNodes.length];
    var endBlock = blockAt(end[0], host);
    if (endBlock === host || endBlock === block || block.contains(endBlock) || endBlock.contains(block)) return null;
    if (!/\S/.test(endBlock.textContent) && !endBlock.querySelector(SHOWN)) return null;
    while (end[1] === 0 && end[0] !== endBlock && end[0].nodeType === 1 && inline(end[0]) && end[0].parentNode)
      end = [end[0].parentNode, indexIn(end[0])];
    return end;
  }
  // Lines pasted over a selection whose two ends stay apart (cells, a term and its description): what is
  // selected goes as Delete takes it, the first line goes on at the start, the others at what is left of
  // the end's block, which a line splits as Return does (a cell takes them as lines of its own). Answers
  // the caret after the last line.
  function linesAt(caret, lines, host) {
    var block = blockAt(caret[0], host);
    if (block !== host && TEXT_BLOCKS.test(block.tagName) && block.tagName !== 'SUMMARY')
      return pasteAt(caret, lines.join('\n'), host);
    lines.forEach(function (line, k) {
      if (k > 0) {
        var br = document.createElement('br');
        caret[0].insertBefore(br, caret[0].childNodes[caret[1]] || null);
        caret = [caret[0], caret[1] + 1];
      }
      line = visibleSpaces(line, spaceCollapses(block, caret, true), spaceCollapses(block, caret, false));
      if (line) caret = typeAt(caret, line);
    });
    return caret;
  }
  // Whether layout white space (a line break, indentation) starts what follows the text t typed at the start
  // of a line: it would show after the typed text, where it showed nothing. Answers the white space.
  function layoutLeadAfter(t, host) {
    var lead = leadAfter(t, host);
    if (!lead || !LAYOUT_RUN.test(lead.text.data.slice(0, lead.length))) return null;
    // (Preformatted white space is the text's own: it shows where it stands.)
    return /^(pre|break-spaces)/.test(getComputedStyle(lead.text.parentElement).whiteSpace) ? null : lead;
  }
  function pasteApart(r, text, host) {
    var ec = r.endContainer, eo = r.endOffset, next = ec.nodeType === 1 ? ec.childNodes[eo] || null : null;
    var lines = text.split('\n');
    linesAt(deleteApart(r), lines.slice(0, 1), host);
    var end;
    if (ec.nodeType !== 1) end = [ec.parentNode, indexIn(ec)];
    else end = next && next.parentNode === ec ? [ec, indexIn(next)] : [ec, ec.childNodes.length];
    // The lines go at the start of what is left of the end block, before the inline elements (a link, code,
    // an anchor) it starts with, not into them.
    var endBlock = blockAt(end[0], host);
    while (end[1] === 0 && end[0] !== endBlock && end[0].nodeType === 1 && inline(end[0]) && end[0].parentNode)
      end = [end[0].parentNode, indexIn(end[0])];
    var caret = linesAt(end, lines.slice(1), host), lead;
    // The last line starts the rest's line: the layout white space that the rest started with inside an
    // inline element (a line break in a footer's small print) would show after it, and goes.
    if (caret[0].nodeType === 3 && caret[1] === caret[0].data.length && (lead = layoutLeadAfter(caret[0], host)))
      lead.text.deleteData(0, lead.length);
    return caret;
  }
  // ---- An edit over a selection that crosses blocks ----
  // Delete, Backspace, a cut, typing, a paste of plain text and Return over a selection from one block
  // into another, as the page does them, one page Undo step: a deletion, a cut, typing and one line pasted
  // join the two blocks where they can be one (two blocks of text, in no container the selection covers
  // only in part; see deleteAcross); elsewhere (from a cell out of it, into a summary, a form, a division)
  // the two stay apart, each where it stands, what lies between going (see deleteApart). Return and lines
  // pasted always leave the two apart (see pasteApart). With look, answers whether the selection crosses
  // blocks, changing nothing; else does the edit.
  K.overSelection = function (k, look) {
    var r = k.range, host = k.host;
    var text = k.typed !== null ? k.typed : k.plain !== null ? k.plain : k.ret ? '\n' : '';
    var apart = text.indexOf('\n') >= 0, block = blockAt(r.startContainer, host);
    // Lines over a selection into or out of a ruby in one block are the page's too: the engine lays a
    // ruby's reading out as a block of its own, and its Return there starts no line.
    var inRuby = apart && block === blockAt(r.endContainer, host) &&
      !!(rubyIn(r.startContainer, block) || rubyIn(r.endContainer, block));
    if (look) return block !== blockAt(r.endContainer, host) || inRuby;
    var blocks = apart || acrossCells(r, host) ? null : blocksOfSelection(r, host);
    var typed = null, names = k.cut ? placeNames(r) : [], done;
    idAnchors = k.cut && blocks ? [] : null;
    // Layout white space right before the selection, between things shown on its line, showed as the space
    // between them: what is typed or pasted at the selection's start goes after it.
    var sc = r.startContainer, so = r.startOffset, run = sc.nodeType === 3 && so > 0 ? layoutRun(sc, so) : null;
    shownSpaceEnd = run && run.start < so && (run.start > 0 || shownOnLine(sc, false, host)) &&
      (run.end < sc.data.length || shownOnLine(sc, true, host)) ? sc : null;
    try {
      done = ownCommand(function (host, r) {
        var caret;
        if (inRuby) caret = pasteAt(deleteApart(r), text, host);
        else if (apart) caret = pasteApart(r, text, host);
        else {
          caret = blocks ? deleteAcross(r, blocks) : deleteApart(r, true);
          if (k.typed !== null) {
            typed = typeShown(layoutCaret(caret), k.typed, host);
            caret = typed.caret;
          } else if (text) caret = pasteAt(caret, text, host);
          // The join keeps what the mends of a deletion do (ids single, spaces as spaces).
          else if (blocks) return caret;
        }
        unmended();
        return caret;
      });
    } finally {
      if (idAnchors) names = names.concat(idAnchors);
      idAnchors = null;
      shownSpaceEnd = null;
    }
    if (done && typed && typed.caret[0].nodeType === 3)
      typingOn = { step: applied[applied.length - 1], text: typed.caret[0], offset: typed.caret[1], soft: typed.soft };
    if (done) keptByCut(names);
  };

  // ---- Inline markup over a selection from one block into another ----
  // E.insertApart(markup): an inline insert (an image, a link) joins nothing: the selected content goes as
  // it goes between cells, both blocks stay with their ids, and the markup's nodes go in where the
  // selection started (a link after the link that place stands in). One page Undo step; answers whether
  // the selection was such.
  E.insertApart = function (markup) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host || sel.isCollapsed) return false;
    var r = sel.getRangeAt(0);
    if (blockAt(r.startContainer, host) === blockAt(r.endContainer, host)) return false;
    var fragment = parse(markup), nodes = children(fragment);
    if (!nodes.length) return false;
    var linked = !!fragment.querySelector('a,audio,video,iframe,embed,object,button,input,select,textarea,label,details');
    return ownCommand(function (host, r) {
      var caret = deleteApart(r), node = caret[0], offset = caret[1];
      if (node.nodeType === 3) {
        var i = indexIn(node);
        if (offset > 0 && offset < node.data.length) splitText(node, offset, true);
        offset = offset > 0 ? i + 1 : i;
        node = node.parentNode;
      }
      for (var n = node, link = null; linked && n && n !== host; n = n.parentNode)
        if (n.nodeType === 1 && n.tagName === 'A' && n.hasAttribute('href')) link = n;
      if (link) {
        node = link.parentNode;
        offset = indexIn(link) + 1;
      }
      // The line break that keeps an emptied block a line goes: the markup is that line now.
      var block = blockAt(node, host);
      if (block !== host && block.childNodes.length === 1 && block.firstChild.nodeName === 'BR') {
        if (block.firstChild === node.childNodes[offset - 1]) --offset;
        block.removeChild(block.firstChild);
      }
      var next = node.childNodes[offset] || null;
      nodes.forEach(function (n) { node.insertBefore(n, next); });
      return [node, indexIn(nodes[nodes.length - 1]) + 1];
    });
  };

  // ---- Backspace and Delete at a caret: what the rules of page-keys.js ask and do ----
  // (the decisions are the rules'; these are the looks they take and the changes they make)
  K.textBlock = function (e) { return TEXT_BLOCKS.test(e.tagName); };
  K.joinBlock = function (e) { return JOIN_BLOCKS.test(e.tagName); };
  K.blockAt = blockAt;
  K.showsNothing = showsNothing;
  K.hasBlocks = hasBlocks;
  K.atEdge = atEdge;
  K.shownNeighbour = shownNeighbour;
  K.changesKind = changesKind;
  K.keptApart = keptApart;
  K.hiddenBeside = hiddenBeside;
  K.blockBeside = blockBeside;
  K.textBlockAt = textBlockAt;
  K.lineBefore = lineBefore;
  K.tableBeside = tableAtSide;
  K.outdent = function () { E.outdent(); };
  // The character that shows past what does not show goes.
  K.deleteShown = function (pos, backward, host) {
    var shown = shownCharacter(pos, backward, host);
    if (shown) ownCommand(function () {
      shown.text.deleteData(shown.offset, shown.length);
      return [shown.text, shown.offset];
    });
  };
  // Whether the caret stands at the start of the first item of a list inside an item, nothing before it.
  K.firstNestedItemAt = function (pos, block) {
    return isItem(block) && isItem(block.parentNode.parentNode) && atEdge(block, pos, true) &&
      !siblingsFrom(block, false).some(shows);
  };
  K.joinIntoLine = function (block, line) { ownCommand(function () { return joinIntoLine(block, line); }); };
  K.removeRule = function (hr) { ownCommand(function () { hr.parentNode.removeChild(hr); }); };
  K.caretAtTableEnd = function (table) {
    var end = lastCellEnd(table);
    if (end) window.getSelection().setBaseAndExtent(end[0], end[1], end[0], end[1]);
  };
  // Whether the join of the caret's block and the one beside it would take in, or give away, the content
  // of a container that shows no text (a division of icon links beside a heading): none to join.
  K.noTextToJoin = function (block, near) {
    function noText(e) {
      return /^(DIV|BLOCKQUOTE)$/.test(e.tagName) && !/\S/.test(e.textContent.replace(/\u00a0/g, 'x')) && !showsNothing(e);
    }
    return noText(block) || noText(near);
  };
  // ---- A caret key beside an inline element that carries an id ----
  // The character the key takes where it is the last thing that an inline element with an id (a footnote
  // reference) or a named anchor shows: { shown, keeper }; null elsewhere.
  function namedEmptiedBy(pos, backward, host) {
    var n = pos.node, shown;
    if (n.nodeType === 3 && (backward ? pos.offset > 0 : pos.offset < n.data.length))
      shown = { text: n, offset: backward ? pos.offset - 1 : pos.offset, length: 1 };
    else shown = leafBeside(pos, !backward, host) ? shownCharacter(pos, backward, host) : null;
    if (!shown) return null;
    var block = blockAt(pos.node, host), c = shown.text.data.substr(shown.offset, shown.length);
    var left = /[ \t\n\f\r]/.test(c) ? 0 : c.length;
    for (var n = shown.text.parentNode; n && n !== block && n !== host; n = n.parentNode) {
      if (n.nodeType !== 1 || !inline(n)) return null;
      if (n.textContent.replace(/[ \t\n\f\r]/g, '').length > left || n.querySelector(SHOWN)) return null;
      if (n.hasAttribute('id') || (n.tagName === 'A' && n.hasAttribute('name'))) return { shown: shown, keeper: n };
    }
    return null;
  }
  K.emptiesNamed = function (k) {
    return k.once('named', function () { return namedEmptiedBy(selectionPos(k.sel), k.backward, k.host); });
  };
  // The character goes, and the elements it leaves empty up to the one with the id, which stays, empty.
  K.deleteKeepingNamed = function (k) {
    var x = K.emptiesNamed(k), pos = selectionPos(k.sel);
    ownCommand(function () {
      var t = x.shown.text;
      t.deleteData(x.shown.offset, x.shown.length);
      for (var n = t; n !== x.keeper && n.parentNode; ) {
        var parent = n.parentNode;
        if (n.nodeType === 3 ? n.data.length : n.firstChild) break;
        parent.removeChild(n);
        n = parent;
      }
      if (pos.node.isConnected) return [pos.node, Math.min(pos.offset, nodeLength(pos.node))];
      return [x.keeper.parentNode, indexIn(x.keeper) + (k.backward ? 0 : 1)];
    });
  };
  // The caret's block (x.block) and the block of text beside it (x.near) become one, as one page Undo step:
  // Backspace joins the caret's block into the one before, Delete the one after into the caret's. An empty
  // block goes, the other staying as it is; the id of the one that goes stays (see keepIdOf).
  K.joinBeside = function (x, backward) {
    var block = x.block, near = x.near, other = x.other;
    var into = backward ? near : block, from = backward ? block : near, top = backward ? x.beside.level : other;
    ownCommand(function () {
      if (showsNothing(into) && into === (backward ? other : block)) {
        var next = from.firstChild;
        into.parentNode.removeChild(into);
        keepIdOf(into, from, next);
        return [from, 0];
      }
      if (showsNothing(from)) {
        takeAway(from, top, into, null);
        return [into, into.childNodes.length];
      }
      return join(into, from, top);
    });
  };

  // ---- A summary keeps its details as they are ----
  // A click in a summary places the caret there; it never opens or closes its details, and Return in it
  // is a line break in it.
  function summaryAt(node) {
    var e = node && (node.nodeType === 1 ? node : node.parentElement);
    var s = e && e.closest('summary');
    return s && s.isContentEditable && s.parentElement && s.parentElement.tagName === 'DETAILS' ? s : null;
  }
  document.addEventListener('click', function (e) {
    if (summaryAt(e.target)) e.preventDefault();
  }, true);
  K.summaryAt = summaryAt;

  // ---- Size and Font Family at a caret: the look of what is typed next ----
  // E.styleNext(property, value): the text typed next at the caret, while it stays there, goes into a new
  // span of that style (and of the others given there before it), as one page Undo step; typing on goes
  // into that span. A space typed first stands as a no-break space, which shows (a space at the end of the
  // line, or beside another, would not, and the caret would leave the span); it is a space again once a
  // character follows it.
  var styleNext = null, styledSpace = null;
  E.styleNext = function (property, value) {
    var sel = window.getSelection();
    if (!editingHost(sel) || !sel.isCollapsed) return;
    var same = styleNext && styleNext.node === sel.focusNode && styleNext.offset === sel.focusOffset;
    var list = same ? styleNext.declarations.filter(function (d) { return d[0] !== property; }) : [];
    list.push([property, value]);
    styleNext = { node: sel.focusNode, offset: sel.focusOffset, declarations: list };
  };
  // Whether the caret stands where a look was chosen for what is typed next; typeStyled types it so.
  K.styledNext = function (k) {
    var next = k.notes.styleNext;
    return !!next && k.sel.focusNode === next.node && k.sel.focusOffset === next.offset;
  };
  K.typeStyled = function (k) {
    var next = k.notes.styleNext, data = k.typed, sel = k.sel;
    var space = data.charAt(0) === ' ';
    ownCommand(function (host, r) {
      var span = document.createElement('span');
      next.declarations.forEach(function (d) { span.style.setProperty(d[0], d[1]); });
      r.insertNode(span);
      var text = span.appendChild(document.createTextNode((space ? '\u00a0' : '') + data.slice(space ? 1 : 0)));
      styledSpace = space ? text : null;
      return [text, text.data.length];
    });
    // The edit's mending (spaces as spaces) ran as the step went on the Undo stack, with the caret elsewhere.
    var t = styledSpace;
    if (t && t.isConnected && t.data.charAt(0) === ' ') {
      t.replaceData(0, 1, '\u00a0');
      sel.setBaseAndExtent(t, t.data.length, t, t.data.length);
    }
  };
  // At an edit's end: the no-break space typed first in such a span is a space again once a character
  // follows it.
  function styledSpaceTyped(e) {
    var t = styledSpace;
    if (!t || e.inputType === 'historyUndo' || e.inputType === 'historyRedo') return;
    if (t.data.length < 2) return;
    styledSpace = null;
    if (t.isConnected && t.data.charAt(0) === '\u00a0' && /[^ \t\n\f\r\u00a0]/.test(t.data.charAt(1))) t.replaceData(0, 1, ' ');
  }

  // ---- The first word typed on the line Return made ----
  // Return before the space in front of inline code (a link, an emphasis) leaves the new line with that
  // space, which shows nothing, and the engine would type into the code. The word goes before the code,
  // in place of that white space, and one space stands between them. Return before a picture drawn as svg
  // leaves the caret after the picture (the engine takes no place beside an svg for a caret, and nothing
  // stands before it on the line): the word goes before the picture, at the start of the line, where
  // Return left the user. So too on the line a Redo of the Return gives back (the carets Return left are
  // kept to know it). The word and what is typed on after it are one page Undo step.
  var returned = null, returns = [];
  // The blocks whose line Return makes: a paragraph, a heading, an item, a term, a cell's line.
  var RETURN_LINES = /^(P|H[1-6]|ADDRESS|LI|DT|DD|TD|TH)$/;
  // At an edit's end (after the page's mends of it): where Return left the caret, to know its line by.
  function returnNoted(e) {
    var sel = window.getSelection();
    var at = sel.rangeCount && sel.isCollapsed ? { node: sel.focusNode, offset: sel.focusOffset } : null;
    var same = function (r) { return r.node === at.node && r.offset === at.offset; };
    returned = null;
    if (!at) return;
    if (e.inputType === 'insertParagraph') {
      returned = at;
      returns.push(at);
      if (returns.length > 32) returns.shift();
    } else if (e.inputType === 'historyRedo' && returns.some(same)) returned = at;
  }
  // Whether nothing that shows stands before node on its line (it starts its block, or follows a line break).
  function startsLine(node) {
    var before = node.previousSibling;
    while (before && before.nodeType === 3 && !shows(before)) before = before.previousSibling;
    return !before || before.nodeName === 'BR';
  }
  // The white space that starts the line before inline code, where the caret stands in it, beside it or
  // at the start of the code.
  function leadBeforeInline(block, pos) {
    var lead = null, n = pos.node;
    if (n === block) {
      var at = block.childNodes[pos.offset];
      lead = at && at.nodeType === 3 && !shows(at) ? at : block.childNodes[pos.offset - 1] || null;
    } else if (n.nodeType === 3 && n.parentNode === block) lead = n;
    else {
      var c = childHolding(n, block);
      if (c && c.nodeType === 1 && emptySide(c, pos, true)) lead = c.previousSibling;
    }
    var code = lead && lead.nextSibling;
    if (!lead || lead.nodeType !== 3 || shows(lead) || !startsLine(lead)) return null;
    if (!code || code.nodeType !== 1 || !inline(code)) return null;
    if (code.matches(SHOWN) || !/\S/.test(code.textContent)) return null;
    return lead;
  }
  // The svg picture that starts the line, where the caret stands right after it.
  function pictureBefore(block, pos) {
    var n = pos.node, picture = null;
    if (n === block) picture = block.childNodes[pos.offset - 1];
    else if (n.nodeType === 3 && n.parentNode === block && pos.offset === 0) picture = n.previousSibling;
    if (!picture || picture.nodeType !== 1 || picture.localName !== 'svg' || !inline(picture)) return null;
    return startsLine(picture) ? picture : null;
  }
  // Where the first word typed on the line Return made goes (the white space that starts the line before
  // inline code, or the picture that starts it), null where it goes where the caret is.
  K.firstWordPlace = function (k) {
    return k.once('firstWord', function () {
      var at = k.notes.returned;
      if (!at || k.sel.focusNode !== at.node || k.sel.focusOffset !== at.offset) return null;
      var pos = selectionPos(k.sel), block = blockAt(pos.node, k.host);
      if (block === k.host || !RETURN_LINES.test(block.tagName)) return null;
      var lead = leadBeforeInline(block, pos);
      // (A space typed first at the start of the line would show nothing there.)
      var picture = lead || /^[ \t\n\f\r]/.test(k.typed) ? null : pictureBefore(block, pos);
      return lead || picture ? { block: block, lead: lead, picture: picture } : null;
    });
  };
  // Whether the caret stands where Return left it, after a picture drawn as svg that starts the line
  // (where the engine shows the caret after the picture, at the line's start for the user).
  K.afterReturnBeforePicture = function (k) {
    var at = k.notes.returned;
    if (!at || k.sel.focusNode !== at.node || k.sel.focusOffset !== at.offset) return false;
    var pos = selectionPos(k.sel), block = blockAt(pos.node, k.host), picture;
    if (block === k.host || !RETURN_LINES.test(block.tagName) || !(picture = pictureBefore(block, pos))) return false;
    if (picture.previousSibling && picture.previousSibling.nodeName === 'BR') return true;
    var beside = blockBeside(block, true, k.host);
    return !!beside.other && beside.level === block && !!textBlockAt(beside.other, true);
  };
  // Backspace there joins the two lines again: the line break before the picture goes, or the block Return
  // made joins the one before it.
  K.joinBackAfterReturn = function (k) {
    var pos = selectionPos(k.sel), block = blockAt(pos.node, k.host), picture = pictureBefore(block, pos);
    var lineBreak = picture.previousSibling && picture.previousSibling.nodeName === 'BR' ? picture.previousSibling : null;
    if (lineBreak) {
      ownCommand(function () {
        var at = [block, indexIn(lineBreak)];
        block.removeChild(lineBreak);
        return at;
      });
      return;
    }
    var beside = blockBeside(block, true, k.host);
    K.joinBeside({ block: block, near: textBlockAt(beside.other, true), other: beside.other, beside: beside }, true);
  };
  K.typeFirstWord = function (k) {
    var place = K.firstWordPlace(k), block = place.block, lead = place.lead, data = k.typed, word = null;
    var done = ownCommand(function () {
      // A text of its own, so that typing on goes into it without touching the space after it.
      word = block.insertBefore(document.createTextNode(data), lead || place.picture);
      if (lead) lead.data = ' ';
      return [word, word.data.length];
    });
    // What is typed on goes into the same step.
    if (done) typingOn = { step: applied[applied.length - 1], text: word, offset: word.data.length, soft: -1 };
  };

  // ---- Shift+click in a link ----
  // Extends the selection to the place clicked, as it does in other text: the engine takes a Shift+click
  // in a link for the link's and leaves the selection as it was.
  document.addEventListener('mousedown', function (e) {
    if (!e.shiftKey || e.button !== 0 || e.defaultPrevented) return;
    var link = e.target && e.target.nodeType === 1 ? e.target.closest('a[href]') : null;
    var sel = window.getSelection();
    if (!link || !link.isContentEditable || !sel.rangeCount || !editingHost(sel)) return;
    var at = document.caretRangeFromPoint(e.clientX, e.clientY);
    if (!at || !link.contains(at.startContainer)) return;
    e.preventDefault();
    sel.setBaseAndExtent(sel.anchorNode, sel.anchorOffset, at.startContainer, at.startOffset);
  }, true);

  // ---- Return in a listing ----
  // A line break in the listing, which stays one listing.
  K.inListing = function (node, host) { return !!outermost(node, 'PRE', host); };

  // ---- A line break over a selection from one block into another ----
  // E.breakAcross(): the selection goes as Delete takes it, and the line break stands at the join, one
  // page Undo step: the text the join moves keeps its own markup (the engine's delete and insert would
  // copy the look in effect onto it). At the end of a block a second line break makes the new line show.
  // Answers whether the selection was such.
  E.breakAcross = function () {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host || sel.isCollapsed || !blocksOfSelection(sel.getRangeAt(0), host) || !E.deleteAcross()) return false;
    var pos = { node: sel.focusNode, offset: sel.focusOffset }, block = blockAt(pos.node, host);
    var fragment = document.createDocumentFragment();
    fragment.appendChild(document.createElement('br'));
    if (block !== host && atEdge(block, pos, false)) fragment.appendChild(document.createElement('br'));
    E.amendNext();
    E.putAt(pos, fragment);
    return true;
  };

  // ---- Return, or a paste of lines, in a paragraph of a list item that holds more than that paragraph ----
  // The engine would put the rest of the paragraph in a new item after the whole item, past the blocks
  // after the paragraph, or make a new item of it beside the item's heading words. The paragraph is split
  // where it is, in the item, as one page Undo step; at its start a new empty paragraph goes before it.
  function itemParagraphAt(sel, host) {
    if (!host || !sel.rangeCount || !sel.isCollapsed) return null;
    var block = blockAt(sel.getRangeAt(0).startContainer, host);
    if (block === host || block.tagName !== 'P' || !isItem(block.parentNode)) return null;
    var others = children(block.parentNode).some(function (n) {
      return n !== block && (n.nodeType === 1 || (n.nodeType === 3 && shows(n)));
    });
    return others ? block : null;
  }
  K.itemParagraphAt = itemParagraphAt;
  K.splitItemParagraph = function (k) {
    var block = itemParagraphAt(k.sel, k.host), pos = selectionPos(k.sel);
    ownCommand(function () {
      if (emptySide(block, pos, true)) {
        var empty = emptyCopy(block);
        empty.appendChild(document.createElement('br'));
        block.parentNode.insertBefore(empty, block);
        return [pos.node, pos.offset];
      }
      var second = splitBlockAt(block, [pos.node, pos.offset]);
      keepsLine(second);
      return [second, 0];
    });
  };
  K.linesInItemParagraph = function (k) {
    var pos = selectionPos(k.sel), text = k.plain;
    ownCommand(function (host) {
      // The lines go in at a place between nodes: a text the caret is in is split there.
      var caret = [pos.node, pos.offset];
      if (pos.node.nodeType === 3) {
        var t = pos.node, i = indexIn(t);
        if (pos.offset > 0 && pos.offset < t.data.length) splitText(t, pos.offset, true);
        caret = [t.parentNode, pos.offset > 0 ? i + 1 : i];
      }
      caret = pasteAt(caret, text, host);
      unmended();
      return caret;
    });
  };

  // ---- A cut remembers what it took ----
  // From a cut's start (before the page or the engine takes the selection) every change of the body is
  // recorded, the mends of the cut's edit too. A paste back at the caret the cut left, of the text it
  // took, with nothing changed in the body since, takes those changes back as a step of its own: the very
  // nodes the cut took stand where they stood, so the file gets its own bytes back.
  var cutMemory = null;
  function cutText(text) { return text.replace(/[\s\u00a0]+/g, ''); }
  K.cutStarts = function (k) {
    K.forgetCut();
    if (!k.host || k.collapsed) return;
    var watcher = new MutationObserver(function () {}), r = k.range;
    watcher.observe(document.body, ALL_CHANGES);
    // The clipboard's text holds the alternative text of the pictures cut too, which the selection's does not.
    var alts = toArray(r.cloneContents().querySelectorAll('img[alt]')).map(function (i) { return cutText(i.alt); });
    cutMemory = { watcher: watcher, text: cutText(k.sel.toString()), alts: alts, end: [r.endContainer, r.endOffset],
                  records: null, caret: null };
  };
  // The cut's edit is done (the page's own, or the engine's with its mends).
  K.cutEnds = function () {
    var m = cutMemory;
    if (!m || m.records) return;
    quietly(function () {}); // the white space the keeper puts back is the cut's too
    m.records = m.watcher.takeRecords().map(record);
    var sel = window.getSelection();
    m.caret = sel.rangeCount && sel.isCollapsed ? [sel.focusNode, sel.focusOffset] : null;
    if (!m.records.length || !m.caret) K.forgetCut();
  };
  K.forgetCut = function () {
    if (cutMemory) cutMemory.watcher.disconnect();
    cutMemory = null;
  };
  K.cutComesBack = function (k) {
    var m = cutMemory;
    if (!m || !m.caret || k.sel.focusNode !== m.caret[0] || k.sel.focusOffset !== m.caret[1]) return false;
    if (m.watcher.takeRecords().length) {
      K.forgetCut(); // the body changed since
      return false;
    }
    var text = cutText(k.e.dataTransfer.getData('text/plain'));
    m.alts.forEach(function (alt) {
      var i = alt ? text.indexOf(alt) : -1;
      if (i >= 0) text = text.slice(0, i) + text.slice(i + alt.length);
    });
    return text === m.text;
  };
  K.pasteBack = function () {
    var m = cutMemory;
    K.forgetCut();
    ownCommand(function () {
      takeBackRecords(m.records);
      unmended();
      return m.end[0].isConnected ? [m.end[0], Math.min(m.end[1], nodeLength(m.end[0]))] : null;
    });
  };

  // ---- What the rules of page-keys.js are handed ----
  // The notes the last keys left for the next one (where typing on goes, the look of what is typed next,
  // where Return left the caret), taken: each serves one input only.
  K.takeNotes = function () {
    var notes = { typingOn: typingOn, styleNext: styleNext, returned: returned };
    typingOn = styleNext = returned = null;
    return notes;
  };
  // At every edit's end, after the page's mends of it.
  K.noteEnded = function (e) {
    styledSpaceTyped(e);
    returnNoted(e);
    if (e.inputType === 'deleteByCut') K.cutEnds();
  };
  K.editingHost = editingHost;
  return K;
})
