#pragma once

class winMain;

// Shows the editor's whole text in the preview, through a temporary page beside the document when the
// document has a file, so that its images and style sheets resolve.
void UpdatePreview(winMain &w);
