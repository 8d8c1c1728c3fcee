// Answers, as JSON, the image the selection holds: the one image that some selected range covers whole
// (none when the ranges cover more than one), with its place among the body's images (index), its
// attributes (those the image dialog shows, and the others as kept), its markup, and the link around it
// when the link holds nothing else. Answers 'null' when the selection holds no such image.
(function () {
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
  var answer = {
    index: found,
    src: img.getAttribute('src') || img.src || '',
    alt: img.getAttribute('alt') || '',
    title: img.getAttribute('title') || '',
    width: size('width', img.width),
    height: size('height', img.height),
    align: img.getAttribute('align') || '',
    border: img.getAttribute('border') || '0',
    kept: others(img, ['src', 'alt', 'title', 'width', 'height', 'align', 'border']),
    markup: img.outerHTML
  };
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
