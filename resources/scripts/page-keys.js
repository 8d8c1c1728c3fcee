// The visual page's keys, for the program's script world of every page it loads: one listener for the
// page's input over an ordered table of named rules, each of them two small functions, when it applies
// and what it does. The first rule that applies takes the input; where none does, the engine edits as it
// would. visual-editing.js calls this with window.__zovezurEdit (E, whose lastKeyRule names the rule that
// took the last input) and the operations the rules use, its own and those of the block commands
// (block-commands.js), which do the work; the decisions are all here.
// The one listener of edits' ends is here too: the editing script mends what each edit left first, then
// the rules note what the next key needs to know (where Return left the caret, a space typed in a span).
(function (E, page) {
  var DELETES = /^delete(Content|Word|SoftLine|HardLine)(Backward|Forward)$/;

  // One input as the rules see it: the event, the selection and its editing host, what the input puts in
  // (text typed, text or markup pasted, Return), and the notes the last keys left for this one (taken,
  // so that they serve one input only). What a rule works out of it, it works out once (k.once).
  function keyOf(e, notes) {
    var sel = window.getSelection(), host = page.editingHost(sel);
    var k = {
      e: e, type: e.inputType, sel: sel, host: host, notes: notes, memo: {},
      collapsed: sel.isCollapsed, range: host ? sel.getRangeAt(0) : null,
      composing: e.isComposing || e.inputType === 'insertCompositionText',
      typed: e.inputType === 'insertText' && typeof e.data === 'string' && e.data.length > 0 && !e.isComposing ? e.data : null,
      deletes: DELETES.test(e.inputType),
      caretKey: /^deleteContent(Backward|Forward)$/.test(e.inputType),
      backward: /Backward$/.test(e.inputType),
      cut: e.inputType === 'deleteByCut',
      ret: e.inputType === 'insertParagraph',
      plain: null, markup: false
    };
    if (e.inputType === 'insertFromPaste' && e.dataTransfer) {
      var types = Array.prototype.slice.call(e.dataTransfer.types || []);
      if (types.indexOf('text/html') >= 0) k.markup = true;
      else if (types.indexOf('text/plain') >= 0) k.plain = e.dataTransfer.getData('text/plain').replace(/\r\n?/g, '\n');
    }
    k.once = function (name, fn) {
      if (!(name in k.memo)) k.memo[name] = fn();
      return k.memo[name];
    };
    return k;
  }
  function caretIn(k) { return !!k.host && k.collapsed; }
  function selected(k) { return !!k.host && !k.collapsed; }
  function pos(k) { return { node: k.range.startContainer, offset: k.range.startOffset }; }
  // The caret's block and what stands across its edge on the key's side (for Delete and Backspace at a
  // caret): the block, whether it shows nothing, the first node past the edge that shows, and, where the
  // caret stands at the block's edge, the block beside it (other) and that block's block of text (near).
  function edge(k) {
    return k.once('edge', function () {
      var at = pos(k), block = page.blockAt(at.node, k.host);
      var empty = block !== k.host && page.textBlock(block) && block.tagName !== 'PRE' && page.showsNothing(block);
      var x = { pos: at, block: block, empty: empty, neighbour: empty ? null : page.shownNeighbour(at, !k.backward, k.host) };
      x.atEdge = block !== k.host && page.joinBlock(block) && !page.hasBlocks(block) &&
        (page.showsNothing(block) || page.atEdge(block, at, k.backward));
      if (x.atEdge) {
        x.beside = page.blockBeside(block, k.backward, k.host);
        x.other = x.beside.other;
        x.level = x.beside.level === block; // the block beside is the caret block's own sibling
        x.near = x.other ? page.textBlockAt(x.other, k.backward) : null;
      }
      return x;
    });
  }
  function edgeKey(k) { return caretIn(k) && k.caretKey && edge(k).atEdge; }
  function prevent(k) { k.e.preventDefault(); }

  // ---- The rules, in order: the first that applies takes the input ----
  var RULES = [
    // An input method's composition is the engine's, key by key.
    { name: 'composition',
      when: function (k) { return k.composing; },
      does: function () {} },

    // A paste of what a cut took, back where the cut left the caret, with nothing changed since: the page
    // gives back the very nodes the cut took (so the file gets its own bytes back), one Undo step.
    { name: 'paste back what was cut',
      when: function (k) { return caretIn(k) && k.markup && page.cutComesBack(k); },
      does: function (k) { prevent(k); page.pasteBack(); } },

    // Delete, Backspace, a cut, typing, a paste of plain text or Return over a selection from one block into
    // another: the blocks at both ends keep their kind, attributes and place, those wholly inside go, every
    // id and named anchor of what goes stays (on an anchor at the join), nothing leaves or enters a
    // container the selection did not wholly cover; typed or pasted text goes in at the join, and lines
    // (Return) leave the two ends apart. From one table cell out of it, the cells stay, emptied.
    { name: 'an edit over a selection that crosses blocks',
      when: function (k) {
        if (!selected(k) || k.composing) return false;
        if (!(k.typed !== null || k.deletes || k.cut || k.ret || (k.plain !== null && k.plain))) return false;
        return page.overSelection(k, true);
      },
      does: function (k) { prevent(k); page.overSelection(k, false); } },

    // Typing on at the caret that typing over such a selection left goes into the same Undo step.
    { name: 'typing on after the page typed over a selection',
      when: function (k) { return caretIn(k) && k.typed !== null && page.typesOn(k); },
      does: function (k) { prevent(k); page.typeOn(k); } },

    // Backspace on the line Return made before a picture drawn as svg, where the engine shows the caret
    // after the picture (at the line's start for the user), joins the two lines again, the picture kept.
    { name: 'Backspace on the line Return made before a picture',
      when: function (k) { return caretIn(k) && k.caretKey && k.backward && page.afterReturnBeforePicture(k); },
      does: function (k) { prevent(k); page.joinBackAfterReturn(k); } },

    // A key at a caret never carries text into or out of a listing, a summary or a folded section.
    { name: 'a key keeps text to its listing, summary or folded section',
      when: function (k) { return caretIn(k) && k.deletes && edge(k).neighbour && page.changesKind(edge(k).pos.node, edge(k).neighbour); },
      does: prevent },
    // A sidebar (nav, aside), and the heading of another container, never takes text from outside it or
    // gives its own away.
    { name: 'a sidebar keeps its text',
      when: function (k) { return caretIn(k) && k.caretKey && edge(k).neighbour && page.keptApart(edge(k).pos.node, edge(k).neighbour, k.host); },
      does: prevent },
    // What does not show beside the caret (a ruby's parentheses, a comment) stays: the key takes the
    // character that shows past it.
    { name: 'what does not show stays',
      when: function (k) { return caretIn(k) && k.caretKey && !edge(k).empty && page.hiddenBeside(edge(k).pos, k.backward, k.host); },
      does: function (k) { prevent(k); page.deleteShown(edge(k).pos, k.backward, k.host); } },
    // The last character an inline element with an id (a footnote reference, a named anchor) shows goes,
    // the element and its id stay: what leads to it still leads somewhere.
    { name: 'an inline element with an id keeps it',
      when: function (k) { return caretIn(k) && k.caretKey && page.emptiesNamed(k); },
      does: function (k) { prevent(k); page.deleteKeepingNamed(k); } },
    // Backspace at the start of the first item of a list inside an item takes it out of that list, as
    // Outdent does.
    { name: 'Backspace at the start of a nested list outdents',
      when: function (k) { return caretIn(k) && k.caretKey && k.backward && page.firstNestedItemAt(edge(k).pos, edge(k).block); },
      does: function (k) { prevent(k); page.outdent(); } },
    // A summary never gives or takes content at its edges, nor does a folded section beside the caret.
    { name: 'a summary and a folded section keep their content',
      when: function (k) {
        if (!edgeKey(k)) return false;
        var x = edge(k);
        if (x.block.tagName === 'SUMMARY') return true;
        if (!x.other) return false;
        if (x.near) return x.near.tagName === 'SUMMARY';
        return /^(SUMMARY|DETAILS)$/.test(x.other.tagName) || !!x.other.querySelector('summary');
      },
      does: prevent },
    // A block with no text to join (a division of icons beside a heading) takes nothing in and gives
    // nothing away: the key does nothing.
    { name: 'a block with no text is no line to join',
      when: function (k) { return edgeKey(k) && !!edge(k).near && page.noTextToJoin(edge(k).block, edge(k).near); },
      does: prevent },
    // Backspace at the start of a block after a line of text straight in a container joins the block's
    // content to that line; its id stays on an anchor at the join.
    { name: 'Backspace after a line of text in a container',
      when: function (k) { return edgeKey(k) && k.backward && !edge(k).other && edge(k).level && !!page.lineBefore(edge(k).block); },
      does: function (k) { prevent(k); page.joinIntoLine(edge(k).block, page.lineBefore(edge(k).block)); } },
    // A rule beside the caret goes.
    { name: 'a rule beside the caret goes',
      when: function (k) { return edgeKey(k) && edge(k).level && !!edge(k).other && edge(k).other.tagName === 'HR'; },
      does: function (k) { prevent(k); page.removeRule(edge(k).other); } },
    // A table beside the caret (or in a block beside it) stays whole: Backspace goes to the end of its last
    // cell, Delete does nothing.
    { name: 'a table beside the caret stays',
      when: function (k) { return edgeKey(k) && edge(k).level && !!edge(k).other && !edge(k).near && !!page.tableBeside(edge(k).other, k.backward); },
      does: function (k) { prevent(k); if (k.backward) page.caretAtTableEnd(page.tableBeside(edge(k).other, true)); } },
    // Backspace at the start of a block, Delete at its end, with a block of text beside it: the page joins
    // the two, the block that takes the content keeping the id of the one that goes (on an anchor where it
    // has one itself); a block that shows nothing goes instead.
    { name: 'the join of two blocks of text',
      when: function (k) { return edgeKey(k) && !!edge(k).near; },
      does: function (k) { prevent(k); page.joinBeside(edge(k), k.backward); } },

    // Return in a summary is a line break in it.
    { name: 'Return in a summary',
      when: function (k) { return k.ret && !!k.range && !!page.summaryAt(k.range.startContainer); },
      does: function (k) { prevent(k); page.withoutLook(k); document.execCommand('insertLineBreak', false, null); } },
    // Size and Font Family chosen at a caret style the text typed next there.
    { name: 'the look chosen for what is typed next',
      when: function (k) { return caretIn(k) && k.typed !== null && page.styledNext(k); },
      does: function (k) { prevent(k); page.typeStyled(k); } },
    // The first word typed on the line Return made before inline code or a picture goes to the line's
    // start, outside the code, before the picture.
    { name: 'the first word on the line Return made',
      when: function (k) { return caretIn(k) && k.typed !== null && page.firstWordPlace(k); },
      does: function (k) { prevent(k); page.typeFirstWord(k); } },
    // Text typed (or one line pasted) beside layout white space (a line break and indentation) goes where
    // it shows, before the white space that ends a line, after the white space that starts one or stands
    // between words, the white space staying as written: no no-break space for it, no space made to show.
    { name: 'typing beside layout white space',
      when: function (k) {
        var line = k.typed !== null || (!!k.plain && k.plain.indexOf('\n') < 0);
        return caretIn(k) && line && page.besideLayout(k);
      },
      does: function (k) { prevent(k); page.typeBesideLayout(k); } },
    // Return in a listing is a line break in the listing.
    { name: 'Return in a listing',
      when: function (k) { return k.ret && !!k.host && page.inListing(k.range.startContainer, k.host); },
      does: function (k) { prevent(k); page.withoutLook(k); document.execCommand('insertLineBreak', false, null); } },
    // Return, or a paste of lines, in a paragraph of a list item that holds more than that paragraph splits
    // the paragraph where it is, in the item.
    { name: 'Return in a paragraph of a list item',
      when: function (k) { return k.ret && !!page.itemParagraphAt(k.sel, k.host); },
      does: function (k) { prevent(k); page.splitItemParagraph(k); } },
    { name: 'lines pasted in a paragraph of a list item',
      when: function (k) { return k.plain !== null && k.plain.indexOf('\n') >= 0 && !!page.itemParagraphAt(k.sel, k.host); },
      does: function (k) { prevent(k); page.linesInItemParagraph(k); } },
    // Return in text straight inside a container (main, a section, a division, the body) starts a paragraph
    // there instead of copying the container.
    { name: 'Return in text straight in a container',
      when: function (k) { return k.ret && caretIn(k) && page.containerAt(k); },
      does: function (k) { prevent(k); page.forTheEngine(k); page.paragraphInContainer(k); } },
    // A paste of plain text goes in as typed lines, each line break a Return (in a listing the engine pastes
    // the lines as they are).
    { name: 'plain text pasted as typed lines',
      when: function (k) { return !!k.host && !!k.plain && !page.inPreformatted(k); },
      does: function (k) { prevent(k); page.forTheEngine(k); page.pasteAsTyped(k); } },
    // A paste of markup is the engine's, without the editing page's own look for it to copy.
    { name: 'markup pasted',
      when: function (k) { return k.markup; },
      does: function (k) { page.forTheEngine(k); page.markupPasted(k); } },
    // Everything else is the engine's, with the white space beside the caret it would rewrite out of its
    // way for the edit and the editing page's look out of an edit over a selection.
    { name: "the engine's edit",
      when: function () { return true; },
      does: function (k) { page.forTheEngine(k); } }
  ];

  // A rule whose look fails (a fault of the rule's) does not apply: the next one may, down to the engine's.
  function applies(rule, k) {
    try {
      return rule.when(k);
    } catch (error) {
      console.error('The key rule "' + rule.name + '" failed: ' + error);
      return false;
    }
  }

  window.addEventListener('beforeinput', function (e) {
    var notes = page.inputStarts(e);
    if (e.defaultPrevented) return;
    var k = keyOf(e, notes), rule = null;
    // A cut remembers what it takes, from before a rule or the engine takes it (see the paste back).
    if (k.cut) page.cutStarts(k);
    for (var i = 0; i < RULES.length && !rule; ++i) {
      if (!applies(RULES[i], k)) continue;
      rule = RULES[i];
      E.lastKeyRule = rule.name;
      rule.does(k);
    }
    if (k.cut && e.defaultPrevented) page.cutEnds(); // the page's own cut is done; the engine's ends with its edit
    else if (!k.cut && !(rule && rule.name === 'paste back what was cut')) page.forgetCut();
  }, true);

  // A copy puts something else on the clipboard than what the last cut took.
  document.addEventListener('copy', function () { page.forgetCut(); }, true);

  // Every edit's end: the editing script mends what the edit left before anything else runs (the
  // observers' records of the edit must not go to another handler first), then the rules note what the
  // next key needs.
  document.addEventListener('input', function (e) {
    page.editEnds(e);
    page.noteEnded(e);
  }, true);

  // For the tests: the rules' names, in order.
  return RULES.map(function (r) { return r.name; });
})
