// Gives the page body inline declarations ([property, value] pairs), marked !important so that the
// editable page's own rules (a white background) cannot override them.
(function (declarations) {
  declarations.forEach(function (d) { document.body.style.setProperty(d[0], d[1], 'important'); });
})
