// Runs the editing script's command method with the arguments (window.__zovezurEdit.heading('h1')), or,
// in a page without the editing script, the engine's editing command with its value.
(function (method, args, engineCommand, engineValue) {
  var edit = window.__zovezurEdit;
  if (edit) edit[method].apply(edit, args);
  else document.execCommand(engineCommand, false, engineValue);
})
