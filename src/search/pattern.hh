// MAGIC patterns: the compiler that turns pat into the forward list mcpat and the reversed
// list tapcm, and the backtracking matcher that the scanner calls at each candidate position.
// The lists and the match state are declared with the search state.
#pragma once

#include "search/search.hh"

namespace vexil {

// ---- compiling
// Compiles pat into mcpat and tapcm; TRUE, or FALSE after reporting an error (everything
// is then cleared).
int mcstr();
// Frees and empties both compiled lists and the group texts; forgets patmatch.
void mcclear();
// Compiles a class starting at the '[' under *cursor into pe, leaving the cursor on the ']';
// FALSE after a message.
int cclmake(const char** cursor, pattern_element* pe);
// Compiles the literal run starting at *cursor into pe, leaving the cursor on its last
// character; FALSE when memory runs out.
int litmake(const char** cursor, pattern_element* pe);

// ---- matching
// Matches the list at a position; TRUE with the position moved past the match, FALSE with
// it unchanged, ABORT when the abort key stopped a long match. Adds the characters matched
// to matchlen.
int amatch(pattern_element* list, int direction, line** lp, int* off);
// Whether character c (13 for a line break) matches a one-character element.
int mceq(int c, const pattern_element* pe);
// Forgets the failures the matcher remembered; the scanner calls it before each scan.
void amatch_reset();
// The literal every match of the list must hold within one line, when the list can match
// no line break (so that a line without it holds no match); none otherwise. Buffer order.
const char* mc_required(const pattern_element* list, int direction);

// ---- character classes: a bitmap of the characters 0 to 255, bit (c % 8) of byte (c / 8),
// followed by the ranges of characters beyond 255 (UTF-8 mode); an element's bitmap points
// at the start of one
struct char_class {
    unsigned char bits[BITMAP];
    int nwide;
    int32_t wide[NPAT][2];  // first and last character of each range
};
int biteq(int c, const unsigned char* bitmap);  // values above 255 test FALSE
void setbit(int c, unsigned char* bitmap);      // values above 255 are left out
// Whether c is a member of the class.
int in_class(int c, const unsigned char* bitmap);

}  // namespace vexil
