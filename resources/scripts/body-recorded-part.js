// The part of the recorded body of that length from that character on; null when the page recorded no body.
(function (from, length) {
  var t = window.__zovezurBody;
  if (!t || !t.ready || t.recorded === null) return null;
  return t.recorded.substring(from, from + length);
})
