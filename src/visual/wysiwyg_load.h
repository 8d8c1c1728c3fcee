#pragma once

class winMain;

// Puts the editor's whole text into the visual view as an editable page, through a temporary page
// beside the document when it has a file.
void LoadHTMLIntoWYSIWYG(winMain &w);
