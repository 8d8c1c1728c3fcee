// Runs a command (a function) that calls the engine's paragraph-moving commands (indent, outdent,
// formatBlock) without the editing page's own background, which the engine would copy into the document.
(function (command) {
  if (window.__zovezurEdit) window.__zovezurEdit.withoutPageLook(command);
  else command();
})
