#pragma once

class winMain;

// Brings the preview in step with the editor's text. The preview runs the document's scripts, so it holds
// the document only while its tab is shown: there it shows the whole text (loadPreview); on another tab it
// is emptied, and the document's scripts stop, until the tab is shown again.
void UpdatePreview(winMain &w);

// Shows the editor's whole text in the preview now, whichever tab is shown (printing the rendered page
// needs it), through a temporary page beside the document when the document has a file, so that its
// images and style sheets resolve.
void loadPreview(winMain &w);

// Forgets what the user answered about the files outside the document's folder: the document is opened
// again, and its page asks again.
void forgetOutsideFilesAnswers(winMain &w);
