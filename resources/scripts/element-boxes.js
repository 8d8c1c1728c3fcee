// Answers, as JSON text, how the engine draws the page: in document order, every element that carries a
// source place (the attribute named attribute), with its place, its border box in the page's coordinates,
// the index of the nearest such element that holds it (-1 for none), the index of what it is painted with
// in a table of paints, whether it draws its box and where it comes in the page; and every text that is
// not all white space, with the index of the element that holds it (else the last one before it), the box
// round its glyphs, its words hashed, where it comes and what it is painted with (its parent's paint). Answers null while the page is still loading
// (its document, images or fonts) or not yet laid out in a window of width by height.
(function (attribute, width, height) {
  if (document.readyState !== 'complete' || window.innerWidth !== width || window.innerHeight !== height)
    return null;
  // Laid out first: the fonts the layout asks for start loading then.
  document.documentElement.getBoundingClientRect();
  if (document.fonts && document.fonts.status !== 'loaded')
    return null;
  // An image the page loads only once it is scrolled to is drawn as it stands.
  for (var i = 0; i < document.images.length; ++i)
    if (!document.images[i].complete && document.images[i].loading !== 'lazy')
      return null;
  var painted = ['color', 'background-color', 'background-image', 'font-family', 'font-size', 'font-style',
                 'font-weight', 'text-decoration-line', 'visibility', 'opacity', 'list-style-type',
                 'border-top-style', 'border-right-style', 'border-bottom-style', 'border-left-style',
                 'border-top-color', 'border-right-color', 'border-bottom-color', 'border-left-color'];
  var index = new Map();
  var paints = [];
  var paintIndex = new Map();
  var rows = [];
  var range = document.createRange();
  var sx = window.scrollX, sy = window.scrollY;
  var background = function (style) {
    return style.backgroundImage !== 'none' || !/^(transparent|rgba\(.*, 0\))$/.test(style.backgroundColor);
  };
  var rootBackground = background(getComputedStyle(document.documentElement));
  var shows = [HTMLImageElement, HTMLCanvasElement, HTMLMediaElement, HTMLIFrameElement, HTMLEmbedElement,
               HTMLObjectElement, HTMLInputElement, HTMLTextAreaElement, HTMLSelectElement, HTMLButtonElement,
               HTMLMeterElement, HTMLProgressElement, SVGSVGElement];
  // Whether it draws its box: a border, an outline, a shadow, a background of its own (the root's, and the
  // body's where the root has none, fill the canvas instead), or what it shows.
  var drawsBox = function (e, style) {
    if (e.getClientRects().length === 0)
      return false;
    if (shows.some(function (kind) { return e instanceof kind; }))
      return true;
    var sides = ['top', 'right', 'bottom', 'left'].some(function (side) {
      return style.getPropertyValue('border-' + side + '-style') !== 'none'
          && parseFloat(style.getPropertyValue('border-' + side + '-width')) > 0;
    });
    var own = e === document.documentElement ? false : e === document.body ? rootBackground : true;
    return sides || style.outlineStyle !== 'none' || style.boxShadow !== 'none' || (own && background(style));
  };
  // The index of what it is painted with in the table of paints. A list marker shows only on a list item,
  // a border's style and colour only where it has a width.
  var paintOf = function (style) {
    var paint = painted.map(function (p) {
      if (p === 'list-style-type' && style.display !== 'list-item')
        return '';
      var side = /^border-(\w+)-/.exec(p);
      if (side && !(parseFloat(style.getPropertyValue('border-' + side[1] + '-width')) > 0))
        return '';
      return style.getPropertyValue(p);
    }).join('\n');
    var at = paintIndex.get(paint);
    if (at === undefined) {
      at = paints.length;
      paintIndex.set(paint, at);
      paints.push(paint);
    }
    return at;
  };
  // Its words, white space runs made one space, hashed (FNV-1a, 32 bits).
  var key = function (text) {
    var words = text.replace(/\s+/g, ' ').trim(), h = 0x811c9dc5;
    for (var i = 0; i < words.length; ++i)
      h = Math.imul(h ^ words.charCodeAt(i), 16777619) >>> 0;
    return h | 0;
  };
  var walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  var texts = [];
  var last = -1; // the last marked element so far
  for (var node = walker.currentNode, order = 0; node; node = walker.nextNode(), ++order) {
    if (node.nodeType === Node.TEXT_NODE) {
      if (!/\S/.test(node.data))
        continue;
      range.selectNodeContents(node);
      var t = range.getBoundingClientRect();
      if (t.width === 0 && t.height === 0)
        continue;
      var holder = node.parentElement;
      while (holder && !index.has(holder))
        holder = holder.parentElement;
      texts.push([holder ? index.get(holder) : last, t.left + sx, t.top + sy, t.width, t.height, key(node.data),
                  order, paintOf(getComputedStyle(node.parentElement))]);
      continue;
    }
    if (!node.hasAttribute(attribute))
      continue;
    var e = node;
    var up = e.parentElement;
    while (up && !index.has(up))
      up = up.parentElement;
    var r = e.getBoundingClientRect();
    var style = getComputedStyle(e);
    var at = paintOf(style);
    last = rows.length;
    index.set(e, last);
    rows.push([Number(e.getAttribute(attribute)), r.left + sx, r.top + sy, r.width, r.height,
               up ? index.get(up) : -1, at, drawsBox(e, style), order]);
  }
  return JSON.stringify({paints: paints, elements: rows, texts: texts});
})
