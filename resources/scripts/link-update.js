// Updates the page's link at index: href, target and title (the latter two removed when empty; an
// attribute that already has its value is left alone), and its text when text is not null.
(function (index, href, target, title, text) {
  var a = document.getElementsByTagName('a')[index];
  if (!a) return;
  function put(name, value, keepEmpty) {
    if (value === '' && !keepEmpty) {
      if (a.hasAttribute(name)) a.removeAttribute(name);
    } else if (a.getAttribute(name) !== value) {
      a.setAttribute(name, value);
    }
  }
  put('href', href, true);
  put('target', target, false);
  put('title', title, false);
  if (text !== null) a.textContent = text;
})
