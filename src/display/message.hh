// The message line below the windows: formatted messages, their erasure, and the record of
// the last message shown. It is the one part of the display that every floor writes to.
#pragma once

#include "editor.hh"

namespace vexil {

extern int ttrow, ttcol;        // where the terminal's cursor is believed to be; 1000 unknown
extern int mpresf;              // a message is showing on the message line
extern char lastmesg[NSTRING];  // the text of the last message

// Forgets the last message and the cursor's place (the display's start-up).
void message_reset();

// ---- the message line
void movecursor(int row, int col);  // moves the terminal cursor unless it is there
// Formats a message onto the message line (%d %o %x int, %D long, %s string, %f an int
// times 100 with two decimals, any other letter as itself), unless discmd is off.
void mlwrite(const char* fmt, ...);
// Shows the text s as a message (not as a format), even while discmd is off.
void mlforce(const char* s);
// Shows the text s on terminal row row above the message line as a message is shown
// (control characters escaped, cut before the last column), without recording it in
// lastmesg. The virtual screen does not know of it: a full redraw must follow.
void mlrow(int row, const char* s);
// A failure cutting a command short: the format (no arguments) shown even with discmd off.
void mlabort(const char* fmt);
void mlerase();                   // erases the message line (only moves there while discmd is off)
void mlferase();                  // erases it even while discmd is off
void mlout(int c);                // one character at the cursor, recorded in lastmesg
void mlputs(const char* s);       // a string through mlout, advancing ttcol
void mlputi(int i, int radix);    // an int in radix 8, 10 or 16 (capital digits)
void mlputli(long l, int radix);  // a long in radix 10
void mlputf(int s);               // s / 100 with two decimals

}  // namespace vexil
