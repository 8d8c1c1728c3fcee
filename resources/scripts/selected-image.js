// Answers, as JSON, the image the selection holds: the one image that some selected range covers whole
// (none when the ranges cover more than one), with its place among the body's images (index), its
// attributes (those the image dialog shows, and the others as kept), its markup, and the link around it
// when the link holds nothing else. Answers 'null' when the selection holds no such image. shown: the
// names of the attributes the image dialog shows.
(function (shown) {
  var sel = window.getSelection();
  if (!sel || !document.body) return 'null';
  var imgs = document.body.getElementsByTagName('img');
  var found = -1;
  for (var r = 0; r < sel.rangeCount; r++) {
    var range = sel.getRangeAt(r);
    if (range.collapsed) continue;
    for (var i = 0; i < imgs.length; i++) {
      var around = document.createRange();
      around.selectNode(imgs[i]);
      if (range.compareBoundaryPoints(Range.START_TO_START, around) <= 0
          && range.compareBoundaryPoints(Range.END_TO_END, around) >= 0) {
        if (found >= 0 && found !== i) return 'null';
        found = i;
      }
    }
  }
  if (found < 0) return 'null';
  var img = imgs[found];
  function others(el, shown) {
    var out = [];
    for (var k = 0; k < el.attributes.length; k++) {
      var a = el.attributes[k];
      if (shown.indexOf(a.name.toLowerCase()) < 0) out.push([a.name, a.value]);
    }
    return out;
  }
  function size(name, shownSize) {
    var written = img.getAttribute(name);
    if (written) return written;
    return img.complete && img.naturalWidth > 0 && shownSize > 0 ? String(shownSize) : '';
  }
  var answer = { index: found, kept: others(img, shown), markup: img.outerHTML };
  for (var n = 0; n < shown.length; n++) answer[shown[n]] = img.getAttribute(shown[n]) || '';
  // Those the dialog shows otherwise than as written: the address the image loaded, the size it is drawn
  // at, no border as 0.
  answer.src = answer.src || img.src || '';
  answer.width = size('width', img.width);
  answer.height = size('height', img.height);
  answer.border = answer.border || '0';
  var link = img.parentElement;
  if (link && link.tagName === 'A' && link !== document.body) {
    var alone = true;
    for (var c = link.firstChild; c; c = c.nextSibling)
      if (c !== img && !(c.nodeType === 3 && !/\S/.test(c.data))) alone = false;
    if (alone)
      answer.link = { href: link.getAttribute('href') || '', target: link.getAttribute('target') || '',
                      title: link.getAttribute('title') || '', kept: others(link, ['href', 'target', 'title']),
                      markup: link.outerHTML };
  }
  return JSON.stringify(answer);
})
