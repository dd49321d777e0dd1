#pragma once

// Qt's own texts (the file dialog, a line's context menu, the buttons of its
// dialogs) in the interface's language. Installed once the window is up, or
// before the first of Qt's dialogs when one comes first: made before, the
// window's forms would ask Qt's translation for each of their texts, and
// none of them is there.
void installQtTexts();
