// Syntax colouring: languages that command files define (a name, the file names and first
// lines they are for, and rules that give pieces of text a class), the colouring of one line
// from the state the line above left, and the commands of the macro language that define
// languages, set the classes' colours and switch colouring off and on. Drawing the classes
// is the display's.
#pragma once

#include "editor.hh"

namespace vexil {

// Runs the editor's own command file name (the shipped language definitions), looked for
// only in the editor's own directories; FALSE when it is not found or fails. Start-up
// fills it, as finding and running files sit on the floors above.
extern int (*run_own_file)(const char* name);

// The index of the shipped languages: read the first time a buffer with a file name asks
// for its language, it names each language with its file names and the file of its rules,
// which is read only when a buffer needs that language.
constexpr const char* SYNTAX_INDEX = "syntax/index.cmd";
// Lines looked back over to find whether a line starts inside a region that spans lines.
constexpr int SYNC_LINES = 150;
// Bytes of a line that are coloured: the rest of a longer line is plain, so that a line of
// many megabytes costs a redraw no more than a long line of code does.
constexpr int COLOUR_BYTES = 32 * 1024;

extern int gsyntax;  // colouring is on for every buffer that has a language (TRUE)

// ---- the life of the tables
void syntax_init();  // connects the display to the colouring and sets the colours
void syntax_free();  // forgets every language

// ---- for the display (filled into its hooks by syntax_init)
// The language bp is coloured in (n > 0), or 0.
int syntax_of(buffer* bp);
// Colours lp in language lang (as syntax_of gives it) from state, over its first
// COLOUR_BYTES bytes; the state after them.
int syntax_colour_line(int lang, const line* lp, int state, struct class_span* spans, int* nspans);
// The state at the start of lp, coloured from at most SYNC_LINES lines above it.
int syntax_state_before(int lang, const buffer* bp, const line* lp);

// ---- the variables
const char* get_syntax();          // "$syntax": the current buffer's language, "" for none
int set_syntax(const char* name);  // colours the current buffer as the language named
int set_gsyntax(const char* value);

// ---- commands
int define_language(int f, int n);  // "define-language": name, file names, first line
int syntax_keywords(int f, int n);  // "syntax-keywords": a class and words
int syntax_match(int f, int n);     // "syntax-match": a class and a pattern within a line
int syntax_span(int f, int n);      // "syntax-span": start and end, ended by the line's end
int syntax_region(int f, int n);    // "syntax-region": start and end, across lines
int syntax_word(int f, int n);      // "syntax-word-characters": more characters of words
int syntax_colour(int f, int n);    // "syntax-colour": a class and its colour
int toggle_syntax(int f, int n);    // "syntax-colouring": off or on for the buffer
int toggle_gsyntax(int f, int n);   // "global-syntax-colouring": off or on for all

}  // namespace vexil
