// Clears the page's change flag through its resetDirtyFlag(); a page without one is left alone.
(function () {
  if (typeof resetDirtyFlag === 'function') resetDirtyFlag();
})
