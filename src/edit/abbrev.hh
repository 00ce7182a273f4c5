// Abbreviations: one global table of names and their expansions, kept in name order, and
// the expansion of a word as it is typed into a buffer in ABBREV mode. The command loop
// feeds the typed word (ab_save) and asks for expansions (ab_expand).
#pragma once

#include "editor.hh"

namespace vexil {

constexpr int NABBREV = 32;  // characters of an abbreviation's name

// One abbreviation; its expansion follows the record in the same allocation (abtext).
struct abbrev {
    abbrev* next;
    char name[NABBREV + 1];
};
inline char* abtext(abbrev* ap) { return reinterpret_cast<char*>(ap + 1); }

extern abbrev* ab_head;        // the table, in ascending byte order of the names
extern char ab_word[NSTRING];  // the word being typed
extern char* ab_pos;           // after the typed word's last character
extern char* ab_end;           // ab_word + 127, the limit of ab_pos

// ---- settings
extern int ab_bell;   // "$abbell": ring the bell after each expansion (FALSE)
extern int ab_quick;  // "$abquick": expand as soon as the typed word is defined (FALSE)
extern int ab_cap;    // "$abcap": kept for the macro language; expansion ignores it (FALSE)

// ---- the table
// Empties the table and the typed word.
void ab_init();
// The expansion of name, or none.
const char* ab_lookup(const char* name);
// Defines (or redefines) name, cut to 32 characters, as text; FALSE when memory runs out.
int ab_insert(const char* name, const char* text);
// Removes the abbreviation name; FALSE when there is none.
int ab_delete(const char* name);
// Removes every abbreviation; TRUE.
int ab_clean();

// ---- typing
// Adds the typed character c to the word when the current buffer has ABBREV mode (the
// word keeps its last 127 characters); returns c.
int ab_save(int c);
// In an ABBREV buffer not in VIEW mode: replaces the typed word before the point by its
// expansion, if it has one, as one undo step; then empties the typed word.
void ab_expand();

// ---- commands
int add_abbrev(int f, int n);    // "add-abbrev": with an argument n, the expansion is n
int del_abbrev(int f, int n);    // "delete-abbrev"
int kill_abbrevs(int f, int n);  // "kill-abbrevs"
int desc_abbrevs(int f, int n);  // "describe-abbrevs": the table in "Abbreviation list"
int ins_abbrevs(int f, int n);   // "insert-abbrevs": name and expansion lines at the end
int def_abbrevs(int f, int n);   // "define-abbrevs": name and expansion lines of a buffer

}  // namespace vexil
