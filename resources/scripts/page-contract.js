// The page script contract for a page that carries the editing page's own script or the initial page's
// (told apart by their text): the change flag, its reset and, on the editable element, the listeners
// that set it and the Tab key's four no-break spaces. A page that carries neither is left alone.
(function (documentScript, initialScript) {
  document.addEventListener('DOMContentLoaded', function () {
    var scripts = document.getElementsByTagName('script'), kind = null;
    for (var i = 0; i < scripts.length && !kind; ++i) {
      if (scripts[i].text === documentScript) kind = 'document';
      else if (scripts[i].text === initialScript) kind = 'initial';
    }
    if (!kind) return;
    window.editorDirty = false;
    window.resetDirtyFlag = function () { window.editorDirty = false; };
    if (kind === 'document') window.isDirty = function () { return window.editorDirty || false; };
    var editor = document.getElementById('editor') || (kind === 'document' ? document.body : null);
    if (!editor) return;
    editor.addEventListener('input', function () { window.editorDirty = true; });
    editor.addEventListener('paste', function () { window.editorDirty = true; });
    editor.addEventListener('keydown', function (e) {
      if (e.key === 'Tab') {
        e.preventDefault();
        document.execCommand('insertHTML', false, '&nbsp;&nbsp;&nbsp;&nbsp;');
      }
    });
  });
})
