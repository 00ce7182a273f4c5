// Cursor motion and marks: moving the current window's point by characters, lines (with a
// remembered goal column), pages, paragraphs and line numbers, and the sixteen marks.
// None of these changes text, so all of them work in VIEW mode.
#pragma once

#include "editor.hh"

namespace vexil {

extern int curgoal;             // the display column that line motion tries to keep
extern int overlap;             // lines kept in common between one page and the next
extern char paralead[NSTRING];  // first characters that start a paragraph
extern char fmtlead[NSTRING];   // first characters of text-formatter lines

// Forgets the goal column.
void basic_init();

// ---- helpers
// The offset in lp at which the goal column curgoal falls: the character covering it, or
// the end of a shorter line.
int getgoal(line* lp);

// ---- characters and line ends
int gotobol(int f, int n);   // "beginning-of-line"; TRUE
int gotoeol(int f, int n);   // "end-of-line"; TRUE
int forwchar(int f, int n);  // "forward-character"; FALSE on meeting the end of the buffer
int backchar(int f, int n);  // "backward-character"; FALSE on meeting the start
int gotobob(int f, int n);   // "beginning-of-file"; TRUE
int gotoeob(int f, int n);   // "end-of-file"; TRUE

// ---- lines, pages, paragraphs
int forwline(int f, int n);  // "next-line"; FALSE when already at the end of the buffer
int backline(int f, int n);  // "previous-line"; FALSE when already on the first line
int gotoline(int f, int n);  // "goto-line"; asks without an argument; FALSE below line 1
int forwpage(int f, int n);  // "next-page"; n lines, by default a window less overlap
int backpage(int f, int n);  // "previous-page"
int nextup(int f, int n);    // "scroll-next-up": a page back in the next window
int nextdown(int f, int n);  // "scroll-next-down": a page on in the next window
int gotoeop(int f, int n);   // "next-paragraph"; to the end of the paragraph's last line
int gotobop(int f, int n);   // "previous-paragraph"; to its first word character

// ---- marks (number 0 without an argument, n modulo 16 with one)
int setmark(int f, int n);   // "set-mark"; TRUE
int remmark(int f, int n);   // "remove-mark"; TRUE
int swapmark(int f, int n);  // "exchange-point-and-mark"; FALSE if the mark is not set
int gotomark(int f, int n);  // "goto-mark"; FALSE if the mark is not set

}  // namespace vexil
