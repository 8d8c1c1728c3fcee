// The recorded body's length and element count; null when the page recorded no body.
(function () {
  var t = window.__zovezurBody;
  if (!t || !t.ready || t.recorded === null) return null;
  return [t.recorded.length, t.elements];
})
