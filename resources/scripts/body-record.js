// The visual page's record of its body, run in the program's world as the document is created: it refuses
// input until the document is parsed, then records the body and notes, from the engine's mutation records,
// which nodes changed since (t.nodes: nodes whose text or attributes changed; t.lists: children added or
// removed). A note that cannot be kept small makes the next answer the whole body (t.wide).
(function () {
  if (window.__zovezurBody) return;
  var t = { ready: false, body: null, recorded: null, elements: 0, nodes: new Set(), lists: [], wide: false,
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
})
