// Links the selection to url in place with the engine's createLink command; the new links (several when
// the selection spans blocks) then take the target and title that are not empty.
(function (url, target, title) {
  // Inside an anchor that only names a place the page makes the link itself (the engine would nest it).
  var edit = window.__zovezurEdit;
  if (edit && edit.linkAsSelected && edit.linkAsSelected(url, target, title)) return;
  if (!document.execCommand('createLink', false, url)) return;
  var selection = window.getSelection();
  if (selection.rangeCount === 0) return;
  var range = selection.getRangeAt(0);
  var links = document.getElementsByTagName('a');
  for (var i = 0; i < links.length; ++i) {
    var a = links[i];
    if (a.getAttribute('href') !== url || !range.intersectsNode(a)) continue;
    if (target) a.setAttribute('target', target);
    if (title) a.setAttribute('title', title);
  }
})
