// The buffer and undo-log commands that talk to the user: they prompt for a buffer name or
// show a list in a pop-up window. The buffers themselves and the log are the text floor's.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- buffer commands
int usebuffer(int f, int n);    // "select-buffer"; with an argument the buffer is hidden
int popbuffer(int f, int n);    // "pop-buffer": shown over the screen, not switched to
int killbuffer(int f, int n);   // "delete-buffer"
int namebuffer(int f, int n);   // "name-buffer"
int nextbuffer(int f, int n);   // "next-buffer"
int listbuffers(int f, int n);  // "list-buffers"
int unmark(int f, int n);       // "unmark-buffer"

// ---- undo-log commands
int undo_list(int f, int n);  // "list-undos": shows the log in a pop-up window

}  // namespace vexil
