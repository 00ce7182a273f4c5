// Regions and narrowing: the text between the point and mark 0 of the current window, the
// commands that kill, copy, change case and indent it, and narrowing a buffer to it.
#pragma once

#include "editor.hh"

namespace vexil {

// The text between the point and mark 0: where it starts and how many characters it holds,
// each line break counting one.
struct region {
    line* lp;    // the line holding the earlier of point and mark
    int offset;  // where the region starts in that line
    long size;   // characters up to the later of point and mark
};

// ---- the region helpers
// Fills rp from the point and mark 0: TRUE, or FALSE after a message (no mark, lost mark).
int getregion(region* rp);
// The number of lines the region touches; the point moves to the region's start. 0 (after
// getregion's message) when there is no region.
int reglines();
// Copies the region's text into buf (room for size + 1), a line break as '\r'; returns buf.
char* regtostr(char* buf, const region* rp);
// The text of "$region" into buf (room for NSTRING): at most 127 characters, or "ERROR".
char* getreg(char* buf);

// ---- commands
int killregion(int f, int n);     // "kill-region"
int copyregion(int f, int n);     // "copy-region"
int lowerregion(int f, int n);    // "case-region-lower"
int upperregion(int f, int n);    // "case-region-upper"
int narrow(int f, int n);         // "narrow-to-region"
int widen(int f, int n);          // "widen-from-region"
int indent_region(int f, int n);  // "indent-region"
int undent_region(int f, int n);  // "undent-region"

}  // namespace vexil
