/*
 * Builds scripts, as text, that pick a selection on a shown page, describe it and check what an
 * edit of it did to the saved source, and compares two sources token by token in C++. The JSON
 * answered by the picking or describing script goes into checkEditScript as the selection,
 * together with the texts of markedChanges, whose comment marks the script looks up by name. What
 * the scripts share between calls is a cache object on the page's window, which holds the last
 * original parsed and its key. The original therefore has to be sent once on a page before later
 * checks can name it by originalKey alone. Both markedChanges and layoutOnlyDifference rest on
 * comparedPieces, so they agree on which changes count as mere layout.
 */
#include "support/selection_properties.h"

#include "markup/html_tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {

// The page scripts' functions, put before every call: the picking works on the page shown, the checks on
// documents parsed from the texts given.
const QString &library()
{
    static const QString js = QStringLiteral(R"JS(
var cache = window.__selectionProperties || (window.__selectionProperties = {});

// A small seeded generator (mulberry32): the same seed picks the same selection on the same page.
function generator(seed) {
  var a = seed >>> 0;
  return function () {
    a = (a + 0x6d2b79f5) >>> 0;
    var t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

var HIDDEN = /^(script|style|template|noscript|textarea|select|option|title|iframe|object|svg|math)$/;
// Elements that break the text as blocks do, by their tag: the checks read the saved file, which has no
// layout.
var BLOCKS = new RegExp('^(address|article|aside|blockquote|body|br|caption|center|col|colgroup|dd|details|' +
  'dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|h[1-6]|header|hgroup|hr|html|legend|li|' +
  'listing|main|menu|nav|ol|optgroup|option|p|plaintext|pre|section|summary|table|tbody|td|tfoot|th|thead|' +
  'tr|ul|xmp)$');
var PREFORMATTED = /^(pre|listing|plaintext|xmp|textarea)$/;

function pathOf(node, root) {
  var path = [];
  for (var n = node; n && n !== root; n = n.parentNode)
    path.unshift(Array.prototype.indexOf.call(n.parentNode.childNodes, n));
  return path;
}
function nodeAt(root, path) {
  var n = root;
  for (var i = 0; n && i < path.length; ++i)
    n = n.childNodes[path[i]];
  return n || null;
}
function startTag(e) {
  var s = '<' + e.localName;
  for (var i = 0; i < e.attributes.length; ++i)
    s += ' ' + e.attributes[i].name + '="' + e.attributes[i].value + '"';
  s += '>';
  return s.length > 90 ? s.slice(0, 87) + '...' : s;
}

// The page's blocks as the engine lays them out (known, an element's answer kept for one call). A ruby and
// its parts are phrasing content, whatever display the engine gives the reading.
var displays = new Map();
function laidOutBlock(node) {
  for (var e = node.parentElement; e && e !== document.body; e = e.parentElement) {
    if (!displays.has(e))
      displays.set(e, !/^(ruby|rb|rt|rtc|rp)$/.test(e.localName)
        && /^(block|list-item|table|table-.*|flex|grid|flow-root)$/.test(getComputedStyle(e).display));
    if (displays.get(e))
      return e;
  }
  return document.body;
}
function kindOf(node, block) {
  var b = block.localName, kind = /^h[1-6]$/.test(b) ? 'heading' : /^t[dh]$/.test(b) ? 'cell'
    : b === 'li' ? 'item' : /^d[td]$/.test(b) ? 'term' : b === 'p' ? 'paragraph' : b;
  for (var e = node.parentElement; e && e !== block; e = e.parentElement) {
    var n = e.localName;
    if (n === 'a' && e.hasAttribute('href'))
      return kind + ' link';
    if (n === 'a' || e.id)
      return kind + ' anchor';
    if (/^(code|tt|kbd|samp|var)$/.test(n))
      return kind + ' code';
  }
  return kind;
}
// The texts a selection may start or end in: shown, editable, not only white space.
function candidates() {
  var out = [], body = document.body;
  var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  for (var t = walker.nextNode(); t; t = walker.nextNode()) {
    if (!/\S/.test(t.data))
      continue;
    var p = t.parentElement, hidden = false;
    for (var e = p; e && e !== body; e = e.parentElement)
      if (HIDDEN.test(e.localName)) {
        hidden = true;
        break;
      }
    if (hidden || !p.isContentEditable || !p.getClientRects().length)
      continue;
    var block = laidOutBlock(t);
    out.push({node: t, block: block, kind: kindOf(t, block)});
  }
  return out;
}
// A call of the selection helpers (extent) that places this point, for a fixture row.
function helperPoint(node, offset) {
  var e = node.parentElement, css = '';
  for (; e && e !== document.body; e = e.parentElement) {
    if (e.id && document.querySelectorAll('#' + CSS.escape(e.id)).length === 1) {
      css = '#' + CSS.escape(e.id) + (css ? ' ' + css : '');
      break;
    }
  }
  if (!css)
    css = 'body';
  var root = document.querySelector(css), from = Math.max(0, offset - 12);
  var needle = node.data.slice(from, Math.min(node.data.length, offset + 12));
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (var t = walker.nextNode(); t; t = walker.nextNode())
    if (t.data.indexOf(needle) >= 0)
      break;
  var found = t === node && node.data.indexOf(needle) === from;
  return JSON.stringify(css) + ', ' + JSON.stringify(needle) + ', ' + (offset - from) + (found ? '' : ' /* not unique */');
}
function around(node, offset) {
  return JSON.stringify(node.data.slice(Math.max(0, offset - 24), offset)) + ' | '
    + JSON.stringify(node.data.slice(offset, offset + 24));
}

// Picks a selection from a text of one block into a text of another, a few blocks on: the start by a kind of
// place chosen first (heading, cell, item, link, code...), so that rare places come up as often as common
// ones; an end 1 to 20 blocks on; offsets at a text's edges more often than inside it. Places it and
// answers what it picked.
function pickSelection(seed) {
  var random = generator(seed), all = candidates(), runs = [], byKind = {};
  for (var i = 0; i < all.length; ++i) {
    if (!runs.length || runs[runs.length - 1].block !== all[i].block)
      runs.push({block: all[i].block, members: []});
    runs[runs.length - 1].members.push(i);
    all[i].run = runs.length - 1;
    (byKind[all[i].kind] = byKind[all[i].kind] || []).push(i);
  }
  var kinds = Object.keys(byKind).sort();
  var offset = function (t) {
    var u = random();
    return u < 0.15 ? 0 : u < 0.3 ? t.data.length : Math.floor(random() * (t.data.length + 1));
  };
  for (var attempt = 0; attempt < 40 && kinds.length; ++attempt) {
    var list = byKind[kinds[Math.floor(random() * kinds.length)]];
    var start = all[list[Math.floor(random() * list.length)]];
    var u = random(), distance = u < 0.5 ? 1 : u < 0.75 ? 2 : u < 0.9 ? 3 + Math.floor(random() * 3)
      : 6 + Math.floor(random() * 15);
    var endRun = -1;
    for (var r = start.run + 1, seen = 0; r < runs.length && seen < distance; ++r)
      if (runs[r].block !== start.block) {
        endRun = r;
        ++seen;
      }
    if (endRun < 0)
      continue;
    var members = runs[endRun].members, end = all[members[Math.floor(random() * members.length)]];
    var so = offset(start.node), eo = offset(end.node);
    if (random() < 0.2)
      window.getSelection().setBaseAndExtent(end.node, eo, start.node, so);
    else
      window.getSelection().setBaseAndExtent(start.node, so, end.node, eo);
    return describeSelection();
  }
  return '';
}
// The selection as the checks read it: its ends by their place in the body, the blocks they stand in.
function describeSelection() {
  var sel = window.getSelection(), body = document.body;
  if (!sel.rangeCount)
    throw new Error('no selection');
  var range = sel.getRangeAt(0), s = range.startContainer, e = range.endContainer;
  if (s.nodeType !== Node.TEXT_NODE || e.nodeType !== Node.TEXT_NODE)
    throw new Error('the selection does not start and end in texts');
  var so = range.startOffset, eo = range.endOffset, bs = laidOutBlock(s), be = laidOutBlock(e);
  var backwards = sel.anchorNode === e && sel.anchorOffset === eo && !range.collapsed;
  return JSON.stringify({
    start: pathOf(s, body), startOffset: so, end: pathOf(e, body), endOffset: eo,
    startBlock: pathOf(bs, body), endBlock: pathOf(be, body), text: [s.data, e.data],
    shape: kindOf(s, bs) + ' ' + startTag(bs) + ' ' + around(s, so) + '  ->  ' + kindOf(e, be) + ' '
      + startTag(be) + ' ' + around(e, eo) + (backwards ? '  (made backwards)' : ''),
    helper: 'extent(' + helperPoint(s, so) + ', ' + helperPoint(e, eo) + ')'
  });
}

// ---- the checks, on the saved file parsed as the engine parses a page ----

function parse(text) {
  return new DOMParser().parseFromString(text, 'text/html');
}
function preorder(root) {
  var out = [], walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
  for (var e = walker.currentNode; e; e = walker.nextNode())
    out.push(e);
  return out;
}
function postorder(root) {
  var out = [];
  (function walk(e) {
    for (var c = e.firstElementChild; c; c = c.nextElementSibling)
      walk(c);
    out.push(e);
  })(root);
  return out;
}
function sameStartTag(a, b) {
  if (a.localName !== b.localName || a.attributes.length !== b.attributes.length)
    return false;
  for (var i = 0; i < a.attributes.length; ++i)
    if (b.getAttribute(a.attributes[i].name) !== a.attributes[i].value)
      return false;
  return true;
}
var FOLLOWS = Node.DOCUMENT_POSITION_FOLLOWING, PRECEDES = Node.DOCUMENT_POSITION_PRECEDING;
function wholly(e, t, side) {
  return !e.contains(t) && (e.compareDocumentPosition(t) & side) !== 0;
}

// The text of a subtree as a reader sees it, as one string: white space collapsed where the page collapses
// it, none at a block's edge (a block's edge itself left out), no-break spaces and the white space of
// preformatted text as they are (marked, until shown). marks ([text node, offset, mark]) put START or END into
// the text at those points; a mark takes no place, so that the white space before and after it reads as it
// did without it.
var EDGE = '\u0001', PRE_SPACE = '\u0002', PRE_TAB = '\u0003', START = '\u0005', END = '\u0006';
function rawText(root, marks) {
  var out = '';
  (function walk(n, pre) {
    if (n.nodeType === Node.TEXT_NODE) {
      var mark = (marks || []).filter(function (m) { return m[0] === n; })[0];
      var text = mark ? n.data.slice(0, mark[1]) + mark[2] + n.data.slice(mark[1]) : n.data;
      out += pre ? text.replace(/\n/g, EDGE).replace(/ /g, PRE_SPACE).replace(/\t/g, PRE_TAB) : text;
      return;
    }
    if (n.nodeType !== Node.ELEMENT_NODE || /^(script|style|template|head)$/.test(n.localName))
      return;
    var block = BLOCKS.test(n.localName);
    if (block)
      out += EDGE;
    for (var c = n.firstChild; c; c = c.nextSibling)
      walk(c, pre || PREFORMATTED.test(n.localName));
    if (block)
      out += EDGE;
  })(root, false);
  return out;
}
function readable(raw, keepEdges) {
  var out = [], space = false, edge = true;
  var dropSpace = function () { // a space before the marks at the end
    var i = out.length - 1;
    while (i >= 0 && (out[i] === START || out[i] === END || out[i] === EDGE))
      --i;
    if (i >= 0 && out[i] === ' ')
      out.splice(i, 1);
  };
  for (var i = 0; i < raw.length; ++i) {
    var c = raw[i];
    if (c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f') {
      space = space || !edge;
    } else if (c === EDGE) {
      dropSpace();
      space = false;
      edge = true;
      if (keepEdges && out[out.length - 1] !== EDGE)
        out.push(EDGE);
    } else {
      if (space)
        out.push(' ');
      space = false;
      edge = edge && (c === START || c === END);
      out.push(c);
    }
  }
  dropSpace();
  return out.join('');
}
function shortText(s) {
  s = s.replace(/\u0002/g, ' ').replace(/\u0003/g, '\t');
  return JSON.stringify(s.length > 160 ? s.slice(0, 77) + '...' + s.slice(-77) : s);
}
function firstDifference(a, b) {
  var p = 0;
  while (p < a.length && p < b.length && a[p] === b[p])
    ++p;
  var from = Math.max(0, p - 30);
  var now = shortText(a.slice(p, p + 40)), was = shortText(b.slice(p, p + 40));
  return 'at ' + shortText(a.slice(from, p)) + ': ' + now + ' where it was ' + was
    + (now === was ? ' (preformatted in one of the two)' : '');
}
function namesOf(doc) {
  var named = [];
  for (var e of doc.querySelectorAll('[id], a[name]')) {
    var names = [];
    if (e.hasAttribute('id') && e.getAttribute('id'))
      names.push(e.getAttribute('id'));
    if (e.localName === 'a' && e.getAttribute('name') && names.indexOf(e.getAttribute('name')) < 0)
      names.push(e.getAttribute('name'));
    for (var n of names)
      named.push([n, e]);
  }
  return named;
}

// Whether an inline element shows nothing: no text but white space, no picture, line break, rule or control
// in it (a named anchor before a heading's text).
var SHOWN = /^(img|br|hr|input|button|select|textarea|video|audio|iframe|object|embed|canvas|svg|math|picture|meter|progress)$/;
function showsNothing(e) {
  var shown = function (d) { return SHOWN.test(d.localName) || BLOCKS.test(d.localName); };
  return !/\S/.test(e.textContent) && !shown(e) && !Array.prototype.some.call(e.querySelectorAll('*'), shown);
}
// Whether an element holds nothing shown before (or after) a point inside it.
function sideIsEmpty(x, node, offset, side) {
  var part = side === 'before' ? node.data.slice(0, offset) : node.data.slice(offset);
  if (/\S/.test(part))
    return false;
  var walker = x.ownerDocument.createTreeWalker(x, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT), past = false;
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n === node) {
      if (side === 'before')
        return true;
      past = true;
    } else if ((side === 'before') !== past && !n.contains(node)) {
      if (n.nodeType === Node.ELEMENT_NODE ? !showsNothing(n) : /\S/.test(n.data))
        return false;
    }
  }
  return true;
}

// What the command puts in place of the selection, as text: a Return and the line break of a paste are a
// block's edge.
var INSERTED = {'Delete': '', 'Return': EDGE, 'Typing': 'zq', 'Paste': 'zq' + EDGE + 'xy', 'Cut': ''};

// The elements of the original found in the saved file (c.image): every one that starts before the
// selection by its place from the start, every one that ends after it by its place from the end; one that
// does both (a container of the whole selection) must be found as one element both ways. An element around
// one end whose part outside the selection is empty may go with the selection (c.gone).
function findElements(c) {
  var pre0 = preorder(c.t0.documentElement), pre1 = preorder(c.t1.documentElement);
  var post0 = postorder(c.t0.documentElement), post1 = postorder(c.t1.documentElement);
  var goes = function (x, point, side, other) {
    return x.contains(point[0]) && !x.contains(other) && sideIsEmpty(x, point[0], point[1], side);
  };
  // (a line break the command left to hold an emptied block open is passed over)
  var placeholder = function (x, y) { return y && y.localName === 'br' && !y.attributes.length && x.localName !== 'br'; };
  // (what shows nothing in an element that went, a named anchor, may stand anywhere the names check finds it)
  var inGone = function (x, point) {
    for (var g of c.gone)
      if (g !== x && g.contains(x) && !x.contains(point))
        return true;
    return false;
  };
  var couldGo = []; // around one end, empty beyond it, found in an element of the same start tag
  for (var i = 0, k = 0; i < pre0.length && (pre0[i].contains(c.s) || wholly(pre0[i], c.s, FOLLOWS)); ++i) {
    while (placeholder(pre0[i], pre1[k]))
      ++k;
    if (inGone(pre0[i], c.s))
      continue;
    var mayGo = goes(pre0[i], [c.s, c.so], 'before', c.e);
    if (mayGo && !(k < pre1.length && sameStartTag(pre0[i], pre1[k])))
      c.gone.add(pre0[i]);
    else if (k < pre1.length)
      c.image.set(pre0[i], pre1[k++]);
    if (mayGo && c.image.has(pre0[i]))
      couldGo.push(pre0[i]);
  }
  for (var j = 1, m = 1; j <= post0.length; ++j) {
    var x = post0[post0.length - j];
    if (!x.contains(c.e) && !wholly(x, c.e, PRECEDES))
      break;
    if (inGone(x, c.e))
      continue;
    while (placeholder(x, post1[post1.length - m]))
      ++m;
    var y = post1[post1.length - m];
    var endMayGo = goes(x, [c.e, c.eo], 'after', c.s);
    if (endMayGo && !(y && sameStartTag(x, y))) {
      c.gone.add(x);
      continue;
    }
    if (endMayGo && y)
      couldGo.push(x);
    ++m;
    if (!y)
      c.fail('d', 'the saved file has fewer elements than stood around the selection');
    else if (c.image.has(x) && c.image.get(x) !== y)
      c.fail('d', startTag(x) + ', which holds the whole selection, was split or lost what stood before or after it');
    else
      c.image.set(x, y);
  }
  // (such an element found in the element of one on the other side of the selection went: a join in which the
  // end's code follows the start's text where the start's code, empty before the selection, stood)
  couldGo.forEach(function (x) {
    var y = c.image.get(x), atStart = x.contains(c.s);
    var otherSide = function (x2) {
      return atStart ? x2.contains(c.e) || wholly(x2, c.e, PRECEDES) : x2.contains(c.s) || wholly(x2, c.s, FOLLOWS);
    };
    c.image.forEach(function (y2, x2) {
      if (x2 !== x && y2 === y && !x.contains(x2) && !x2.contains(x) && otherSide(x2)) {
        c.image.delete(x);
        c.gone.add(x);
      }
    });
  });
  c.pre0 = pre0;
  c.pre1 = pre1;
  c.joined = c.image.get(c.be) === c.image.get(c.bs);
  // Two elements of the page that became one: a join of the end block into the start block alone may be.
  var source = new Map();
  c.image.forEach(function (y, x) {
    c.imaged.add(y);
    if (source.has(y) && !(c.joined && y === c.image.get(c.bs) && (x === c.be || source.get(y) === c.be)))
      c.fail('d', startTag(source.get(y)) + ' and ' + startTag(x) + ' became one element');
    source.set(y, x);
  });
}

// (c) and (d): each element found keeps its place; the end blocks and the elements around an end keep their
// kind and attributes (the end block may be joined into the start block by a Delete, a cut or typing); an
// element outside the selection is as it was.
function checkElements(c) {
  c.image.forEach(function (y, x) {
    var parent = x.parentElement, s = c.s, e = c.e;
    if (parent && c.image.has(parent) && y.parentElement !== c.image.get(parent) && !(x === c.be && c.joined))
      c.fail(x === c.bs || x === c.be ? 'c' : 'd', startTag(x) + ' is no longer in ' + startTag(parent));
    if (x === c.bs) {
      if (!sameStartTag(x, y))
        c.fail('c', 'the start block ' + startTag(x) + ' became ' + startTag(y));
    } else if (x === c.be) {
      if (c.joined && (c.edit === 'Return' || c.edit === 'Paste'))
        c.fail('c', 'the end block ' + startTag(x) + ' was joined into the start block');
      else if (!c.joined && !sameStartTag(x, y))
        c.fail('c', 'the end block ' + startTag(x) + ' became ' + startTag(y));
    } else if (x.contains(s) || x.contains(e)) {
      if (!sameStartTag(x, y))
        c.fail('d', startTag(x) + ', around an end of the selection, became ' + startTag(y));
    } else if (!(parent && c.image.has(parent) && !parent.contains(s) && !parent.contains(e))) {
      if (!x.isEqualNode(y))
        c.fail('d', startTag(x) + ' outside the selection changed: ' + shortText(y.outerHTML.slice(0, 200))
          + ' where it was ' + shortText(x.outerHTML.slice(0, 200)));
    }
  });
}

// (d): what the command left or made besides the elements found: elements like those inside the selection
// (a cell it emptied), an anchor that keeps a name, a line break, and for a Return or a paste a bare block of
// the kind the selection's ends have.
function checkNewElements(c) {
  var inside = {}, signature = function (n) {
    return n.localName + Array.prototype.map.call(n.attributes, function (a) { return ' ' + a.name + '=' + a.value; })
      .sort().join('');
  };
  c.pre0.forEach(function (x) {
    if (!c.image.has(x) && !c.gone.has(x))
      inside[signature(x)] = (inside[signature(x)] || 0) + 1;
  });
  c.pre1.forEach(function (n) {
    if (c.imaged.has(n))
      return;
    if (inside[signature(n)]) {
      --inside[signature(n)];
      return;
    }
    var bare = n.attributes.length === 0;
    var keeper = n.localName === 'a' && n.attributes.length > 0
      && Array.prototype.every.call(n.attributes, function (a) { return a.name === 'id' || a.name === 'name'; });
    var splitBlock = (c.edit === 'Return' || c.edit === 'Paste') && bare
      && [c.bs.localName, c.be.localName, 'p', 'div'].indexOf(n.localName) >= 0;
    if (!keeper && !splitBlock && !(bare && n.localName === 'br'))
      c.fail('d', 'the command wrote a new ' + startTag(n) + ' in ' + startTag(n.parentElement));
  });
}

// How many start tags of a file's text carry each id and anchor name: the parser's copies of an anchor the
// file leaves open ("<a name=x/>" in a heading, opened again in the listing after it) are no names of the
// file's.
function writtenNames(text) {
  var counts = {}, decoder = document.createElement('textarea');
  text = text.replace(/<!--[\s\S]*?-->/g, '').replace(/<(script|style)\b[\s\S]*?<\/\1\s*>/gi, '');
  var tags = /<([a-zA-Z][^\s\/>]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/g, attributes = /([^\s\/=]+)(?:\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))?/g;
  for (var t; (t = tags.exec(text)); ) {
    var names = [], a;
    attributes.lastIndex = 0;
    while ((a = attributes.exec(t[2]))) {
      var name = a[1].toLowerCase(), value = (a[2] || '').replace(/^["']|["']$/g, '');
      decoder.innerHTML = value;
      value = decoder.value;
      if (value && (name === 'id' || (name === 'name' && t[1].toLowerCase() === 'a')) && names.indexOf(value) < 0)
        names.push(value);
    }
    names.forEach(function (n) { counts[n] = (counts[n] || 0) + 1; });
  }
  return counts;
}

// (b): every id and named anchor stays, once: those inside the selection too, but for a cut, which takes
// them with what it cuts. A name has to stay as often as the file writes it, at most.
function checkNames(c) {
  var counts0 = {}, required = {}, counts1 = {};
  namesOf(c.t0).forEach(function (p) {
    counts0[p[0]] = (counts0[p[0]] || 0) + 1;
    if (c.edit !== 'Cut' || c.image.has(p[1]))
      required[p[0]] = (required[p[0]] || 0) + 1;
  });
  namesOf(c.t1).forEach(function (p) { counts1[p[0]] = (counts1[p[0]] || 0) + 1; });
  Object.keys(required).forEach(function (name) {
    required[name] = Math.min(required[name], c.written0[name] || required[name]);
  });
  Object.keys(counts0).forEach(function (name) {
    var now = counts1[name] || 0;
    if (now < (required[name] || 0))
      c.fail('b', 'the id or name ' + JSON.stringify(name) + ' was lost');
    else if (now > counts0[name])
      c.fail('b', 'the id or name ' + JSON.stringify(name) + ' stands ' + now + ' times');
  });
  Object.keys(counts1).forEach(function (name) {
    if (!(name in counts0))
      c.fail('b', 'a new id or name ' + JSON.stringify(name));
  });
}

// (d): the text reads what stood before and after the selection with what the command put between (the two
// parts in one block, or apart); nothing enters an element around one end of the selection that did not
// hold the other, but what the command put at the selection's start and, for a paste, its last line at the
// start of the end's blocks (all it put, where the start block went with the selection).
function checkText(c) {
  var inserted = INSERTED[c.edit];
  var full = readable(rawText(c.t0.body, [[c.s, c.so, START], [c.e, c.eo, END]]));
  var head = full.slice(0, full.indexOf(START)), tail = full.slice(full.indexOf(END) + 1);
  var got = readable(rawText(c.t1.body)), wanted = readable(head + inserted + tail);
  if (got !== wanted && got !== readable(head + inserted + EDGE + tail)) {
    c.fail('d', 'the text reads ' + firstDifference(got, wanted));
  } else if (c.edit === 'Return' || c.edit === 'Paste') {
    // A Return, and the line break of a paste, start a line where the selection stood.
    var lines = readable(rawText(c.t1.body), true), at = readable(head + inserted.split(EDGE)[0]).length;
    for (var i = 0, seen = 0; i < lines.length && (seen < at || lines[i] === EDGE); ++i)
      if (lines[i] !== EDGE)
        ++seen;
    if (at > 0 && i < lines.length && lines[i - 1] !== EDGE)
      c.fail('d', 'the ' + (c.edit === 'Return' ? 'Return' : 'paste') + ' started no line at '
        + shortText(got.slice(Math.max(0, at - 30), at)));
  }
  c.image.forEach(function (y, x) {
    var hasStart = x.contains(c.s), hasEnd = x.contains(c.e);
    if (hasStart === hasEnd || (x === c.be && c.joined))
      return;
    // (an anchor that only names a place may give up its text: its name stays where the text was)
    // (an inline element around a whole end block, a font around paragraphs, is a container there)
    var block = BLOCKS.test(x.localName) || x.contains(hasStart ? c.bs : c.be), now = readable(rawText(y)), parts;
    if (!now && x.localName === 'a' && !x.hasAttribute('href'))
      return;
    if (hasStart) {
      parts = readable(rawText(x, [[c.s, c.so, START]])).split(START);
      var kept = readable(parts[0]), typed = readable(parts[0] + inserted.split(EDGE)[0]);
      if (block ? now.indexOf(kept) !== 0 : now !== kept && now !== typed)
        c.fail('d', startTag(x) + ', around the selection\'s start, reads ' + shortText(now) + ' where it read '
          + shortText(kept) + ' before the selection');
    } else {
      parts = readable(rawText(x, [[c.e, c.eo, END]])).split(END);
      // (a start block that went with the selection leaves what was typed or pasted to the end's blocks)
      var rest = readable(parts[1]), lastLine = c.edit === 'Paste' && block ? readable('xy' + parts[1]) : rest;
      var all = block && c.gone.has(c.bs) ? readable(inserted + parts[1]) : rest;
      if (now !== rest && now !== lastLine && now !== all)
        c.fail('d', startTag(x) + ', around the selection\'s end, reads ' + shortText(now) + ' where it read '
          + shortText(rest) + ' after the selection');
    }
  });
}

// (d): the file changed only inside the selection's blocks (layout white space beside them aside), as the
// marks of the part that changed (markedChanges: the part placed as early and as late as it can be) stand in
// the original; one of the places is enough.
function checkChangedPart(c, markedTexts) {
  var found = null;
  for (var i = 0; i < markedTexts.length && (found === null || found.length); ++i) {
    var failures = [];
    changedPartFailures(c, markedTexts[i], function (property, what) { failures.push([property, what]); });
    if (found === null || !failures.length)
      found = failures;
  }
  (found || []).forEach(function (f) { c.fail(f[0], f[1]); });
}
function changedPartFailures(c, marked, fail) {
  var tm = parse(marked), startMark = null, endMark = null, walker = tm.createTreeWalker(tm, NodeFilter.SHOW_COMMENT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.data === 'zovezur-change-start')
      startMark = n;
    else if (n.data === 'zovezur-change-end')
      endMark = n;
  }
  // The span runs from the start of the start block, or of the outermost element around the selection's start
  // that went with it, to the end of the end block (or such an element around the end).
  var outermost = function (block) {
    var found = block;
    c.gone.forEach(function (x) {
      if (x.contains(found))
        found = x;
    });
    return found;
  };
  var prem = preorder(tm.documentElement);
  var bsm = prem[c.pre0.indexOf(outermost(c.bs))], bem = prem[c.pre0.indexOf(outermost(c.be))];
  var onlySpaceBetween = function (from, to) {
    var r = tm.createRange();
    r.setStartAfter(from);
    r.setEndBefore(to);
    var f = r.cloneContents();
    return !f.querySelector('*') && !/\S/.test(f.textContent);
  };
  if (!startMark || !endMark || !bsm || !bem) {
    fail('d', 'the file changed inside a script, a style or a tag outside the selection');
    return;
  }
  if ((bsm.compareDocumentPosition(startMark) & PRECEDES) && !onlySpaceBetween(startMark, bsm))
    fail('d', 'the file changed before the selection\'s start block');
  var endAt = bem.compareDocumentPosition(endMark);
  if (!(endAt & Node.DOCUMENT_POSITION_CONTAINED_BY) && (endAt & FOLLOWS) && !onlySpaceBetween(bem, endMark))
    fail('d', 'the file changed after the selection\'s end block');
}

// The original is parsed once for the checks of a page: key names it; original is null while the page
// kept it (the answer is null when it did not).
function checkEdit(key, original, saved, marked, picked, edit) {
  if (original !== null)
    cache.original = {key: key, document: parse(original), names: writtenNames(original)};
  else if (!cache.original || cache.original.key !== key)
    return null;
  var failures = [], t0 = cache.original.document;
  var c = {
    t0: t0, t1: parse(saved), edit: edit, image: new Map(), imaged: new Set(), gone: new Set(),
    written0: cache.original.names,
    s: nodeAt(t0.body, picked.start), so: picked.startOffset, e: nodeAt(t0.body, picked.end), eo: picked.endOffset,
    bs: nodeAt(t0.body, picked.startBlock), be: nodeAt(t0.body, picked.endBlock),
    fail: function (property, what) { failures.push('(' + property + ') ' + what); }
  };
  // (The parser adds the white space after the body's end tag to the body, which the page leaves out.)
  var same = function (node, text) { return node && node.nodeType === Node.TEXT_NODE && node.data.indexOf(text) === 0; };
  if (!same(c.s, picked.text[0]) || !same(c.e, picked.text[1]) || !c.bs || !c.be)
    return ['the selection picked on the page is not where the file has it'];
  findElements(c);
  checkElements(c);
  checkNewElements(c);
  checkNames(c);
  checkText(c);
  checkChangedPart(c, marked);
  return failures;
}
)JS");
    // The order of calls in checkEdit matters. Paths count child nodes, so the texts found by them
    // are first compared with the texts picked; a page and a file that parse differently stop
    // there. Then findElements fills image (an element of the original to its element in the saved
    // file), gone, joined, pre0 and pre1, and the checks after it read these to tell what was
    // kept, lost or made. They add to one list of failures instead of throwing, so a run can
    // report several broken properties, each with its letter in front.
    return js;
}

// A text as a JavaScript string literal.
QString literal(const QString &text)
{
    // QJsonDocument holds an array or an object, not a bare string, so the text is wrapped in an
    // array of one and the brackets are cut off again. For a"b the compact form is ["a\"b"], and
    // without its first and last byte "a\"b" is left, quotes included. The compact format matters,
    // as the indented one would put line breaks inside the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

using markup::HtmlToken;

// The elements whose tags end a line of text, so that white space beside them shows nothing.
bool isBlockTag(QStringView text, const HtmlToken &t)
{
    // The list differs from BLOCKS in the script on purpose of use: it works on the source, where
    // the tags of the head stand too, so head, link, meta, script, style and title are in it,
    // while plaintext and xmp are not. A name added here makes the white space beside that tag
    // drop out of the comparison, so an inline element must not be added: a space beside it can be
    // seen.
    static const char *const names[] = {
        "address",    "article", "aside",   "blockquote", "body",    "br",    "caption",  "center", "col",
        "colgroup",   "dd",      "details", "dialog",     "dir",     "div",   "dl",       "dt",     "fieldset",
        "figcaption", "figure",  "footer",  "form",       "h1",      "h2",    "h3",       "h4",     "h5",
        "h6",         "head",    "header",  "hgroup",     "hr",      "html",  "legend",   "li",     "link",
        "listing",    "main",    "menu",    "meta",       "nav",     "ol",    "optgroup", "option", "p",
        "pre",        "script",  "section", "style",      "summary", "table", "tbody",    "td",     "tfoot",
        "th",         "thead",   "title",   "tr",         "ul"};
    // comparedPieces asks this of any neighbour of white space, and a neighbour may be a token
    // without a tag name; the name is read only after this test.
    if (!t.isTag())
        return false;
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *name) { return markup::tagNameIs(text, t, name); });
}

// Answers for the element's name alone, so a start tag and an end tag are not told apart here;
// comparedPieces looks at the token's kind to decide whether the depth goes up or down.
bool isPreformatting(QStringView text, const HtmlToken &t)
{
    return markup::tagNameIs(text, t, "pre") || markup::tagNameIs(text, t, "listing")
        || markup::tagNameIs(text, t, "textarea");
}

// Wider than isTag: any token that is not text counts. White space between two such tokens still
// stays in the comparison unless one of them is also a block tag.
bool isMarkup(const HtmlToken &t)
{
    return t.kind != HtmlToken::Kind::Text;
}

// A start tag with its attributes in one order, each as written.
QString sortedStartTag(QStringView text, const HtmlToken &t)
{
    // Attributes are taken as spans of the source, from the start of the name to the end of the
    // attribute, so quotes and the spelling of a value still count as differences, while the order
    // of attributes and the white space between them do not. For example <a id="x"  href=y>
    // becomes <a href=y id="x">, the same text as for <a href=y id="x"> itself.
    QStringList attributes;
    for (const markup::HtmlAttribute &a : markup::tagAttributes(text, t))
        attributes << text.sliced(a.nameStart, a.end - a.nameStart).toString();
    attributes.sort();
    // The space after the name is written even without attributes, so <p> gives "<p >". That does
    // no harm because both sources go through the same form and the result is only compared, never
    // written back or used for its length. A self-closing slash is kept, so <br/> and <br> are
    // different pieces.
    return QLatin1Char('<') + text.sliced(t.nameStart, t.nameEnd - t.nameStart).toString() + QLatin1Char(' ')
        + attributes.join(QLatin1Char(' ')) + (t.selfClosing ? QStringLiteral("/>") : QStringLiteral(">"));
}

// One unit of the comparison. The text is what two sources are compared by; at and end are the
// half-open range [at, end) of the token in its own source. The two have to be kept apart because
// a sorted start tag may be longer or shorter than what the source has, so a position must come
// from at or end and never from adding up the lengths of texts.
struct Piece {
    QString text;
    qsizetype at, end;
    bool raw; // the content of a script, a style, a title or a text area
};

// The text as pieces that must match: every token but layout white space, start tags with sorted attributes.
std::vector<Piece> comparedPieces(const QString &text)
{
    // The tokens hold offsets into text, not copies, which is why text goes along into each helper
    // that reads a name or an attribute.
    const std::vector<HtmlToken> tokens = markup::tokenizeHtml(text);
    std::vector<Piece> pieces;
    pieces.reserve(tokens.size());
    // How many preformatted elements are open at this token. White space inside them is shown as
    // written, so it is left out of the comparison only while this is 0.
    int preformatted = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const HtmlToken &t = tokens[i];
        const QStringView raw = QStringView(text).sliced(t.start, t.end - t.start);
        // Only text that is white space from end to end can be skipped. In "one\n<p>" the line
        // break belongs to a token that also holds a word, so it is compared with the word. Text
        // of another kind, such as a script's content, is always kept, even when blank.
        if (t.kind == HtmlToken::Kind::Text && t.textKind == HtmlToken::TextKind::Data && preformatted == 0
            && std::all_of(raw.begin(), raw.end(), markup::isHtmlSpace)) {
            // White space at the very start or end of the source has a neighbour on one side only,
            // so one of these is false and it stays in the comparison.
            const bool before = i > 0 && isMarkup(tokens[i - 1]),
                       after = i + 1 < tokens.size() && isMarkup(tokens[i + 1]);
            // One block tag beside the white space is enough. In "</p>\n<p>" the line break is
            // dropped, and so is the one in "<div>\n<b>", while the space in "</b> <i>" is kept,
            // since it parts two words on the page.
            if (before && after && (isBlockTag(text, tokens[i - 1]) || isBlockTag(text, tokens[i + 1])))
                continue;
        }
        // The depth stops at 0, so a stray end tag cannot spoil what follows: after a lone </pre>
        // it is max(0, 0 - 1) = 0, and the next <pre> makes it 1 as usual. An element that is
        // never closed leaves the depth above 0, and all white space after it is then compared,
        // which is the stricter way.
        if (isPreformatting(text, t))
            preformatted = std::max(0, preformatted + (t.kind == HtmlToken::Kind::StartTag ? 1 : -1));
        // Start tags alone get the sorted form; end tags, text and the rest are compared exactly
        // as the source has them. The offsets are the token's own, so a skipped stretch of white
        // space shows up as a gap between one piece's end and the next one's start.
        pieces.push_back({t.kind == HtmlToken::Kind::StartTag ? sortedStartTag(text, t) : raw.toString(), t.start,
                          t.end, t.kind == HtmlToken::Kind::Text && t.textKind != HtmlToken::TextKind::Data});
    }
    return pieces;
}

// Gives up to 50 characters before a position and up to 70 from it on, as two strings of a JSON
// array: the gap between the strings shows where the position is, and line breaks are escaped, so
// a message stays on one line. With at = 20 the first string starts at 0 and holds 20 characters;
// with at at the end of the text the second is empty.
QString around(const QString &text, qsizetype at)
{
    const qsizetype from = std::max<qsizetype>(0, at - 50);
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{text.mid(from, at - from), text.mid(at, 70)}).toJson(QJsonDocument::Compact));
}

} // namespace

// The names of the single edits are the same strings the script compares with and uses as keys of
// INSERTED, so they must be changed in both places together. The name for CutPaste is not one of
// those keys: checkText finds no inserted text for it, and the script's own word for a cut is
// "Cut".
const char *selectionEditName(SelectionEdit edit)
{
    switch (edit) {
    case SelectionEdit::Delete: return "Delete";
    case SelectionEdit::Return: return "Return";
    case SelectionEdit::Typing: return "Typing";
    case SelectionEdit::Paste: return "Paste";
    case SelectionEdit::CutPaste: return "Cut then paste back";
    }
    // Reached by a value that matches no case. Without a default label in the switch, a compiler
    // can still warn about an enumerator that has no name here.
    return "";
}

// The script's answer is the JSON of describeSelection, or an empty string when 40 attempts found
// no start with another block after it, as on a page with a single block of text. It also sets the
// page's selection, so an edit can follow directly. If fewer blocks follow than the distance
// drawn, the last one found is taken: a distance of 3 with two blocks left ends in the second.
QString pickSelectionScript(quint32 seed)
{
    // The product wraps at 32 bits. The factor is odd, so different seeds stay different, while
    // neighbouring ones land far apart: 1 gives 2654435761, and 2 gives 5308871522 - 4294967296 =
    // 1013904226. Seed 0 stays 0. Changing the factor changes which selection each seed picks, so
    // a failure noted by its seed would no longer come back.
    return library() + QStringLiteral("return pickSelection(%1);").arg(quint32(seed * 2654435761u));
}

// For a selection made by other means than the picking script; the answer has the same form and
// can go to checkEditScript too. The script throws when there is no selection or when one of its
// ends is not in a text node, because the checks need a text and an offset for both ends.
QString describeSelectionScript()
{
    return library() + QStringLiteral("return describeSelection();");
}

// With original null the script uses the document cached on the page under key, and answers null
// when the page does not have it, for instance after a reload; the call then has to be made again
// with the original. Otherwise the answer is a JSON array of failures, "[]" when all checks pass.
// The selection has to describe the page before the edit, since its paths are looked up in the
// original. It is put in as code, not as a string, so it must be the JSON of the picking or
// describing script and not empty.
QString checkEditScript(const QString &key, const QString *original, const QString &saved, const QStringList &marked,
                        const QString &selection, const char *edit)
{
    // The library is joined on outside arg, so that nothing in it can be taken for a place marker.
    // All six values go into one call of arg, which fills the markers in a single pass; with
    // chained calls a "%3" in a page's own text would be replaced by a later value. An empty list
    // of marked texts becomes [], for which checkChangedPart reports nothing.
    return library()
        + QStringLiteral("var f = checkEdit(%1, %2, %3, %4, %5, %6); return f === null ? null : JSON.stringify(f);")
              .arg(literal(key), original ? literal(*original) : QStringLiteral("null"), literal(saved),
                   QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(marked)).toJson(QJsonDocument::Compact)),
                   selection, literal(QString::fromLatin1(edit)));
}

// A short name for an original, its length and its hash, such as "5:" and a number for a text of
// five characters. It lets a check refer to the cached document without sending the whole source
// again, and checkEdit compares it as a plain string, so it must be made from exactly the text
// that was sent as the original.
QString originalKey(const QString &original)
{
    return QString::number(original.size()) + QLatin1Char(':') + QString::number(qHash(original));
}

// Finds the changed part as what remains between the longest equal start and the longest equal end
// of the two lists of pieces, and answers copies of the original with that part between two
// comments. Repeated pieces can make the place ambiguous, so there may be two copies. With
// "<br>hello" saved as "<br><br>hello", counting from the start first puts the marks after the
// <br>, at 4, and counting from the end first puts them before it, at 0.
QStringList markedChanges(const QString &original, const QString &saved)
{
    const std::vector<Piece> a = comparedPieces(original), b = comparedPieces(saved);
    const std::size_t shorter = std::min(a.size(), b.size());
    // The limit caps how many pieces may be counted, which keeps the equal start and the equal end
    // from claiming the same piece twice.
    const auto sameFromStart = [&](std::size_t limit) {
        std::size_t n = 0;
        while (n < limit && a[n].text == b[n].text)
            ++n;
        return n;
    };
    const auto sameFromEnd = [&](std::size_t limit) {
        std::size_t n = 0;
        while (n < limit && a[a.size() - 1 - n].text == b[b.size() - 1 - n].text)
            ++n;
        return n;
    };
    // Both conditions are needed: when the saved file only adds pieces at its end, the whole
    // original matches from the start, and just the sizes tell the two apart. Sources that differ
    // in layout white space or in the order of attributes also end here, with an empty list.
    if (sameFromStart(shorter) == a.size() && a.size() == b.size())
        return {};
    QStringList marked;
    // The first round lets the equal start reach as far as it can and so places the change as late
    // as possible; the second favours the equal end and places it as early as possible. The script
    // accepts the edit if either place lies within the selection's blocks.
    for (const bool startFirst : {true, false}) {
        // Whichever side is counted second gets what the first one left of the shorter list. So
        // head + tail is at most shorter, the unsigned subtractions here cannot wrap, and first
        // below is never greater than last.
        const std::size_t head = startFirst ? sameFromStart(shorter) : sameFromStart(shorter - sameFromEnd(shorter));
        const std::size_t tail = startFirst ? sameFromEnd(shorter - head) : sameFromEnd(shorter);
        // The original's pieces [first, last) changed; a script's text is marked with its tags.
        std::size_t first = head, last = a.size() - tail;
        // A comment written inside a script or a style would be read as its content and the script
        // would not find the mark, so the range grows to take in the tags around it. In
        // "<style>a</style>" with a changed, first and last are 1 and 2; they become 0 and 3, and
        // the marks stand at 0 and 16, around the whole element.
        if (first < last && a[first].raw && first > 0)
            --first;
        // The same at the other end, for the end tag. The test against a.size() covers a source
        // that stops inside such an element, where there is no further piece to take in.
        if (first < last && a[last - 1].raw && last < a.size())
            ++last;
        // When first equals last, nothing of the original went and the saved file only has
        // something more. The range is then empty and stands right after the last equal piece,
        // before any layout white space that was skipped there, or at 0 when nothing before it is
        // equal.
        const qsizetype from = first < last ? a[first].at : first > 0 ? a[first - 1].end : 0;
        const qsizetype to = first < last ? a[last - 1].end : from;
        // The marks have to be spelled as changedPartFailures looks for them. Being comments, they
        // add no elements, so that function can find the selection's blocks in the marked text by
        // their index among the original's elements; paths by child nodes would shift, since a
        // comment counts as a child. The cuts are at offsets of the original, so the rest of it,
        // layout included, stays as it was.
        const QString text = original.left(from) + QStringLiteral("<!--zovezur-change-start-->")
            + original.mid(from, to - from) + QStringLiteral("<!--zovezur-change-end-->") + original.mid(to);
        // Where the place of the change is not ambiguous, both rounds give the same text, and the
        // script is spared parsing it twice.
        if (!marked.contains(text))
            marked << text;
    }
    return marked;
}

// The answer is empty when the sources differ in nothing but layout white space and the order of
// attributes, or not at all; otherwise it is a message about the first piece that differs. A test
// therefore expects an empty string from it.
QString layoutOnlyDifference(const QString &original, const QString &saved)
{
    const std::vector<Piece> a = comparedPieces(original), b = comparedPieces(saved);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i].text == b[i].text)
        ++i;
    // Both lists must be used up. If one merely begins with the other, the loop stops at the
    // shorter one's end and the surplus piece counts as a difference.
    if (i == a.size() && i == b.size())
        return {};
    // Each source needs its own offset, since skipped white space may have moved the same piece to
    // different places. A list that has run out points to the end of its text, so the message
    // shows an empty string there, next to what the other source still has.
    const qsizetype at = i < a.size() ? a[i].at : original.size(), atSaved = i < b.size() ? b[i].at : saved.size();
    // Both excerpts go into one call of arg, so a "%2" in the saved text is shown as it is and not
    // replaced by the excerpt of the original.
    return QStringLiteral("the file reads %1 where it read %2").arg(around(saved, atSaved), around(original, at));
}

} // namespace testsupport
