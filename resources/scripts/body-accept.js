// The program took over the last answer: its notes are done with. The page's record, kept for a reading
// after a reload of the program's copy, takes the same replacement (null, or [from, to, text]: the
// characters [from, to) of the record become text).
(function (replacement) {
  var t = window.__zovezurBody;
  if (!t) return;
  t.answered = null;
  var r = replacement;
  if (r && t.recorded !== null) t.recorded = t.recorded.slice(0, r[0]) + r[2] + t.recorded.slice(r[1]);
})
