// Command lines of the macro language: the token scanner, the running of one command line
// with its repeat count, the arguments that prompts take from it, and the two commands that
// run a command by name or by command line.
#pragma once

#include "editor.hh"
#include "text/helpers.hh"

namespace vexil {

// ---- calls up into start-up and the binding table, which edinit fills
// The first readable path of an editor file named name along the start-up search path
// (start-up's flook), for "execute-file" and "&find"; none when there is none.
extern const char* (*find_on_path)(const char* name, int home);
// The name of the command bound to a key given in its text form, or "ERROR" (the binding
// table's transbind), for "&bind".
extern const char* (*bound_command)(char* keytext);

// ---- state of the running command line
extern const char* execstr;  // the rest of the command line being executed, or none
extern int execlevel;        // skip depth of the conditional directives: 0 runs lines
extern int cmdstatus;        // status of the last command run from a command line
extern int macbug;           // the stepper is on ("$debug")
// The run of a line of an executing buffer at which it is compiled, its tokens read and its
// names looked up once ("set" of a user variable, the argument of "!if" and "!while"): 2,
// so that a line run once costs no more. Tests set 0 (never) to compare, or 1.
extern int macro_compile_run;

// ---- tokens and arguments
// Copies the next token of src into dst (at most capacity - 1 characters, always ended) and
// returns the position after the token and the one delimiter that ended it. Quotes keep
// their opening quote; a tilde escapes the next character (~n ~r ~l ~t ~b ~f ~e name
// control characters).
const char* token(const char* src, char* dst, int capacity);
// The next argument of the running command line, evaluated, into dst (size bytes); FALSE
// when the token has no value, TRUE otherwise (an empty or missing argument is empty).
int cmdline_arg(char* dst, int size);
// The next argument of the command line, evaluated, into a buffer of NSTRING bytes,
// whatever clexec says; TRUE, or FALSE when the token has no value.
int macarg(char* dst);

// ---- running command lines
// Executes one command line: an optional repeat count, a command or procedure name and the
// arguments it takes. The command's status, or TRUE at once while lines are being skipped.
int docmd(const char* cline);
// Puts the command-line state to its start-up values.
void exec_init();

// ---- executing buffers
constexpr int MAXNEST = 64;  // executions of buffers nested in one another

extern int mstore;             // lines executed now are stored into bstore, not run
extern buffer* bstore;         // the procedure being stored
extern char golabel[NSTRING];  // the label of the last "!goto"
extern char track[NSTRING];    // the stepper's "set %track ..." line, empty for none

// Executes the lines of bp: command lines, directives, labels and comments, in a local
// frame holding its parameters and locals. TRUE, or the failing status.
int dobuf(buffer* bp);
// Reports an execution error: a line feed, msg, " in < ", the buffer's name, "> at line "
// and the line's number, forced on the message line and kept for the command loop, which
// then pauses once showing it.
void errormesg(const char* msg, const buffer* bp, const line* lp);
constexpr int NREPORT = 8;  // reports kept for the pause, the latest
// Shows the reports kept, the latest on the row above the message line and each earlier
// one a row higher, where the line feeds that open them would have scrolled them.
void show_reports();
// Forgets the reports kept, once the pause has shown them.
void forget_reports();
// The stepper, before a line runs: TRUE to run it, FALSE to abort. Sets *step when the
// line is to run with the stepper off ("s"), to be turned on again afterwards.
int debug(const buffer* bp, const char* text, int* step);
// Reads a file into a new buffer and executes it; the buffer is deleted after success,
// kept (its point on the failing line) after a failure.
int dofile(const char* fname);
// The procedure buffer "[name]", or none.
buffer* procbuf(const char* name);

// ---- commands
int execcmd(int f, int n);    // "execute-command-line": asks ": " and runs the line
int namedcmd(int f, int n);   // "execute-named-command": asks ": " with name completion
int storeproc(int f, int n);  // "store-procedure": the following lines up to "!endm"
int execproc(int f, int n);   // "execute-procedure" and "run": n times
int execbuf(int f, int n);    // "execute-buffer": n times
int execfile(int f, int n);   // "execute-file" and "source": n times

}  // namespace vexil
