// Runs a page-changing command (a function) and answers what it answers; the page's change flag
// (window.editorDirty) is set when the command changed the document tree, whatever the command is and
// whichever page the view holds. On the editing page the command runs as one command of the editing
// script's, whose changes are mended once it is done (no id written twice, spaces as spaces), and what it
// changes of the page's nodes itself is one step of the page's Undo.
(function (command) {
  // The observer only collects records; takeRecords() reads them synchronously once the command is done.
  var changeObserver = new MutationObserver(function () {});
  changeObserver.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  var edit = window.__zovezurEdit;
  function run() {
    if (edit) edit.beginCommand();
    try {
      return command();
    } finally {
      if (edit) edit.endCommand();
    }
  }
  try {
    return edit ? edit.commandStep(run) : run();
  } finally {
    if (changeObserver.takeRecords().length > 0) window.editorDirty = true;
    changeObserver.disconnect();
  }
})
