// The visual page's record of its body and the program's questions about it, one protocol in one script:
// the first argument names the step, the others are its own.
//
// 'record' is run in the program's world as the document is created: it refuses input until the document
// is parsed, then records the body and notes, from the engine's mutation records, which nodes changed since
// (t.nodes: nodes whose text or attributes changed; t.lists: children added or removed). A note that cannot
// be kept small makes the next answer the whole body (t.wide).
//
// 'changes' (query) is the page's answer to a body query, from its notes since the body was last taken
// over: "untracked", "none" (no body), "same", or, for a full answer (query 'changes'), "region" with the
// place of the changed children (see RecordedPlace in src/visual/write_back/recorded_body.h: the path and
// names joined by commas, the element before and after them) and their text now, or "whole" with the whole
// body now (query 'whole' asks for it). Query 'noted' answers only "changed" or "same".
//
// 'accept' (replacement): the program took over the last answer, its notes are done with. The page's
// record, kept for a reading after a reload of the program's copy, takes the same replacement (null, or
// [from, to, text]: the characters [from, to) of the record become text).
//
// 'part' (from, length): the part of the recorded body of that length from that character on; 'size': the
// recorded body's length and element count. Both answer null when the page recorded no body.
(function (step, first, second) {
  var t = window.__zovezurBody;
  if (step === 'record') return record();
  if (step === 'changes') return changes(first);
  if (step === 'accept') return accept(first);
  if (!t || !t.ready || t.recorded === null) return null;
  if (step === 'part') return t.recorded.substring(first, first + second);
  if (step === 'size') return [t.recorded.length, t.elements];
  throw new Error('No body step ' + step);

  function record() {
    if (t) return null;
    t = { ready: false, body: null, recorded: null, elements: 0, nodes: new Set(), lists: [], wide: false,
          answered: null, observer: null };
    Object.defineProperty(window, '__zovezurBody', { value: t });
    function refuseEarly(e) { if (!t.ready) { e.preventDefault(); e.stopImmediatePropagation(); } }
    ['beforeinput', 'paste', 'drop', 'cut'].forEach(function (type) { window.addEventListener(type, refuseEarly, true); });
    function take(records) {
      if (t.wide) return;
      for (var i = 0; i < records.length; ++i) {
        var r = records[i];
        if (r.type === 'childList')
          t.lists.push({ c: r.target, prev: r.previousSibling, next: r.nextSibling, added: Array.prototype.slice.call(r.addedNodes) });
        else
          t.nodes.add(r.target);
      }
      if (t.lists.length > 10000 || t.nodes.size > 10000) { t.wide = true; t.lists = []; t.nodes = new Set(); }
    }
    t.flush = function () { if (t.observer) take(t.observer.takeRecords()); };
    document.addEventListener('DOMContentLoaded', function () {
      t.body = document.body;
      t.recorded = t.body ? t.body.innerHTML : null;
      t.elements = t.body ? t.body.getElementsByTagName('*').length : 0;
      t.observer = new MutationObserver(take);
      t.observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
      t.ready = true;
    });
    return null;
  }

  function changes(query) {
    if (!t || !t.ready) return ['untracked'];
    t.flush();
    var body = document.body;
    if (!body) return ['none'];
    if (t.answered) {
      // The last answer was not taken over: its notes still count.
      t.answered.nodes.forEach(function (n) { t.nodes.add(n); });
      t.lists = t.answered.lists.concat(t.lists);
      t.wide = t.wide || t.answered.wide;
      t.answered = null;
    }
    function inBody(n) { while (n && n !== body) n = n.parentNode; return n === body; }
    var marks = [];
    if (!t.wide && body === t.body) {
      t.nodes.forEach(function (n) {
        if (n === body) return; // the body's own attributes are not part of its content
        var parent = n.parentNode;
        if (parent && inBody(parent)) marks.push([parent, n, n]);
      });
      t.lists.forEach(function (l) {
        if (!inBody(l.c)) return;
        marks.push([l.c, l.prev && l.prev.parentNode === l.c ? l.prev : null, l.next && l.next.parentNode === l.c ? l.next : null]);
        l.added.forEach(function (a) { if (a.parentNode === l.c) marks.push([l.c, a, a]); });
      });
      if (marks.length === 0) { t.nodes = new Set(); t.lists = []; return ['same']; }
    }
    if (query === 'noted') return ['changed'];
    t.answered = { nodes: t.nodes, lists: t.lists, wide: t.wide };
    t.nodes = new Set(); t.lists = []; t.wide = false;
    function whole() { return ['whole', body.innerHTML]; }
    if (query === 'whole' || marks.length === 0) return whole();
    // The element holding every change, not one whose children are written apart from their markup.
    var c = marks[0][0];
    function ancestors(n) { var s = new Set(); for (; n; n = n.parentNode) s.add(n); return s; }
    for (var i = 1; i < marks.length; ++i) {
      var up = ancestors(c), x = marks[i][0];
      while (x && !up.has(x)) x = x.parentNode;
      c = x || body;
    }
    var apart = /^(script|style|xmp|iframe|noembed|noframes|plaintext|noscript|template|textarea|title|area|base|basefont|bgsound|br|col|embed|frame|hr|img|input|keygen|link|meta|param|source|track|wbr)$/;
    while (c !== body && (c.nodeType !== 1 || apart.test(c.localName))) c = c.parentNode;
    // The run of its children that holds the changes.
    var kids = c.childNodes, at = new Map();
    for (var k = 0; k < kids.length; ++k) at.set(kids[k], k);
    var lo = kids.length, hi = -1;
    for (var m = 0; m < marks.length; ++m) {
      var a = marks[m][1], b = marks[m][2];
      if (marks[m][0] !== c) {
        var y = marks[m][0];
        while (y.parentNode !== c) y = y.parentNode;
        a = b = y;
      }
      lo = Math.min(lo, a === null ? 0 : at.get(a));
      hi = Math.max(hi, b === null ? kids.length - 1 : at.get(b));
    }
    if (hi < lo) { lo = 0; hi = kids.length - 1; }
    var before = null, after = null;
    for (var p = lo - 1; p >= 0 && !before; --p) if (kids[p].nodeType === 1) before = kids[p];
    for (var q = hi + 1; q < kids.length && !after; ++q) if (kids[q].nodeType === 1) after = kids[q];
    var text = '';
    for (var n = before ? before.nextSibling : c.firstChild; n && n !== after; n = n.nextSibling) {
      if (n.nodeType === 1) text += n.outerHTML;
      else if (n.nodeType === 3) text += n.data.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
      else if (n.nodeType === 8) text += '<!--' + n.data + '-->';
      else return whole();
    }
    function index(e) { var i = 0; for (e = e.previousElementSibling; e; e = e.previousElementSibling) ++i; return i; }
    var path = [], names = [];
    for (var e = c; e !== body; e = e.parentNode) { path.unshift(index(e)); names.unshift(e.localName); }
    var later = -1;
    if (after) { later = 0; for (var f = after.nextElementSibling; f; f = f.nextElementSibling) ++later; }
    return ['region', path.join(','), names.join(','), before ? index(before) : -1, before ? before.localName : '',
            later, after ? after.localName : '', text];
  }

  function accept(replacement) {
    if (!t) return null;
    t.answered = null;
    var r = replacement;
    if (r && t.recorded !== null) t.recorded = t.recorded.slice(0, r[0]) + r[2] + t.recorded.slice(r[1]);
    return null;
  }
})
