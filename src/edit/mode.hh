// Modes and colours of buffers and windows, the position report, line numbers, and the two
// small commands of the message line.
#pragma once

#include "editor.hh"

namespace vexil {

constexpr int NCOLORS = 16;
extern const char* const cname[NCOLORS];  // colour names; the index is the colour number

// ---- helpers
// The colour number of an upper-case colour name, or -1.
int lookup_color(const char* name);
// The 1-based number of lp in bp; the line count plus 1 for the header or a stranger line.
long getlinenum(const buffer* bp, const line* lp);

// ---- commands
int setmod(int f, int n);    // "add-mode"
int delmode(int f, int n);   // "delete-mode"
int setgmode(int f, int n);  // "add-global-mode"
int delgmode(int f, int n);  // "delete-global-mode"
int showcpos(int f, int n);  // "buffer-position"
int clrmes(int f, int n);    // "clear-message-line"
int writemsg(int f, int n);  // "write-message" and "print"

}  // namespace vexil
