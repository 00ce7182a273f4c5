// The virtual screen and its update of the terminal, the mode lines and the message line.
// Commands never write to the terminal: they set window flags and call mlwrite.
#pragma once

#include "editor.hh"

namespace vexil {

extern int sgarbf;  // the whole screen must be redrawn at the next update
extern int mpresf;  // a message is showing on the message line
extern int ttrow;   // where the terminal cursor is believed to be
extern int ttcol;

// ---- the display's life
// Opens the terminal (open, key_open, reverse off) and builds the screen images.
int vtinit();
// Erases the message line, parks the cursor and closes the terminal.
void vttidy();
// Brings the terminal up to date with the windows; force redraws even with typeahead.
int update(int force);
// Marks every window's mode line for redraw.
void upmode();

// ---- the message line
// Formats a message (%d %o %x %D %s %f, "%%" for a single '%') onto the message line,
// unless messages are switched off (discmd).
void mlwrite(const char* fmt, ...);
// The same, shown even when messages are switched off.
void mlforce(const char* fmt, ...);
// Forced message for a failure that cuts a command short (out of memory).
void mlabort(const char* fmt, ...);
// Erases the message line if a message is showing.
void mlerase();
// Erases the message line unconditionally.
void mlferase();
// Moves the terminal cursor and records the position in ttrow and ttcol.
void movecursor(int row, int col);
// Puts one character on the message line at the cursor (if it fits); ttcol is left alone.
void mlout(int c);
// Puts a string on the message line, advancing ttcol.
void mlputs(const char* s);

}  // namespace vexil
