// Answers '' when the selection's anchor lies in no link, else, as JSON, the link's text, href, target,
// title and index (its place among the page's links). The nearest <a> counts, also one that only names a
// place, but not the parser's copy of such an anchor left open before the block (an earlier <a> with the
// same attributes, in the same order): the source holds no anchor there.
(function () {
  function attributesOf(a) {
    return Array.prototype.map.call(a.attributes, function (x) { return x.name + '=' + x.value; }).join('\n');
  }
  function parserCopy(a) {
    if (a.hasAttribute('href')) return false;
    var mine = attributesOf(a), all = document.getElementsByTagName('a');
    for (var i = 0; i < all.length && all[i] !== a; ++i)
      if (attributesOf(all[i]) === mine) return true;
    return false;
  }
  var selection = window.getSelection();
  var element = selection.anchorNode;
  while (element && element.nodeType !== 1) element = element.parentNode;
  while (element && (element.nodeName.toLowerCase() !== 'a' || parserCopy(element)))
    element = element.parentElement;
  if (!element) return '';
  var links = document.getElementsByTagName('a');
  var index = -1;
  for (var i = 0; i < links.length; ++i) {
    if (links[i] === element) {
      index = i;
      break;
    }
  }
  return JSON.stringify({ text: element.textContent, href: element.getAttribute('href') || '',
                          target: element.getAttribute('target') || '', title: element.getAttribute('title') || '',
                          index: index });
})
