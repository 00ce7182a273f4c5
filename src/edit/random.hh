// Everyday editing commands: tabs and indentation, newlines, deletion, transposition,
// quoting, string insertion and the C-mode fence helpers.
#pragma once

#include "editor.hh"

namespace vexil {

extern int stabsize;  // soft tab width: 0 inserts a tab character, above 0 spaces

// ---- shared by the commands that kill
// Starts a new kill buffer unless the previous command killed, and marks this one a kill.
void kill_begin();

// ---- C-mode helpers, called by self-insertion
int cinsert();               // newline that copies the indentation, one step more after '{'
int insbrace(int n, int c);  // inserts a closing fence lined up with its opener's line
int inspound();              // inserts one '#' in column 0 after leading blanks
int fmatch(int c);           // shows the opener of the fence c just typed for a moment; TRUE

// ---- commands
int insspace(int f, int n);  // "insert-space": n spaces after the point, which stays before them
int tab(int f, int n);       // "handle-tab"
int detab(int f, int n);     // "detab-region"
int entab(int f, int n);     // "entab-region"
int trim(int f, int n);      // "trim-region"
int newline(int f, int n);   // "newline"
int openline(int f, int n);  // "open-line"
int indent(int f, int n);    // "newline-and-indent"
int deblank(int f, int n);   // "delete-blank-lines"
int forwdel(int f, int n);   // "delete-next-character"
int backdel(int f, int n);   // "delete-previous-character"
int killtext(int f, int n);  // "kill-to-end-of-line"
int twiddle(int f, int n);   // "transpose-characters"
// Inserts the last paste at the point literally: no wrap, indentation or abbreviations, its
// line breaks as line breaks, one undo step. rdonly in VIEW mode; FALSE without memory.
int insert_paste();
int quote(int f, int n);     // "quote-character"
int istring(int f, int n);   // "insert-string"
int ovstring(int f, int n);  // "overwrite-string"
int getfence(int f, int n);  // "goto-matching-fence"

// ---- line replacement
// Replaces the point's line by s, the old text going to the kill ring.
int putctext(const char* s);

}  // namespace vexil
