// Values of the macro language: what a token means by its first character, its evaluation
// to a text, the built-in functions that take their arguments from the command line, and
// the conversions between texts, integers and truth values.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- token kinds, decided by a token's first character
constexpr int TOK_EMPTY = 0;      // the empty token
constexpr int TOK_ASK = 1;        // @prompt: an answer read from the keyboard
constexpr int TOK_BUFFER = 2;     // #buffer: the next line of that buffer
constexpr int TOK_USER_VAR = 3;   // %name
constexpr int TOK_ENV_VAR = 4;    // $name
constexpr int TOK_FUNCTION = 5;   // &name
constexpr int TOK_DIRECTIVE = 6;  // !name: no value
constexpr int TOK_LABEL = 7;      // *name: no value
constexpr int TOK_NUMBER = 8;     // starts with a digit: itself
constexpr int TOK_STRING = 9;     // "text: the text after the quote
constexpr int TOK_WORD = 10;      // anything else: itself

// ---- the three fixed value texts
extern const char truem[];   // "TRUE"
extern const char falsem[];  // "FALSE"
// "ERROR" is errorm of the binding module.

extern int seed;  // state of the random generator ("$seed")

// ---- evaluation
// The kind of a token.
int gettyp(const char* tok);
// The value of a token (a buffer of NSTRING bytes that may be overwritten), or none when the
// token has no value. The value lives in storage that the next evaluation may reuse.
const char* getval(char* tok);
// Values nested in one another (functions taking functions as arguments, "@" and "#" reading
// a named value) go this deep at most; past it the whole value fails with "%Macro nesting too
// deep" on the message line, so that a hostile line cannot run the stack out.
constexpr int MAXEVAL = 200;
// Set when the last evaluation failed by nesting too deep; the next evaluation clears it.
extern bool eval_too_deep;
// Calls the function name (without '&', lower-cased in place), taking its arguments from
// the command line; its value text, "ERROR" when it is unknown or an argument has no value.
const char* gtfun(char* name);
// The i-th name of the function table, in the order binary() searches.
const char* funval(int i);
// Number of built-in functions.
int nfuncs();
// The text, or the empty text when there is none.
const char* fixnull(const char* s);

// ---- compiled arguments
// An argument of a command line read once into a tree of its values, variables and
// function calls, which gives what evaluating its tokens gives without scanning the text
// or looking a name up again. Questions, buffer lines, "&call", "&indirect" and the
// case-pair functions, which read on along the command line or change how names read, are
// not compiled, nor is an unknown function (its error is the token evaluation's).
struct expr;
// The argument at src compiled, *end where its reading leaves the command line; none when
// it is one of those not compiled, has no value, or memory runs out.
expr* compile_expr(const char* src, const char** end);
void free_expr(expr* e);
// FALSE when e may not run now and its tokens must be evaluated instead: a case pair has
// changed since it was compiled (a function's name may read otherwise), or its values
// would nest past MAXEVAL from the evaluation it runs in.
int expr_runs(const expr* e);
// The value of e: TRUE when it is a number, given in *number, whose text has not been
// made; otherwise FALSE with its text in dst (NSTRING bytes), as cmdline_arg gives it.
int eval_expr(const expr* e, char* dst, int* number);
// The truth of e's value, as stol of what eval_expr gives.
int eval_truth(const expr* e);

// ---- conversions
// Text to integer: blanks, one sign, decimal digits up to the first other character; no
// digits give 0 and overflow wraps around in 32 bits.
int asc_int(const char* s);
// Integer to decimal text; each returns its own buffer, reused by its next call.
const char* int_asc(int n);
const char* long_asc(long n);
// Integer to decimal text in dst (at least 12 bytes), ended; its length.
int put_int(char* dst, int n);
// Text to truth: 'F...' FALSE, 'T...' TRUE, otherwise TRUE when its number is not 0.
int stol(const char* s);
// Truth to text: "TRUE" or "FALSE".
const char* ltos(int flag);
// Changes the case of every character in place through the case tables; returns s.
char* mkupper(char* s);
char* mklower(char* s);
// The absolute value (the most negative integer stays as it is).
int absv(int n);
// The next number of the random generator, 1 .. 2147483646.
int ernd();
// The 1-based position of pattern in source (case-folded unless the current buffer is in
// EXACT mode), or 0; an empty pattern is at 1 of a non-empty source.
int sindex(const char* source, const char* pattern);
// Copies source into out (NSTRING bytes) with every character found in lookup replaced by
// the one at its position in translation; returns out.
char* xlat(const char* source, const char* lookup, const char* translation, char* out);
// An empty text turns the user's word list off; any other makes its characters the list.
void setwlist(const char* text);
// The user's word characters in ascending order into buf (257 bytes), empty while the
// list is off; returns buf.
char* getwlist(char* buf);
// TRUE when the text is blanks, a sign, digits with at most one point, and blanks.
int is_num(const char* s);
// Where to cut s (longer than n bytes) to at most n bytes: in a UTF-8 locale a text cut
// short never ends in part of a character.
int char_cut(const char* s, int n);
// Appends spaces to s until it is width characters long; returns s.
char* pad(char* s, int width);
// Removes trailing spaces and tabs in place; returns s.
char* trimstr(char* s);

// ---- commands
int desfunc(int f, int n);  // "describe-functions": the functions listed in "Function list"

}  // namespace vexil
