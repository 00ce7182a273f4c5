// Key reading and message-line input: raw characters, key codes, prefixed commands, and the
// prompts that ask for strings, names and yes/no answers.
//
// The path of a key, from the terminal up; each layer hands out what it holds before it asks
// the one below:
//   1. the read-ahead (host/unix.cc): one read takes every byte the terminal has ready;
//      grabwait, grabnowait, grabsoon and grabbulk take from it before reading again.
//   2. the sequence reader (host/keyboard.cc, cook): its pending bytes come first, an escape
//      that ended one sequence and may start the next and the bytes that followed a paste's
//      end marker, then the read-ahead. It turns known sequences into one key code, unknown
//      control sequences into KEY_UNKNOWN, a marked paste into KEY_PASTE (the text kept for
//      paste_text), and other bytes into entries of their own. The byte after an escape is
//      waited for escape_delay (ESCDELAY, 25 ms), each later byte of a sequence half a
//      second; the only waits between a key typed and the editor acting on it.
//   3. the input queue (host/unix.cc, qin and qrep; 64 entries): ttgetc, the terminal's
//      term.get_char, hands out its next entry, cooking more when it is empty and acting
//      there on a size change or a continue after a stop. abort_waiting takes the abort key
//      out of it during long work; typahead says whether anything waits in it or below.
//   4. term.get_char itself (a test's scripted terminal puts its key queue there in place of
//      layers 1 to 3).
//   5. tgetc, below: a playing keyboard macro's next character (kbd_replay) comes first,
//      then the one pushed-back key (cpending and charpending), else term.get_char; while a
//      macro is being recorded the character is stored (kbd_record). lastkey keeps it.
//   6. the UTF-8 hold (input.cc): bytes read after a lead byte that did not continue its
//      sequence, handed out one key each before tgetc is asked again.
//   7. get_key: first the whole key given back in keyback (incremental search gives back
//      the key that ended it, already read and recorded: it comes ahead of a playing macro
//      and is not recorded again); then one whole character in UTF-8 mode; the extended
//      form (a 0, the key's flag bits, the key, with a mouse event's column and row before
//      the key) joined into one code; control characters folded to CTRL keys.
//   8. getcmd: a meta-prefix or ctlx-prefix key joined with the key after it.
// Call getcmd for a command's key, get_key for a key code (prompts, the quote key), tgetc for
// the raw next character; set cpending and charpending to give one key back to the next
// read; ask abort_waiting (text/ asks abort_asked) whether the abort key came during work
// that runs long; typahead tells whether input waits, so that redisplay can yield to it.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- key reading
// One raw character: a replayed one while a keyboard macro plays, else the pushed-back one
// or the terminal's next (recorded while a keyboard macro is being recorded).
int tgetc();
// Keyboard macros reach key reading through these, filled at start-up: the next replayed
// character, or -1 once the replays are over; and the store for a character read.
extern int (*kbd_replay)();
extern void (*kbd_record)(int c);
// One key code: the key given back in keyback, else the next one read, extended keys and
// control characters folded in.
int get_key();
// One raw character for a one-key answer (query-replace): an extended key is read whole and
// gives 0 (a function key) or -1 (a mouse event), so that none of its bytes, a mouse event's
// column and row among them, is taken for an answer.
int answer_char();
// One key; a meta-prefix or ctlx-prefix key joins with the key after it.
int getcmd();
// ---- calls up into the dispatcher's tables, which name every command; edinit fills them
// The first binding of a key code, or none (the binding table's getbind): prefix keys and
// the keys that end an incremental search are found by their bindings.
extern keybinding* (*binding_of)(int code);
// The command function of a name, or none (the command-name table's fncmatch).
extern cmdfn (*command_named)(const char* name);
// The sorted command names that command-name completion offers (command_names).
extern name_table_view (*command_table)();

// The prefix commands: they leave their bits in prefix for the key after them, with the
// argument they were given in prenum and predef; TRUE.
int meta(int f, int n);  // "meta-prefix"
int cex(int f, int n);   // "ctlx-prefix"

// ---- key codes and characters
int ectoc(int c);  // key code to character
int ctoec(int c);  // character to key code

// The bytes that a self-inserting key puts in (its UTF-8 form, or its one byte) into out
// (4 bytes of room); their count.
int key_bytes(int key, char* out);
// The first byte of a character key's UTF-8 form: what a prefix joins with, so that a
// prefixed character is an (unbound) key like any other.
int lead_byte(int key);

// ---- prompts
// While a command line runs (clexec) a prompt shows nothing and reads no key: this fills
// buf (size bytes) with the line's next argument, evaluated, and gives TRUE, or FALSE when
// the argument has no value; a prompt takes an empty value as FALSE, as it does an empty
// typed answer. Start-up fills it with the macro language's cmdline_arg.
extern int (*cmdline_answer)(char* buf, int size);

// Each gives TRUE with a non-empty answer, FALSE with an empty one (a caller with a default
// keeps it) and ABORT when the abort key was pressed; the answer is then not to be used.
// An answer holds at most size - 1 characters and is terminated for TRUE and FALSE.

// Asks question + " [y/n]? " and reads one key: TRUE for y/Y, ABORT for the abort key.
int mlyesno(const char* question);
// Asks with prompt for an answer ended by Return.
int mlreply(const char* prompt, char* buf, int size);
// Shows prompt (none: nothing is shown) and reads an answer ended by the key code eolchar.
int nextarg(const char* prompt, char* buf, int size, int eolchar);
// Reads an answer on the message line after what is there, echoing it, until eolchar.
// Control-K answers an explicit empty string with TRUE.
int getstring(char* buf, int size, int eolchar);
// Asks for a command name with completion: its function, or none.
cmdfn getname(const char* prompt);
// Asks for a buffer name with completion, defname shown as the default; the buffer found
// (or made, with create), or none.
buffer* getcbuf(const char* prompt, const char* defname, int create);
// Asks for a file name with completion, the current buffer's file name as the default;
// the name (valid until the next completing prompt) or none.
const char* gtfilename(const char* prompt);

// ---- echo on the message line
// Writes prompt, "[default]" when a default is given, and "<terminator>: "; returns the
// column where input starts (0 and nothing shown while messages are off).
int mlprompt(const char* prompt, const char* dflt, int eolchar);
// Echoes text from column col, cut with '$' at column limit; returns the column after it.
int echostring(const char* text, int col, int limit);
// Echoes one character: "<NL>" for a carriage return, "^X" for a control character;
// returns the columns written.
int echochar(int c);
// Writes text at the cursor while input echo is on (disinp), advancing ttcol.
void outstring(const char* text);
// Writes text at the cursor while messages are on (discmd), advancing ttcol.
void ostring(const char* text);

// ---- name completion
constexpr int CMP_BUFFER = 0;
constexpr int CMP_COMMAND = 1;
constexpr int CMP_FILE = 2;
// Reads a name of the kind with completion (space, tab or sterm complete, '?' lists).
// Returns the answer (a static buffer valid until the next call, or dflt itself when
// Return is pressed on nothing typed), or none when the user aborted.
const char* complete(const char* prompt, const char* dflt, int kind, int maxlen);
// Extends the prefix buf[0..*cpos) as far as the known names allow, echoing what is added;
// a whole name ends with a terminator counted in *cpos.
void comp_command(char* buf, int* cpos);
void comp_buffer(char* buf, int* cpos);
void comp_file(char* buf, int* cpos);
// Fills "[Completion list]" with the names matching buf[0..*cpos) and shows it.
void clist_command(char* buf, int* cpos);
void clist_buffer(char* buf, int* cpos);
void clist_file(char* buf, int* cpos);

}  // namespace vexil
