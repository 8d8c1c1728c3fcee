// Answers the text of the page's selection ('' when nothing is selected).
(function () {
  return window.getSelection().toString();
})
