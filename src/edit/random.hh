// Everyday editing commands: tabs and indentation, newlines, deletion, transposition,
// quoting, string insertion, and the column helpers.
#pragma once

namespace vexil {

extern int tabsize;  // hard tab stop width, "$hardtab"

}  // namespace vexil
