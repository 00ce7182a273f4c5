// The terminal driver: raw mode, buffered output, the input queue, colours and the
// window-size signal, behind the operation slots of the terminal descriptor.
#pragma once

namespace vexil {

constexpr int MAXSCREEN = 1000;  // the most lines and columns a screen is taken to have

extern int gfcolor;  // global foreground colour, used when the screen is cleared
extern int gbcolor;  // global background colour
// The colours the terminal says it has for text: 0 for none, else 8, 16, 256 or TEXT_RGB
// (direct colours); set at open.
extern int text_colours;
extern int winch_flag;  // the window size changed and has not been acted on
extern int revexist;    // the terminal has standout ("so" and "se")
extern int eolexist;    // the terminal can clear to end of line ("ce")
extern char os[];       // the operating system's name, "UNIX" once raw mode is entered
// Mouse reports are wanted ("$msflag", TRUE): while it is set and the terminal looks like an
// xterm, the terminal is asked for them whenever the editor waits for a key.
extern int mouseflag;

// ---- installing the driver
// Fills the sixteen slots of term with this driver (before vtinit opens the terminal).
void termcap_install();

// The descriptor of what came on standard input when it was not a terminal (the
// controlling terminal, /dev/tty, then became the keyboard), or -1; the start-up reads it.
extern int piped_input;

// ---- the operation slots
int scopen();    // finds the terminal, reads it, enters raw mode; exits 1 on failure
int scclose();   // keypad off, flush, leave raw mode; 0
int sckopen();   // keypad transmit on ("ks"), flushed; 0
int sckclose();  // keypad transmit off ("ke"), flushed; 0
// Flushes output, then the next entry of the input queue; a size change noticed while
// waiting is adopted and shown before reading goes on.
int ttgetc();
int ttputc(int c);                // one byte into the output buffer (flushed first when full); 0
int ttflush();                    // writes the output buffer; 0, or 1 when the write was short
int scmove(int row, int col);     // cursor to (row, col), both from 0; 0
int sceeol();                     // clear to end of line; 0
int sceeop();                     // global colours, then clear the screen; 0
int scbeep();                     // the bell into the output buffer; 0
int screv(int state);             // standout on or off (off sends the remembered colours again); 0
int scnothing(const char* name);  // resolution names mean nothing here; 0
int scfcol(int colour);           // selects a foreground colour 0..15 when the terminal has them; 0
int scbcol(int colour);           // selects a background colour; 0
// Selects the colour of coloured text (see TEXT_RGB; -1 for plain again), fitted to the
// colours the terminal has; sends nothing when it is already in effect. 1 when going back
// to plain also ended standout, else 0.
int sctextcol(int colour);

// ---- raw mode, for the driver and for handing the terminal to a shell
// Saves the modes found and enters raw mode; 0, or -1 on failure. The next clear of the screen
// goes over to the alternate screen and turns paste marking on, so that what a shell command
// left on the user's screen stays in view until the editor draws itself again.
int ttopen();
// Ends paste marking and gives the user's screen back (when they were taken), sends the reset
// string and restores the modes found; 0, or -1.
int ttclose();
int ttactive();  // TRUE while the driver holds the real terminal (not a test's)

// ---- input, for the key-sequence cooker
// The milliseconds each further byte of a key's sequence may take to arrive.
constexpr int SEQUENCE_WAIT = 500;
int grabwait();  // a byte, blocking; -1 when interrupted by a size change
// A byte within ms milliseconds (0 takes only what has come); 255 on timeout or a
// size change.
int grabsoon(int ms);
int grabnowait();  // a byte within SEQUENCE_WAIT; 255 on timeout or a size change
// Up to max bytes that are ready, waiting at most tenths of a second for the first; the
// count, 0 on timeout or at the end of input.
int grabbulk(char* buf, int max, int tenths);
int qin(int code);   // appends code to the input queue; beeps and drops it when full
int qrep(int code);  // empties the queue and appends code
int typahead();      // non-zero when input is waiting (queued, or ready at the terminal)
// TRUE when the abort key has been typed, for work that runs long between keys: the bytes
// waiting at the terminal join the input queue, and the abort key goes from it together
// with the keys typed before it; other keys stay queued in order. A rescue signal that
// came meanwhile rescues the changed buffers and ends the process here.
int abort_waiting();
void putpad(const char* str);  // a capability string with its padding; none sends nothing

// ---- cursor motion: the driver follows the cursor over its own output and moves it with
// the cheapest of absolute addressing and relative steps ("cr", "do", "nd", "ho", ...).
// Reads the motion and scrolling strings of terminal type name for a driver that is not
// open, as for a screen of lines x cols whose line discipline sends "\n" as CR LF when crlf
// is set, with the cursor's place unknown and the whole screen scrolling; FALSE when the
// type is unknown.
int motion_setup(const char* name, int lines, int cols, int crlf);
// The bytes (without padding) a move from (frow, fcol), -1 for unknown, to (row, col) is
// made with; valid until the next call.
const char* motion_plan(int frow, int fcol, int row, int col);

// ---- scrolling, for the display when the driver is the real terminal's
// Moves the contents of rows top..bottom up by n rows (down for n negative), leaving the
// other rows as they were: within a scrolling region around them where the terminal has
// one, else with line deletion and insertion. The rows uncovered are blank, in the colours
// in effect on some terminals. The region stays set while the output goes to its rows, so
// that the next scroll of the same rows sends only the scroll; the cursor's going to any
// other row, a clear, ttclose and a stop give the terminal its whole screen back first.
// FALSE, sending nothing, when the terminal cannot.
int scscroll(int top, int bottom, int n);
int scroll_ready();  // TRUE when the driver is open and scscroll can move rows on its terminal

// ---- palette and size changes
// "KEYMAP key seq" adds a key sequence, "CLRMAP n str" replaces colour string n (0..15);
// 0 when accepted or not a palette command, 1 when malformed.
int spal(const char* cmd);
void winch_changed(int sig);  // the window-size signal's handler: sets winch_flag only
// Adopts the terminal's new size: rebuilds the screen images, one window, a cleared screen.
// A size that cannot be read, or is below the smallest usable one, keeps the old size.
void winch_new_size();

// ---- calls up into the floors above, filled at start-up
// Rebuilds the display for rows x cols: screen images, one window, a cleared terminal;
// FALSE keeps the old size (the display's adopt_new_size).
extern int (*adopt_size)(int rows, int cols);
// Adopts a size change noticed while waiting for a key and redraws at once, the message
// shown before written again (the display's show_size_now).
extern void (*show_new_size)();
// Redraws the whole screen after the editor was stopped and continued (the display's
// show_everything_again).
extern void (*show_again)();
// Catches the stop and continue signals (the terminal is given back while stopped) and
// ignores the user signals; the terminal driver calls it when it opens.
void catch_job_control();
// Gives the terminal back as a shell command does (keypad, screen, paste marking and mouse
// reports) and stops the editor with SIGTSTP; continued, raw mode is back at once and the
// next key waited for redraws the screen. FALSE, doing nothing, without job control or
// away from the real terminal.
int suspend_editor();

}  // namespace vexil
