// Runs the engine's editing command with its value (null for none).
(function (command, value) {
  document.execCommand(command, false, value);
})
