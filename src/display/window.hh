// Windows: the horizontal slices of the current screen, each showing one buffer above its
// mode line. Selecting, scrolling, splitting, deleting and resizing them, the pop-up window
// for list buffers, and the size, width and origin of the screen.
#pragma once

#include "editor.hh"

namespace vexil {

extern window* swindow;  // the window remembered by "save-window"

// ---- window records
// Detaches wp and frees it (not unlinked here: the caller owns the list).
void wfree(window* wp);
// Every window of the screen that shows bp goes to its first line, with no marks, redrawn.
void wtop(buffer* bp);
// Shows bp in a window other than the current one, read-only from its first line, or
// over the whole screen when no window shows it and popflag is set; TRUE, or FALSE when
// the one window could not be split for it.
int wpopup(buffer* bp);

// Makes wp (a window of the current screen) the current window, its buffer current.
void select_window(window* wp);

// ---- positions, for the window variables
int getwpos();   // the point's row in the current window, the first row being 1
int getcwnum();  // the number of the current window, the top one being 1
int gettwnum();  // the number of windows on the current screen

// ---- commands
int reposition(int f, int n);   // "redraw-display"
int refresh(int f, int n);      // "clear-and-redraw"
int nextwind(int f, int n);     // "next-window"
int prevwind(int f, int n);     // "previous-window"
int mvupwind(int f, int n);     // "move-window-up"
int mvdnwind(int f, int n);     // "move-window-down"
int onlywind(int f, int n);     // "delete-other-windows"
int delwind(int f, int n);      // "delete-window"
int splitwind(int f, int n);    // "split-current-window"
int enlargewind(int f, int n);  // "grow-window"
int shrinkwind(int f, int n);   // "shrink-window"
int resize(int f, int n);       // "resize-window"
int savewnd(int f, int n);      // "save-window"
int restwnd(int f, int n);      // "restore-window"
int newsize(int f, int n);      // "change-screen-size"
int newwidth(int f, int n);     // "change-screen-width"
int new_col_org(int f, int n);  // "change-screen-column"
int new_row_org(int f, int n);  // "change-screen-row"

}  // namespace vexil
