// Answers '' when the selection's anchor lies in no link, else, as JSON, the link's text, href, target,
// title and index (its place among the page's links). An <a> without href only names a place (or is a
// copy of such an anchor that the parser reopened in the next block): it is no link to edit.
(function () {
  var selection = window.getSelection();
  var element = selection.anchorNode;
  while (element && element.nodeType !== 1) element = element.parentNode;
  while (element && !(element.nodeName.toLowerCase() === 'a' && element.hasAttribute('href')))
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
