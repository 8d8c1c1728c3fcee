#include "visual/editable_page.h"

#include "markup/html_tokens.h"
#include "markup/page_tags.h"
#include "visual/block_commands.h"
#include "visual/visual_scripts.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

using markup::HtmlToken;
using markup::isLooseSpaceAfterBody;
using markup::PageTags;
using markup::scanPageTags;
using markup::tokenizeHtml;

const QString &editablePageHeadBlock()
{
    static const QString block = [] {
        const QStringList lines = {
            QStringLiteral("    "),
            QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"),
            QStringLiteral("    <style>"),
            QStringLiteral("        /* Aggressive global reset to strip out hidden layout restrictions on Linux */"),
            QStringLiteral("        * {"),
            QStringLiteral("            max-width: 100% !important;"),
            QStringLiteral("            box-sizing: border-box !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        html, body {"),
            QStringLiteral("            margin: 0 !important;"),
            QStringLiteral("            padding: 0 !important;"),
            QStringLiteral("            width: 100% !important;"),
            QStringLiteral("            height: 100% !important;"),
            QStringLiteral("            background-color: #ffffff !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        body[contenteditable], #editor { "),
            QStringLiteral("            width: 100% !important;"),
            QStringLiteral("            min-width: 100% !important;"),
            QStringLiteral("            height: 100% !important;"),
            QStringLiteral("            padding: 20px !important;"),
            QStringLiteral("            display: block !important;"),
            QStringLiteral("            overflow-x: hidden !important;"),
            QStringLiteral("            overflow-y: auto !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        /* Attach the border overlay to a fixed pseudo-element layer instead of body "
                           "content frame */"),
            QStringLiteral("        html::before {"),
            QStringLiteral("            content: '';"),
            QStringLiteral("            position: fixed;"),
            QStringLiteral("            top: 0;"),
            QStringLiteral("            left: 0;"),
            QStringLiteral("            width: 100%;"),
            QStringLiteral("            height: 100%;"),
            QStringLiteral("            box-shadow: inset 0 0 0 2px #ccc;"),
            QStringLiteral("            pointer-events: none; /* Allows user clicks to pass through straight to the "
                           "text editor underlying layer */"),
            QStringLiteral("            z-index: 99999;"),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        /* Switch border colors dynamically upon document focus tracking hooks */"),
            QStringLiteral("        html:focus-within::before {"),
            QStringLiteral("            box-shadow: inset 0 0 0 2px #4a90e2 !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        #editor:focus {"),
            QStringLiteral("            outline: none !important;"),
            QStringLiteral("        }"),
            QStringLiteral("    </style>"),
            QStringLiteral("    <script>"),
            QStringLiteral("        // Dirty flag tracking for performance optimization"),
            QStringLiteral("        window.editorDirty = false;"),
            QStringLiteral("        "),
            QStringLiteral("        // Track changes for smart sync"),
            QStringLiteral("        document.addEventListener('DOMContentLoaded', function() {"),
            QStringLiteral("            var editor = document.getElementById('editor') || document.body;"),
            QStringLiteral("            "),
            QStringLiteral("            editor.addEventListener('input', function() {"),
            QStringLiteral("                window.editorDirty = true;"),
            QStringLiteral("            });"),
            QStringLiteral("            "),
            QStringLiteral("            editor.addEventListener('paste', function() {"),
            QStringLiteral("                window.editorDirty = true;"),
            QStringLiteral("            });"),
            QStringLiteral("            "),
            QStringLiteral("            editor.addEventListener('keydown', function(e) {"),
            QStringLiteral("                if (e.key === 'Tab') {"),
            QStringLiteral("                    e.preventDefault();"),
            QStringLiteral(
                "                    document.execCommand('insertHTML', false, '&nbsp;&nbsp;&nbsp;&nbsp;');"),
            QStringLiteral("                }"),
            QStringLiteral("            });"),
            QStringLiteral("        });"),
            QStringLiteral("        "),
            QStringLiteral("        // Function to reset dirty flag"),
            QStringLiteral("        function resetDirtyFlag() { "),
            QStringLiteral("            window.editorDirty = false; "),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        // Function to check if editor has changes"),
            QStringLiteral("        function isDirty() { "),
            QStringLiteral("            return window.editorDirty || false; "),
            QStringLiteral("        }"),
            QStringLiteral("    </script>"),
        };
        QString text;
        for (const QString &line : lines) {
            text += line;
            text += QStringLiteral("\r\n");
        }
        return text;
    }();
    return block;
}

namespace {

const QString kEditableAttributes = QStringLiteral(" contenteditable=\"true\" id=\"editor\"");

struct Insertion {
    qsizetype pos;
    QString text;
};

// The text after the body without the white space around its landmarks: the parser would add that white
// space to the end of the body. Everything else is kept as written.
QString withoutLooseWhiteSpace(QStringView tail)
{
    const std::vector<HtmlToken> tokens = tokenizeHtml(tail);
    QString out;
    out.reserve(tail.size());
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (!isLooseSpaceAfterBody(tail, tokens, k))
            out += tail.sliced(tokens[k].start, tokens[k].end - tokens[k].start);
    return out;
}

} // namespace

QString makeEditablePageText(const QString &documentText)
{
    const PageTags tags = scanPageTags(documentText);

    std::vector<Insertion> insertions;
    // The head block goes where the parser keeps it in the head: before the head end tag, after the head
    // start tag when the head is closed by something else, else before the body.
    qsizetype headPos = tags.contentStart;
    if (tags.headStart >= 0)
        headPos = tags.headEndTag >= 0 ? tags.headEndTag : tags.headStartEnd;
    else if (tags.explicitBody())
        headPos = tags.bodyStart;
    insertions.push_back({headPos, editablePageHeadBlock()});

    if (!tags.bodyEditable) {
        if (tags.explicitBody())
            insertions.push_back({tags.bodyEnd, kEditableAttributes});
        else // a body start tag where the parser starts the body
            insertions.push_back(
                {tags.contentStart, QStringLiteral("<body") + kEditableAttributes + QStringLiteral(">")});
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) { return a.pos < b.pos; });

    qsizetype extra = 0;
    for (const Insertion &ins : insertions)
        extra += ins.text.size();
    QString page;
    page.reserve(documentText.size() + extra);
    qsizetype from = 0;
    for (const Insertion &ins : insertions) {
        page += QStringView(documentText).sliced(from, ins.pos - from);
        page += ins.text;
        from = ins.pos;
    }
    if (tags.afterBody >= from) {
        page += QStringView(documentText).sliced(from, tags.afterBody - from);
        page += withoutLooseWhiteSpace(QStringView(documentText).sliced(tags.afterBody));
    } else {
        page += QStringView(documentText).sliced(from);
    }
    return page;
}

namespace {

// The content of the head block's style element, as the page's parser gives it (line ends LF).
QString headBlockStyleText()
{
    const QString &block = editablePageHeadBlock();
    const qsizetype open = block.indexOf(QLatin1String("<style>"));
    const qsizetype close = block.indexOf(QLatin1String("</style>"), open);
    return block.mid(open + 7, close - open - 7).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

const QString &visualEditingScript()
{
    static const QString script = QStringLiteral(R"JS((function () {
  if (window.__zovezurEdit) return;
  var E = {};
  Object.defineProperty(window, '__zovezurEdit', { value: E });
  var MARK = 'data-zovezur-insert';
  var NEWLINE = '<br class="Apple-interchange-newline">';
  // Elements that stand as blocks of their own; other markup is phrasing content.
  var BLOCKS = /^(ADDRESS|ARTICLE|ASIDE|BLOCKQUOTE|DETAILS|DIALOG|DIV|DL|FIELDSET|FIGURE|FOOTER|FORM|H[1-6]|HEADER|HGROUP|HR|MAIN|MENU|NAV|OL|P|PRE|SECTION|TABLE|UL)$/;
  // Blocks that hold one paragraph of text: a block insert splits them instead of going inside.
  var PARAGRAPHS = /^(P|H[1-6]|ADDRESS)$/;
  // Blocks that hold other blocks: Return in text straight inside them starts a paragraph.
  var CONTAINERS = /^(ARTICLE|ASIDE|BLOCKQUOTE|BODY|CENTER|DETAILS|DIALOG|DIV|FIELDSET|FIGURE|FOOTER|FORM|HEADER|MAIN|NAV|SECTION)$/;
  var LOOK = '%1';

  function hostOf(node) {
    for (; node; node = node.parentNode)
      if (node.nodeType === 1 && node.isContentEditable && !(node.parentElement && node.parentElement.isContentEditable))
        return node;
    return null;
  }
  function isInline(node) {
    if (node.nodeType !== 1) return true;
    var d = getComputedStyle(node).display;
    return d.indexOf('inline') === 0 || d === 'contents' || d === 'none';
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
  // Undo still takes them out whole.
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
  // A space that the engine turned into a no-break space at the edge of an edit becomes a space again.
  function restoreSpace(node, atEnd) {
    while (node && node.nodeType === 1) node = atEnd ? node.lastChild : node.firstChild;
    if (!node || node.nodeType !== 3 || !node.data.length) return;
    var i = atEnd ? node.data.length - 1 : 0;
    if (node.data.charAt(i) === '\u00a0') node.replaceData(i, 1, ' ');
  }
  // Which edges of the selection have a space beside them, before anything is deleted.
  function edgeSpaces(sel) {
    var r = sel.getRangeAt(0);
    return { before: charBeside({ node: r.startContainer, offset: r.startOffset }, true) === ' ',
             after: charBeside({ node: r.endContainer, offset: r.endOffset }, false) === ' ' };
  }
  function restoreSpaces(spaces, left, right) {
    if (spaces.before) restoreSpace(left, true);
    if (spaces.after) restoreSpace(right, false);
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
    document.execCommand('insertHTML', false, engineCopy(fragment));
    var nodes = children(harbour).filter(function (n) { return n !== placeholder; });
    var ok = harbour.isConnected && sameShape(nodes, wanted);
    if (!ok && harbour.isConnected && nodes.length) undo();
    harbour.remove();
    if (!ok) return null;
    quietly(function () {
      fill(nodes, wanted);
      var target = rangeAt(pos), f = document.createDocumentFragment();
      nodes.forEach(function (n) { f.appendChild(n); });
      target.insertNode(f);
    });
    return nodes;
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

  // Inline markup (an image, a link) at the selection, inside the block the caret stands in: the
  // paragraph, heading, item, cell or listing stays one element.
  E.insertInline = function (markup) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return;
    var fragment = parse(markup), nodes = null, spaces = edgeSpaces(sel);
    // A link cannot stand inside a link: markup that holds one goes after the link around the caret.
    var linked = !!fragment.querySelector('a');
    if (!sel.isCollapsed) {
      var inLink = enclosing(sel.getRangeAt(0).startContainer, /^A$/, host);
      if (fragment.firstChild && !(linked && inLink)) nodes = replaceText(fragment, sel.getRangeAt(0), host, spaces);
      if (!nodes) document.execCommand('delete', false, null);
    }
    if (!fragment.firstChild || !sel.rangeCount) return;
    if (!nodes) {
      var pos = selectionPos(sel), outer = linked ? enclosing(pos.node, /^A$/, host) : null;
      if (outer) {
        pos = after(outer);
        spaces = { before: false, after: false };
      }
      nodes = atPosition(fragment, pos, host, spaces);
    }
    if (!nodes) {
      document.execCommand('insertHTML', false, markup);
      return;
    }
    caretAfter(nodes[nodes.length - 1]);
  };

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
  // Where the engine will not do that: its own paragraph split first, then the block between.
  function splitInTwoSteps(block, pos, fragment, spaces) {
    var originals = new Set(elementsIn(block));
    caretAt(pos.node, pos.offset);
    document.execCommand('insertParagraph', false, null);
    var second = block.nextSibling;
    if (!second || second.nodeType !== 1 || originals.has(second)) return null;
    dropCopiedIds(second, originals);
    restoreSpaces(spaces, block, second);
    return viaHarbour(fragment, block.parentNode, second, after(block));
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
  // Block markup (a video, a form, a table) at the selection as a block of its own: a paragraph or
  // heading the caret stands in is split there (the markup goes before or after it when the caret is at
  // its start or end, in place of it when it is empty), a listing keeps it after itself, and in other
  // blocks (an item, a term, a cell, a division) it goes in at the caret.
  E.insertBlock = function (markup) {
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host) return;
    var fragment = parse(markup), spaces = edgeSpaces(sel);
    if (!sel.isCollapsed) document.execCommand('delete', false, null);
    if (!fragment.firstChild || !sel.rangeCount) return;
    var pos = selectionPos(sel);
    var listing = outermost(pos.node, 'PRE', host);
    var block = listing || blockOf(pos.node, host), where = 'caret';
    if (listing) where = 'after';
    else if (block !== host && PARAGRAPHS.test(block.tagName)) {
      var atStart = emptySide(block, pos, true), atEnd = emptySide(block, pos, false);
      where = atStart && atEnd ? 'empty' : atStart ? 'before' : atEnd ? 'after' : 'split';
    }
    var nodes = where === 'empty' ? atEmpty(block, fragment.cloneNode(true), pos, host, spaces) : null;
    fragment = asBlocks(fragment);
    if (where === 'split') nodes = split(block, pos, fragment, spaces) || splitInTwoSteps(block, pos, fragment, spaces);
    else if (where === 'empty') nodes = nodes || viaHarbour(fragment, block.parentNode, block.nextSibling, after(block));
    else if (where === 'before') nodes = viaHarbour(fragment, block.parentNode, block, before(block));
    else if (where === 'after') nodes = viaHarbour(fragment, block.parentNode, block.nextSibling, after(block));
    else {
      var beside = besideInline(pos, block);
      if (beside !== pos) spaces = { before: false, after: false };
      nodes = atPosition(fragment, beside, host, spaces);
    }
    if (!nodes) {
      document.execCommand('insertHTML', false, markup);
      return;
    }
    caretAfterBlock(nodes[nodes.length - 1]);
  };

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
    var pos = selectionPos(sel), spaces = edgeSpaces(sel), line = pos.node;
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
    try {
      asHost(container, host, function () { document.execCommand('insertParagraph', false, null); });
    } finally {
      var sel = window.getSelection(), r = sel.rangeCount ? sel.getRangeAt(0) : null;
      var at = r ? [r.startContainer, r.startOffset] : null;
      container.appendChild(rest);
      if (at) caretAt(at[0], at[1]);
    }
    // The engine keeps a space at the cut with a no-break space; the new paragraph shows the cut already.
    var paragraph = blockOf(sel.getRangeAt(0).startContainer, host);
    if (paragraph !== container && paragraph.parentNode === container)
      restoreSpaces(spaces, paragraph.previousSibling, paragraph);
  }
  document.addEventListener('beforeinput', function (e) {
    if (e.inputType !== 'insertParagraph' || e.defaultPrevented) return;
    var sel = window.getSelection(), host = editingHost(sel);
    if (!host || !sel.isCollapsed) return;
    var container = blockOf(selectionPos(sel).node, host);
    if (!CONTAINERS.test(container.tagName)) return;
    e.preventDefault();
    newParagraph(container, host, sel);
  });

  // The editing page's own look (its white background) stays out of the document: the engine's list,
  // indent and heading commands copy the background they find in effect onto what they move.
  E.withoutPageLook = function (fn) {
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
    try {
      return fn();
    } finally {
      taken.forEach(function (t) { t[0].setProperty('background-color', t[1], t[2]); });
    }
  };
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
)JS")
                                      .arg(EscapeForJavaScript(headBlockStyleText()))
        + blockCommandsScript() + QStringLiteral(R"JS(
  document.addEventListener('DOMContentLoaded', function () {
    document.execCommand('defaultParagraphSeparator', false, 'p');
    if (document.body) keeper.observe(document.body, { subtree: true, childList: true });
  });
  if (document.readyState !== 'loading') {
    document.execCommand('defaultParagraphSeparator', false, 'p');
    if (document.body) keeper.observe(document.body, { subtree: true, childList: true });
  }
})();
)JS");
    return script;
}
