// The global single-instance state declared in editor.hh, with the start-up values of
// what is not a setting (those are the settings table's), and the mode-name table. Every subsystem
// reads and changes these directly.
#include "editor.hh"

namespace vexil {

const char* const modename[NUMMODES] = {"WRAP",  "CMODE", "SPELL", "EXACT", "VIEW",  "OVER",
                                        "MAGIC", "CRYPT", "ASAVE", "REP",   "ABBREV"};
const char modecode[] = "WCSEVOMYARB";

terminal term;

buffer* bheadp;
buffer* curbp;
window* curwp;
window* wheadp;
screen* first_screen;
int gmode;
int access_time;
int undoflag;
int undoing;
int dispundo;

int eexitflag;
int eexitval;
int gflags;
int exec_error;
int lastflag;
int thisflag;
int prefix;
int prenum;
int predef;
int reptc;
int abortc;
int quotec;
int sterm;
int isterm;
int restflag;
int lastkey;
int cpending;
int charpending;
int keyback = -1;
int xpos, ypos;
int gasave;
int gacount;
int discmd;
int disinp;
int clexec;
int kbdmode;

keybinding cmdhook, readhook, writehook, bufhook, exbhook, wraphook, exithook;

buffer* blistp;
buffer* slistp;
buffer* ulistp;

void reset_state() {
    terminal fresh;
    fresh.open = term.open;  // the driver's slots stay: only the sizes start over
    fresh.close = term.close;
    fresh.key_open = term.key_open;
    fresh.key_close = term.key_close;
    fresh.get_char = term.get_char;
    fresh.put_char = term.put_char;
    fresh.flush = term.flush;
    fresh.move = term.move;
    fresh.erase_eol = term.erase_eol;
    fresh.erase_eop = term.erase_eop;
    fresh.clear_desktop = term.clear_desktop;
    fresh.beep = term.beep;
    fresh.reverse = term.reverse;
    fresh.set_resolution = term.set_resolution;
    fresh.set_foreground = term.set_foreground;
    fresh.set_background = term.set_background;
    fresh.set_text_colour = term.set_text_colour;
    term = fresh;

    bheadp = nullptr;
    curbp = nullptr;
    curwp = nullptr;
    wheadp = nullptr;
    first_screen = nullptr;
    access_time = 0;
    undoing = FALSE;

    eexitflag = FALSE;
    eexitval = 0;
    exec_error = FALSE;
    lastflag = thisflag = 0;
    prefix = 0;
    prenum = 0;
    predef = 1;
    reptc = CTRL | 'U';
    abortc = CTRL | 'G';
    quotec = CTRL | 'Q';
    restflag = FALSE;
    lastkey = 0;
    cpending = FALSE;
    charpending = 0;
    keyback = -1;
    xpos = ypos = 0;
    clexec = FALSE;
    kbdmode = 0;

    cmdhook = readhook = writehook = bufhook = exbhook = wraphook = exithook = keybinding{};
    blistp = slistp = ulistp = nullptr;
}

// Start-up values are in force before main() runs.
static const bool state_ready = (reset_state(), true);

}  // namespace vexil
