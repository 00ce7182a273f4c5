// The shell commands. Their work files are private files in the temporary directory,
// removed after use; a filter replaces the text only once the program succeeded and its
// output was read whole, as one change that undo takes back in one step.
#include "files/filter.hh"

#include <unistd.h>

#include "display/display.hh"
#include "display/window.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/shell.hh"
#include "input/input.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/utf8.hh"

namespace vexil {

namespace {

constexpr int NCMD = 256;  // a command as typed

// Asks for a command with prompt; the prompt's status.
int ask_command(const char* prompt, char* cmd) { return mlreply(prompt, cmd, NCMD); }

// A work file that removes itself.
struct work_file {
    char name[NFILEN] = {};
    bool made = false;
    work_file() {
        int fd = mkwork(name);
        made = fd >= 0;
        if (made) ::close(fd);
    }
    ~work_file() {
        if (made) ::unlink(name);
    }
};

// Runs cmd with the terminal handed over; the whole screen is drawn again afterwards.
int run_program(const char* cmd) {
    int s = callout(cmd);
    sgarbf = TRUE;
    return s;
}

// Discards the bytes that continue a character whose lead byte was read: a byte that does
// not continue it is a key of its own and is given back.
void drop_continuation(int lead) {
    for (int k = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1; k > 0; --k) {
        int c = term.get_char();
        if ((c & ~0xFF) != 0 || (c & 0xC0) != 0x80) {
            cpending = TRUE;
            charpending = c;
            return;
        }
    }
}

// Waits for one key at the terminal and discards it whole: an extended key comes as a zero,
// its flag bits (and a mouse event's column and row) and its character; in UTF-8 mode a
// character comes as all of its bytes.
void wait_key() {
    int c = term.get_char();
    if (utf8_mode && c >= 0xC2 && c <= 0xF4) drop_continuation(c);
    if (c != 0) return;
    if (term.get_char() & (MOUS >> 8)) {
        term.get_char();
        term.get_char();
    }
    term.get_char();
}

}  // namespace

int spawncli(int, int) {
    if (restflag) return resterr();
    return run_program(shell_program());
}

int spawn(int, int) {
    if (restflag) return resterr();
    char cmd[NCMD];
    int s = ask_command("!", cmd);
    if (s != TRUE) return s;
    s = run_program(cmd);
    if (clexec) return s;
    mlwrite("[End]");
    term.flush();
    wait_key();
    return s;
}

int execprg(int f, int n) { return spawn(f, n); }

// Takes the buffer "command" away before a new run: the windows of this screen showing it
// give it up first (the current one switches to another buffer).
static int drop_command_buffer() {
    buffer* bp = bfind("command", FALSE, 0);
    if (!bp) return TRUE;
    bool shown = false;
    for (window* wp = wheadp; wp; wp = wp->next)
        shown = shown || wp->buffer == bp;
    if (shown) onlywind(FALSE, 1);
    if (curbp == bp) {
        buffer* other = getdefb();
        if (!other || other == bp || swbuffer(other) != TRUE) return FALSE;
    }
    return zotbuf(bp);
}

int pipecmd(int, int) {
    if (restflag) return resterr();
    char cmd[NCMD];
    int s = ask_command("@", cmd);
    if (s != TRUE) return s;
    if (drop_command_buffer() != TRUE) return FALSE;
    work_file out;
    if (!out.made) {
        mlwrite("[Cannot make a work file]");
        return FALSE;
    }
    s = run_redirected(cmd, nullptr, out.name, nullptr);  // its errors show in the buffer too
    if (s == ABORT) return ctrlg(FALSE, 0);
    if (s != TRUE) return FALSE;
    if (splitwind(FALSE, 1) != TRUE) return FALSE;
    buffer* bp = bfind("command", TRUE, 0);
    if (!bp || swbuffer(bp) != TRUE) return FALSE;
    s = readin(out.name, FALSE);
    bytecopy(bp->file_name, "command", NFILEN - 1);
    if (s != TRUE) return FALSE;
    bp->modes |= MDVIEW;
    for (window* wp = wheadp; wp; wp = wp->next)
        wp->flags |= WIN_MODE;
    return TRUE;
}

namespace {

// Writes the current buffer's visible text to name, each line ended by a newline alone
// (whatever the buffer's ending or $lterm), as the output is read back; false when it could
// not.
bool write_filter_input(const char* name) {
    cryptflag = FALSE;
    scoped_restore<char> plain(lterm[0], 0);
    if (ffwopen(name, "w") != FIO_SUCCESS) return false;
    bool ok = true;
    line* hp = curbp->header;
    for (line* lp = lforw(hp); ok && lp != hp; lp = lforw(lp))
        ok = ffputline(ltext(lp), llength(lp)) == FIO_SUCCESS;
    return ffclose() == FIO_SUCCESS && ok;
}

// Reads the whole of name into chain; false on a read error or when memory runs out.
bool read_filter_output(const char* name, line_chain& chain) {
    char own[NFILEN];
    bytecopy(own, curbp->file_name, NFILEN - 1);
    cryptflag = FALSE;
    int opened = ffropen(name);
    bytecopy(curbp->file_name, own, NFILEN - 1);
    if (opened != FIO_SUCCESS) return false;
    ffnewlines();  // a CR the program gives back is text, as a CR it was given
    int len, s;
    while ((s = ffgetline(&len)) == FIO_SUCCESS) {
        line* lp = lmake(fline, len);
        if (!lp) {
            s = FIO_NOMEM;
            break;
        }
        chain.add(lp);
    }
    ffclose();
    return s == FIO_EOF;
}

// Replaces the visible text of the current buffer by the lines of chain, recorded as one
// deletion and one insertion so that undo brings the old text back.
int replace_text(line_chain& chain) {
    line* hp = curbp->header;
    long old = 0;
    for (line* lp = lforw(hp); lp != hp; lp = lforw(lp))
        old += llength(lp) + 1;
    curwp->dot_line = lforw(hp);
    curwp->dot_offset = 0;
    if (old > 0 && ldelete(old, FALSE) != TRUE && lforw(hp) != hp) return FALSE;
    curwp->dot_line = hp;
    curwp->dot_offset = 0;
    if (linsert_chain(chain) != TRUE) return FALSE;
    lchange(WIN_HARD);
    curbp->flags |= BUF_CHANGED;
    wtop(curbp);
    return TRUE;
}

}  // namespace

int filter(int, int) {
    if (restflag) return resterr();
    if (curbp->modes & MDVIEW) return rdonly();
    char cmd[NCMD];
    int s = ask_command("#", cmd);
    if (s != TRUE) return s;
    work_file in, out, errors;
    if (!in.made || !out.made || !errors.made || !write_filter_input(in.name)) {
        mlwrite("[Cannot write filter file]");
        return FALSE;
    }
    // Error output would land in the text, or raw on the screen: it goes to a work file.
    s = run_redirected(cmd, in.name, out.name, errors.name);
    if (s == ABORT) return ctrlg(FALSE, 0);  // the text stays as it was
    line_chain chain;
    if (s == TRUE) s = read_filter_output(out.name, chain) ? replace_text(chain) : FALSE;
    if (s != TRUE) mlwrite("[Execution failed]");
    return s;
}

}  // namespace vexil
