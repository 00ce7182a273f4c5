// Words and paragraphs: what a word character is, word motion, case changes and deletion of
// words, word wrap at the fill column, filling and killing paragraphs, counting words.
#pragma once

#include "editor.hh"

namespace vexil {

extern int fillcol;                  // the fill column, "$fillcol"; 0 means none is set
extern int wlflag;                   // the word list below decides the word characters
extern unsigned char wordlist[256];  // with wlflag, non-zero exactly for word characters

// Puts the word characters back to their start-up values.
void word_init();

// ---- word tests
// TRUE when the byte c is a word character: the word list's, or letters, digits and '_'.
int isinword(int c);
// TRUE when the point is on a word character (FALSE at the end of a line). In UTF-8 mode a
// character beyond ASCII is one when it is a letter or digit of any script.
int inword();
// The same for the character at offset off of lp, and for the character at s (len bytes
// readable).
int char_in_word(const line* lp, int off);
int seq_in_word(const char* s, int len);

// ---- case
// Puts the character at offset off of lp into upper (up) or lower case in place when its
// partner has as many bytes (the case tables below 0x80 and in byte mode, the C library's
// pairs beyond ASCII in UTF-8 mode); a partner of another length is left to the caller in
// partner (4 bytes of room) and *partner_len, which is 0 otherwise. Returns the bytes of
// the character.
int recase_in_place(line* lp, int off, bool up, char* partner, int* partner_len);

// ---- commands
int backword(int f, int n);   // "previous-word"
int forwword(int f, int n);   // "next-word"
int endword(int f, int n);    // "end-of-word"
int upperword(int f, int n);  // "case-word-upper"
int lowerword(int f, int n);  // "case-word-lower"
int capword(int f, int n);    // "case-word-capitalize"
int delfword(int f, int n);   // "delete-next-word"
int delbword(int f, int n);   // "delete-previous-word"
int wrapword(int f, int n);   // "wrap-word", the default wrap hook
int fillpara(int f, int n);   // "fill-paragraph"
int killpara(int f, int n);   // "kill-paragraph"
int wordcount(int f, int n);  // "count-words"

// Breaks text into lines at blanks so that no line passes the fill column, in place.
void reform(char* text);

}  // namespace vexil
