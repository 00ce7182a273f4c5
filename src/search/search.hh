// The search state every searching command shares (the pattern, its reversed copy, the jump
// tables, the last match and its groups), the scanner that finds the next or previous
// occurrence from the point, and the four search commands. MAGIC patterns are compiled and
// matched in the pattern module; replacing lives in the replace module.
#pragma once

#include <cstdint>

#include "editor.hh"

namespace vexil {

constexpr int FORWARD = 0;
constexpr int REVERSE = 1;

// ---- pattern elements: the kind in the low byte, closure bits in the high byte
constexpr int MC_END = 0;      // end of a list
constexpr int MC_JMPTAB = 1;   // a leading literal found through its jump table
constexpr int MC_LITSTR = 2;   // a literal string of two or more characters
constexpr int MC_LITCHAR = 3;  // one literal character
constexpr int MC_ANY = 4;      // any character but a line break
constexpr int MC_CCL = 5;      // a character class
constexpr int MC_NCCL = 6;     // a negated character class
constexpr int MC_BOL = 7;      // beginning of line
constexpr int MC_EOL = 8;      // end of line
constexpr int MC_BOW = 9;      // beginning of word
constexpr int MC_EOW = 10;     // end of word
constexpr int MC_GRPBEG = 11;  // group start
constexpr int MC_GRPEND = 12;  // group end
constexpr int MC_GROUP = 13;   // replacement: the text of a group
constexpr int MC_DITTO = 14;   // replacement: the whole match
constexpr int MC_KIND = 0xFF;
constexpr int MC_STAR = 0x100;  // zero or more
constexpr int MC_PLUS = 0x200;  // one or more
constexpr int MC_OPT = 0x400;   // zero or one
constexpr int MC_CLOSURE = MC_STAR | MC_PLUS | MC_OPT;

constexpr int NGROUPS = 10;  // group 0 is the whole match, 1 to 9 are the pattern's groups
constexpr int BITMAP = 32;   // bytes of a character-class bitmap

// A Boyer-Moore-Horspool table; the skips are case-blind, the comparison decides about case.
struct jump_table {
    int failure_shift;  // the shift after a failed comparison
    int len_minus_1;
    int skip[256];
    char pattern[NPAT];
};

struct pattern_element {
    uint16_t kind;
    union {
        int ch;                 // MC_LITCHAR
        int group;              // MC_GRPBEG, MC_GRPEND, MC_GROUP
        char* str;              // MC_LITSTR
        unsigned char* bitmap;  // MC_CCL, MC_NCCL
        jump_table* table;      // MC_JMPTAB
    };
};

// Where a group of the last match was, filled while matching.
struct group_rec {
    line* lp;
    int offset;
    int start_count;
    int end_count;
};

// ---- the shared search state
extern char pat[NPAT];   // the search pattern as typed ("$search")
extern char tap[NPAT];   // pat reversed
extern char rpat[NPAT];  // the replacement ("$replace")
extern jump_table deltapat, tapatled;
extern pattern_element mcdeltapat[2], tapatledcm[2];  // literal searches for pat and tap
extern pattern_element mcpat[NPAT], tapcm[NPAT];      // the compiled MAGIC forms of pat
extern int magical;      // the compiled form holds more than literal characters
extern line* matchline;  // the last match, in buffer order
extern int matchoff;     // its first character's offset
extern int matchlen;     // its length in characters, a line break counting 1
extern char* patmatch;   // its text, line breaks as '\r' ("$match"); none before a match
extern int group_count;  // groups in the compiled pattern, 0 to 9
extern group_rec groups[NGROUPS];
extern char* grpmatch[NGROUPS];  // the text of each group after a match; entry 0 is patmatch
extern int searchtype;           // "$searchpnt": 0 natural, 1 match start, 2 match end

// Sets the literal lists up and empties the patterns (start-up and test resets).
void search_init();
// Frees the compiled forms and the match texts (shutdown).
void search_free();

// ---- reading and preparing patterns
// Asks with prompt (showing buf as the default) for a pattern ended by sterm into buf, which
// is pat for a search (is_search) or rpat; an empty answer keeps a previous pattern. In a
// MAGIC buffer the answer is compiled. TRUE, FALSE or ABORT.
int readpattern(const char* prompt, char* buf, int is_search);
// Rebuilds tap and both jump tables from pat.
void setjtable();
// Builds the jump table of a string.
void make_delta(const char* s, jump_table* table);

// ---- scanning
// Finds the count-th occurrence of the list from the point in the direction; end_choice 1
// asks for the match's end, 0 for its start (reversed by a reverse scan). Sets marks 10 and
// 11 and the match state. TRUE, FALSE when not found, ABORT when the abort key stopped it.
int mcscanner(pattern_element* list, int direction, int end_choice, int count);
// TRUE when (lp, off) is the end of the buffer in the direction.
int boundry(const line* lp, int off, int direction);
// The character at a position (13 for a line break), stepping past it in the direction;
// -1 (and no move) when the step would leave the buffer. Every step over a character in a
// pattern match goes through here: in UTF-8 mode it takes a whole character.
int nextch(line** lp, int* off, int direction);
// Compares s (reversed for REVERSE) with the text met stepping in the direction; on success
// moves past it and returns its length, else 0 with the position unchanged.
int liteq(line** lp, int* off, int direction, const char* s);
// Character equality: bytes in an EXACT buffer, otherwise case-blind.
int eq(int a, int b);
// In UTF-8 text a byte that starts no valid character reads as this plus the byte, which no
// character of a pattern equals.
constexpr int BAD_CHAR = 0x110000;
// The character at s (avail bytes readable), adding its length in bytes to *index: a byte,
// or in UTF-8 mode a code point (BAD_CHAR plus the byte for an invalid one).
int pattern_char(const char* s, int avail, int* index);
// The other-case partner of a character (the character itself when it has none).
int other_case(int c);
// TRUE for a letter beyond ASCII in UTF-8 mode, whose other case the byte tables miss.
int wide_letter(int c);
// The list that finds pat literally in the direction.
pattern_element* literal_list(int direction);
// The list a search in the direction scans with: the compiled MAGIC form in a MAGIC buffer
// when the pattern needs it, else a literal list.
pattern_element* search_list(int direction);
// Stores the text of the last match and of its groups; ABORT when memory runs out.
int savematch();
// TRUE (and the abort message) when the abort key is waiting; any other waiting key is kept
// for later.
int search_poll_terminal();
// The same, looking at the terminal only once in so many calls, so that loops over lines
// may call it every line.
extern unsigned search_polls;
inline int search_interrupted() { return ++search_polls & 0x3FF ? FALSE : search_poll_terminal(); }

// Highlights every match on the screen of the pattern, MAGIC or literal, until the next
// command that is not a search.
void highlight_matches(bool magic);

// ---- commands
int forwsearch(int f, int n);  // "search-forward"
int backsearch(int f, int n);  // "search-reverse"
int forwhunt(int f, int n);    // "hunt-forward"
int backhunt(int f, int n);    // "hunt-backward"
// "hide-matches": takes the highlight of every match off the screen at once, until the next
// search shows it again; TRUE
int hide_matches(int f, int n);

}  // namespace vexil
