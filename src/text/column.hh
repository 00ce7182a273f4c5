// Column arithmetic: the display column a byte reaches from the one it starts at, and the
// point's column. Three rules coexist and differ on purpose:
// - next_display_col is what redisplay draws: with disphigh set, 0x89 shows as "^!^I",
//   4 columns, like every other high byte whose low form is a control character;
// - next_edit_col is what the column commands, the position report and $curcol count:
//   with disphigh set, 0x89 counts 5 columns, one more than it is drawn; that is the count
//   these have always given, and procedures that set or compare columns depend on it;
// - next_goal_col is what line motion keeps its goal column by: a high byte is one column
//   whatever disphigh says, so the goal does not move when the display setting changes.
// In a UTF-8 locale the three agree: characters count their display widths (step_*).
#pragma once

#include "editor.hh"

namespace vexil {

extern int tabsize;   // hard tab stop width, "$hardtab"; 0 shows a tab as a control character
extern int disphigh;  // bytes 0x80..0xFF shown as ^! and their low form (FALSE)

// TRUE when byte c is shown in the ^! form: every byte from 0x80 on with disphigh, and the
// C1 control bytes 0x80..0x9F always, since a terminal would take them as commands.
bool escaped_high(int c);

// ---- the three rules: the column after byte c, which starts at column col
int next_display_col(int col, int c);  // as redisplay draws it
int next_edit_col(int col, int c);     // as the column commands and variables count it
int next_goal_col(int col, int c);     // as line motion's goal column counts it

// ---- by characters: in UTF-8 mode a character (with its marks) counts its display width
// under every rule, a tab goes to the next stop and a bad byte takes its escape's four
// columns. Each gives the column after the character at offset i of lp, which starts at
// column col, and puts the offset after that character into *next.
int step_edit_col(const line* lp, int i, int col, int* next);
int step_goal_col(const line* lp, int i, int col, int* next);

// ---- the point's column, by next_edit_col
// The display column of the point; with bflg TRUE the column of the first non-blank
// character before it (or the point's, when only blanks precede it).
int getccol(int bflg);
// The display column of offset in lp (0 for an offset below 1).
int findcol(const line* lp, int offset);
// Moves the point to the first offset at or past column pos; FALSE when the line is shorter.
int setccol(int pos);

}  // namespace vexil
