// Answers, as JSON text, every element that carries a source place (the attribute named attribute), in
// document order, as the engine draws it: its place, its border box and the box of its own text (its text
// children; four nulls when it has none) in the page's coordinates, the index of the nearest such element
// that holds it (-1 for none), the index of what it is painted with in a table of paints, and whether it
// draws its box.
// Answers null while the page is still loading (its document, images or fonts) or not yet laid out in a
// window of width by height.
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
  var elements = document.querySelectorAll('[' + attribute + ']');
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
  for (var k = 0; k < elements.length; ++k) {
    var e = elements[k];
    index.set(e, k);
    var up = e.parentElement;
    while (up && !index.has(up))
      up = up.parentElement;
    var r = e.getBoundingClientRect();
    var text = null;
    for (var n = e.firstChild; n; n = n.nextSibling) {
      if (n.nodeType !== Node.TEXT_NODE || !/\S/.test(n.data))
        continue;
      range.selectNodeContents(n);
      var t = range.getBoundingClientRect();
      if (t.width === 0 && t.height === 0)
        continue;
      text = text ? [Math.min(text[0], t.left), Math.min(text[1], t.top), Math.max(text[2], t.right),
                     Math.max(text[3], t.bottom)]
                  : [t.left, t.top, t.right, t.bottom];
    }
    var style = getComputedStyle(e);
    // A list marker shows only on a list item.
    // A border's style and colour show only where it has a width.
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
    rows.push([Number(e.getAttribute(attribute)), r.left + sx, r.top + sy, r.width, r.height,
               text ? text[0] + sx : null, text ? text[1] + sy : null, text ? text[2] - text[0] : null,
               text ? text[3] - text[1] : null, up ? index.get(up) : -1, at,
               drawsBox(e, style)]);
  }
  return JSON.stringify({paints: paints, elements: rows});
})
