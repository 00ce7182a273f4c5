// Start-up, the command loop, the running of one key, and leaving the editor.
#include "dispatch/main.hh"

#include <unistd.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dispatch/bind.hh"
#include "dispatch/kbdmacro.hh"
#include "dispatch/startup.hh"
#include "display/display.hh"
#include "display/message.hh"
#include "display/screen.hh"
#include "edit/abbrev.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "files/crypt.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/keyboard.hh"
#include "host/lock.hh"
#include "host/shell.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "macro/envvars.hh"
#include "macro/exec.hh"
#include "macro/settings.hh"
#include "macro/vars.hh"
#include "search/pattern.hh"
#include "search/replace.hh"
#include "search/search.hh"
#include "search/syntax.hh"
#include "search/tags.hh"
#include "text/buffer.hh"
#include "text/char.hh"
#include "text/check.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

// ---- start-up

// Enciphers a CRYPT buffer's rescue file with the buffer's key, as saving it would.
static void rescue_encipher(buffer* bp, char* text, long len) {
    if (!text) {
        crypt_prime(bp->crypt_key);
        return;
    }
    ecrypt(text, len);
}

// Fills the hooks through which the lower floors call up into the higher ones: every arrow
// that runs up is set here, grouped by the floor that declares it. edinit runs this before
// anything can read a key, show a message or load a file.
static void connect_floors() {
    // text/hooks.hh: bindings, file reading, the abort key, the message line
    run_binding = execkey;
    read_buffer_file = readin;
    drop_bindings = unbind_buf;
    abort_asked = abort_waiting;
    show_message = mlwrite;
    show_failure = mlabort;
    ask_yes_no = mlyesno;
    // host/: size changes and job control, locks, rescue files, the cursor around a shell
    adopt_size = adopt_new_size;
    show_new_size = show_size_now;
    show_again = show_everything_again;
    lock_ask = mlyesno;
    lock_redraw = update;
    rescue_cipher = rescue_encipher;
    rescue_line_end = lterm;
    park_cursor = movecursor;
    // display/: the pop-up's key and the screen commands' prompt
    pop_key = tgetc;
    screen_reply = mlreply;
    // input/: keyboard macros, the command-name table, command-line answers
    kbd_replay = replay_key;
    kbd_record = record_key;
    binding_of = getbind;
    command_named = fncmatch;
    command_table = command_names;
    cmdline_answer = cmdline_arg;
    // macro/: the binding table's names and lookups
    find_on_path = flook;
    bound_command = transbind;
    bound_name = getfname;
    bind_by_name = set_key;
    // search/: the shipped language definitions
    run_own_file = run_shipped;
}

static int hook_failures = 0;  // the command hook's failures in a row

int edinit(const char* name) {
    connect_floors();
    kill_init();
    basic_init();
    initkeys();
    word_init();
    kbd_init();
    search_init();
    syntax_init();
    for (keybinding* hp : {&cmdhook, &readhook, &writehook, &bufhook, &exbhook, &exithook})
        *hp = keybinding{0, BIND_CMD, nullproc, nullptr};
    hook_failures = 0;
    wraphook = keybinding{0, BIND_CMD, wrapword, nullptr};
    ab_init();

    buffer* bp = bfind(name, TRUE, 0);
    blistp = bfind("[Buffers]", TRUE, BUF_INVISIBLE);
    slistp = bfind("[Screens]", TRUE, BUF_INVISIBLE);
    ulistp = bfind("[Undos]", TRUE, BUF_INVISIBLE);
    if (!bp || !blistp) {
        meexit(1);
        return FALSE;
    }
    first_screen = nullptr;
    screen* sp = init_screen("MAIN", bp);
    if (!sp) {
        meexit(1);
        return FALSE;
    }
    curbp = bp;
    wheadp = curwp = sp->cur_window = sp->first_window;
    return TRUE;
}

void edfree() {
    while (first_screen) {
        screen* sp = first_screen;
        first_screen = sp->next;
        free_screen(sp);
    }
    while (bheadp)
        bfree(bheadp);
    syntax_free();
    kill_free();
    ab_clean();
    search_free();
    tags_free();
    curbp = nullptr;
    curwp = wheadp = nullptr;
    blistp = slistp = ulistp = nullptr;
}

// Reads a decimal number, with an optional sign, from the start of s. One too large for an
// int stays at the largest (or most negative) one rather than wrapping to a small line.
static int argnum(const char* s) {
    long v = std::strtol(s, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

namespace {

// What the options say about the file names that follow them.
struct file_options {
    bool view = false;
    bool crypt = false;
    char key[NKEY] = {};  // the stored (enciphered) form
};

// Draws the whole screen, which clears the message line, and shows the last message again.
void redraw_keeping_message() {
    char msg[NSTRING];
    bytecopy(msg, lastmesg, NSTRING - 1);
    update(TRUE);
    mlforce(msg);
}

// Makes the not-yet-read buffer of a file named on the command line.
buffer* file_arg_buffer(const char* name, const file_options& opt) {
    if (file_name_too_long(name)) return nullptr;
    char bname[NBUFN];
    makename(bname, name);
    unqname(bname);
    buffer* bp = bfind(bname, TRUE, 0);
    if (!bp) return nullptr;
    bytecopy(bp->file_name, name, NFILEN - 1);
    bp->active = 0;
    stamp_file(bp, name);  // how the next names are compared with it; reading stamps again
    if (opt.view) bp->modes |= MDVIEW;
    if (opt.crypt) {
        bp->modes |= MDCRYPT;
        std::memcpy(bp->crypt_key, opt.key, NKEY);
    }
    return bp;
}

// Makes the buffer of a file named on the command line, remembering the first one made.
void name_file(const char* arg, const file_options& opt, buffer*& first) {
    if (file_name_too_long(arg)) return;
    buffer* bp = file_buffer(arg);  // a file named twice, however written, has one buffer
    if (!bp) bp = file_arg_buffer(arg, opt);
    if (!first) first = bp;
}

// The key of -k enciphered with itself from the reset cipher, as it is stored.
void store_option_key(const char* plain, char* key) {
    crypt_store_key(plain, key);
    key[NKEY - 1] = 0;
}

}  // namespace

// "-iNAME VALUE": sets the variable NAME as "set" does. TRUE when VALUE was used; an unknown
// name is reported and VALUE is left to be read as an argument of its own.
static bool set_option_var(const char* name, const char* value) {
    char vname[NVSIZE + 2];
    bytecopy(vname, name, NVSIZE + 1);
    var_ref ref;
    findvar(vname, &ref, sizeof vname, 2);
    if (ref.kind < 0) {
        mlwrite("%%No such variable as '%s'", vname);
        return false;
    }
    if (!value) return false;
    svar(&ref, value);
    return true;
}

// The text form of the first key other than except bound to fn into buf (16 bytes); false
// when there is none.
static bool key_for(cmdfn fn, int except, char* buf) {
    for (const keybinding* kp = keytab; kp->type != BIND_NONE; ++kp)
        if (kp->type == BIND_CMD && kp->fn == fn && kp->code != except && !(kp->code & MOUS)) {
            cmdstr(kp->code, buf);
            return true;
        }
    return false;
}

// A new user's first screen: which keys give help and leave, as the bindings now stand.
static void show_first_hint() {
    constexpr int f1 = SPEC | '1';
    const keybinding* kp = getbind(f1);
    bool f1_helps = kp && kp->type == BIND_CMD && kp->fn == help;
    char key[16], helps[40], leave[16];
    bool other = key_for(help, f1, key);
    if (f1_helps && other)
        std::snprintf(helps, sizeof helps, "F1 or %s", key);
    else
        bytecopy(helps, f1_helps ? "F1" : other ? key : "M-X help", sizeof helps - 1);
    if (!key_for(quit, 0, leave)) bytecopy(leave, "M-X exit-vexil", sizeof leave - 1);
    mlwrite("[%s for help, %s to leave]", helps, leave);
}

int dcline(int argc, char** argv, int firstflag) {
    exec_error = FALSE;
    disphigh = FALSE;
    lterm[0] = 0;
    file_options opt;
    int goto_line = 1, goto_col = 1;
    bool go = false, search = false;
    buffer* first = nullptr;
    bool errfile = false, started = false;
    bool names_only = false;  // after "--" every argument is a file name
    bool dash = false;        // "-": the text piped in goes into "main"
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!names_only && std::strcmp(arg, "--") == 0) {
            names_only = true;
        } else if (!names_only && std::strcmp(arg, "-") == 0) {
            dash = true;
        } else if (names_only) {
            name_file(arg, opt, first);
        } else if (arg[0] == '-') {
            switch (arg[1] | 0x20) {
                case 'c':
                    opt.view = false;
                    break;
                case 'v':
                    opt.view = true;
                    break;
                case 'g':
                    go = true;
                    goto_line = argnum(arg + 2);
                    break;
                case 'p':
                    go = true;
                    goto_col = argnum(arg + 2);
                    break;
                case 'k':
                    opt.crypt = true;
                    store_option_key(arg + 2, opt.key);
                    // Other users can read our arguments for as long as we run.
                    std::memset(argv[i] + 2, 0, std::strlen(argv[i] + 2));
                    break;
                case 'r':
                    restflag = TRUE;
                    break;
                case 'e':
                    errfile = true;
                    break;
                case 'i':
                    if (set_option_var(arg + 2, i + 1 < argc ? argv[i + 1] : nullptr)) ++i;
                    break;
                case 's':
                    search = true;
                    bytecopy(pat, arg + 2, NPAT - 1);
                    setjtable();
                    mcclear();
                    rmcclear();
                    break;
                default:
                    break;  // other options arrive with the subsystems they drive
            }
        } else if (arg[0] == '+') {
            go = true;
            goto_line = argnum(arg + 1);
        } else if (arg[0] == '@') {
            if (startup(arg + 1) == TRUE) started = true;
        } else {
            name_file(arg, opt, first);
        }
    }
    if (errfile && startup("error.cmd") == TRUE) started = true;
    if (firstflag && !started) startup("");
    if (firstflag) {
        buffer* mainbp = bfind("main", FALSE, 0);
        bool piped = piped_input >= 0 && (dash || !first) && mainbp;
        if (piped) {
            swbuffer(mainbp);
            read_piped(piped_input);
            piped_input = -1;
            mainbp->modes |= gmode;
            redraw_keeping_message();
        } else if (first && (gflags & GFL_READFIRST)) {
            swbuffer(first);
            first->modes |= gmode;
            redraw_keeping_message();
            if (mainbp && mainbp != first) zotbuf(mainbp);
        } else if (mainbp) {
            mainbp->modes |= gmode;
            upmode();  // a start-up file may have set modes
            if (!first && !mpresf) show_first_hint();
            if (mpresf) redraw_keeping_message();  // a refused argument's message, the hint
        }
    }
    if (firstflag && piped_input >= 0) close(piped_input);  // text no buffer takes
    piped_input = -1;
    if (go && search) {
        update(FALSE);
        mlwrite("[Can not search and goto at the same time!]");
    } else if (go) {
        if (gotoline(TRUE, goto_line) != TRUE || forwchar(FALSE, goto_col - 1) != TRUE) {
            update(FALSE);
            mlwrite("[Bogus goto argument]");
        }
    } else if (search && forwhunt(FALSE, 0) != TRUE) {
        update(FALSE);
    }
    return TRUE;
}

// ---- the command loop

// Appends a typed digit to a numeric argument; a count too large for an int stays at the
// largest one rather than wrapping around.
static int add_digit(int n, int d) { return n > (INT_MAX - d) / 10 ? INT_MAX : n * 10 + d; }

// Shows the numeric argument being typed.
static void showarg(int n) { mlwrite("Arg: %d", n); }

static int command_status = TRUE;  // what the last key's command returned

// "Esc 1 2": the digits, and one leading minus, typed after the meta key; rest is the
// first of them without its META bit. The key after them is the command key.
static key_arg meta_digits(int rest) {
    int key = rest, n = 0, sign = 1;
    while ((key >= '0' && key <= '9') || key == '-') {
        if (key == '-') {
            if (sign == -1 || n != 0) break;
            sign = -1;
        } else {
            n = add_digit(n, key - '0');
        }
        if (n == 0 && sign == -1)
            mlwrite("Arg:");
        else
            showarg(n * sign);
        key = get_key();
    }
    return {key, TRUE, n * sign};
}

// The universal-argument key: 4, multiplied by 4 with each repeat, or the digits (and one
// leading minus) typed after it. The key after them is the command key.
static key_arg universal_argument() {
    int n = 4;
    showarg(4);
    int state = 0;  // 0 nothing typed, 1 digits, -1 minus
    int key;
    for (;;) {
        key = get_key();
        if (key == reptc) {
            long p = 4L * n;
            bool fits = p >= -2147483648L && p <= 2147483647L;
            int q = fits ? static_cast<int>(p) : 0;
            n = fits && ((n > 0 && q > 0) || (n <= 0 && q <= 0)) ? q : 1;
        } else if (key == '-') {
            if (state != 0) break;
            state = -1;
            n = 0;
        } else if (key >= '0' && key <= '9') {
            if (state == 0) {
                state = 1;
                n = 0;
            }
            n = add_digit(n, key - '0');
        } else {
            break;
        }
        showarg(state == -1 ? (n == 0 ? -1 : -n) : n);
    }
    if (state == -1) n = n == 0 ? -1 : -n;
    return {key, TRUE, n};
}

key_arg gather_argument(int key) {
    key_arg typed{key, FALSE, 1};
    if (prefix && is_char_key(key)) typed.key = lead_byte(key);  // a prefixed letter: unbound
    if (prefix && key >= KEY_EVENT && !is_char_key(key)) {
        prefix = 0;  // a paste after a prefix key stays a paste
    } else if (prefix) {
        int c = typed.key & 0xFF;
        if (is_lower(c)) typed.key = (typed.key & ~0xFF) | upperc(c);
        typed = {typed.key | prefix, predef, prenum};
        prefix = 0;
    }
    if ((typed.key & META) && !getbind(typed.key)) {
        int rest = typed.key & ~META;
        if (rest == '-' || (rest >= '0' && rest <= '9')) typed = meta_digits(rest);
    }
    if (typed.key == reptc) typed = universal_argument();
    return typed;
}

// After an execution error: the reports, and a pause until a key. The key is taken, unless
// keep is set, when it is handed on as the next key.
static void pause_after_error(bool keep) {
    if (keep) update(FALSE);  // what the last key did shows behind the reports
    // The reports stand above the message line, as the line feed opening each would leave
    // them on a terminal that scrolls.
    show_reports();
    mlforce("\n--- Press any key to Continue ---");
    if (keep) {  // read as it comes, so that a recording keeps it once, when it is read again
        charpending = term.get_char();
        cpending = TRUE;
    } else {
        get_key();  // whole: a function key's or a click's bytes are no keys of their own
    }
    forget_reports();
    sgarbf = TRUE;
    update(FALSE);
    mlferase();
    exec_error = FALSE;
}

// Runs the command hook. A hook that fails must not lock the user out: its pause keeps the
// key that ends it, and a hook that fails twice in a row is unset.
static void run_command_hook() {
    int s;
    {
        scoped_restore<int> kept(lastflag);  // the hook is no command of the user's
        s = execkey(&cmdhook, FALSE, 1);
    }
    hook_failures = s == TRUE ? 0 : hook_failures + 1;
    if (hook_failures < 2) {
        if (exec_error) pause_after_error(true);
        return;
    }
    hook_failures = 0;
    cmdhook = keybinding{0, BIND_CMD, nullproc, nullptr};
    forget_reports();
    exec_error = FALSE;
    mlwrite("[$cmdhook failed twice and was unset]");
}

int editloop() {
    lastflag = 0;
    for (;;) {
        if (exec_error) pause_after_error(false);
        if (eexitflag) return eexitval;

        run_command_hook();

        if (timeflag && !typahead()) {
            char now[6];
            if (std::strcmp(getdtime(now), lasttime) != 0) upmode();
        }
        if (posflag && !typahead()) upmode();
        if (winch_flag) winch_new_size();

        update(FALSE);
        disinp = discmd = TRUE;

        int key = get_key();
        if (mpresf) {
            mlerase();
            update(FALSE);
        }
        key_arg typed = gather_argument(key);
        command_status = execute(typed.key, typed.f, typed.n);
        // A replayed command that fails stops the replay, as a failing line stops a
        // procedure: what follows would work at the wrong place.
        if (command_status != TRUE) kbd_halt();
#ifdef VEXIL_CHECKS
        char keytext[NSTRING] = "key ";
        cmdstr(typed.key, keytext + 4);
        check_after_command(keytext);
#endif
    }
}

int last_command_status() { return command_status; }

// Inserts n typed characters (each the len bytes at seq); in C mode a closing brace lines
// up and '#' goes to column 0.
static int insert_typed(int n, const char* seq, int len) {
    if (len == 1 && (curbp->modes & MDCMOD)) {
        if (seq[0] == '}') return insbrace(n, '}');
        if (seq[0] == '#') return inspound();
    }
    return linsert_chars(n, seq, len);
}

// Over the character at the point, in OVER or REP mode: TRUE when the typed one replaces
// it (in OVER mode a tab stays until the typing reaches its last column).
static bool replaces_under() {
    int under = lgetc(curwp->dot_line, curwp->dot_offset);
    if ((curbp->modes & MDOVER) && !(curbp->modes & MDREPL) && under == '\t' && tabsize != 0)
        return getccol(FALSE) % tabsize == tabsize - 1;
    return true;
}

// Takes the character at the point out, before the typed one replaces it.
static void remove_under() {
    undo_insert(CPOS, 0, nullptr);
    ldelete(lnext(curwp->dot_line, curwp->dot_offset) - curwp->dot_offset, FALSE);
}

// A typed word character joins the abbreviations' typed word, whole when it is a UTF-8
// sequence; any other typed key first expands the word.
static void abbrev_typed(int key) {
    char seq[4] = {static_cast<char>(key & 0xFF)};
    int len = is_char_key(key) ? key_bytes(key, seq) : 1;
    if (!seq_in_word(seq, len)) {
        ab_expand();
        return;
    }
    for (int i = 0; i < len; ++i)
        ab_save(static_cast<unsigned char>(seq[i]));
}

int execute(int key, int f, int n) {
    show_matches(false);  // a search shows them again
    if (key == KEY_PASTE) {
        thisflag = 0;
        int status = insert_paste();
        lastflag = thisflag;
        return status;
    }
    if (const keybinding* kp = getbind(key)) {
        ab_expand();
        if (kp->type == BIND_CMD && (kp->fn == meta || kp->fn == cex)) return execkey(kp, f, n);
        thisflag = 0;
        int status = execkey(kp, f, n);
        lastflag = thisflag;
        return status;
    }

    // A character typed as a UTF-8 sequence is never a fence, a wrapping space or unbound.
    bool wide = is_char_key(key);
    int ch = key & 0xFF;
    if (!wide && key == 'q' && is_help(curbp)) return close_help();
    if (!wide && (key & MOUS)) {
        lastflag = 0;  // a mouse event nothing is bound to: a click is no typing mistake
        return FALSE;
    }
    abbrev_typed(key);
    if (!wide && key == ' ' && (curbp->modes & MDWRAP) && fillcol > 0 && n >= 0 &&
        getccol(FALSE) > fillcol && !(curbp->modes & MDVIEW))
        execkey(&wraphook, FALSE, 1);
    if (!wide && (key < 0x20 || key > 0xFF)) {
        term.beep();
        mlwrite("[Key not bound]");
        lastflag = 0;
        return FALSE;
    }
    if (n <= 0) {
        lastflag = 0;
        return n == 0 ? TRUE : FALSE;
    }

    thisflag = 0;
    char seq[4];
    int len = key_bytes(key, seq);
    int status = TRUE;
    if ((curbp->modes & (MDOVER | MDREPL)) && curwp->dot_offset < llength(curwp->dot_line)) {
        while (n > 0 && curwp->dot_offset < llength(curwp->dot_line) && status == TRUE) {
            if (replaces_under()) remove_under();
            status = insert_typed(1, seq, len);
            --n;
        }
    }
    if (n > 0 && status == TRUE) status = insert_typed(n, seq, len);
    if ((curbp->modes & MDABBR) && ab_quick && ab_lookup(ab_word)) ab_expand();
    if (!wide && (curbp->modes & MDCMOD) && (ch == '}' || ch == ')' || ch == ']')) fmatch(ch);
    if ((curbp->modes & MDASAVE) && --gacount <= 0) {
        upscreen(FALSE, 0);
        filesave(FALSE, 0);
        gacount = gasave;
    }
    lastflag = thisflag;
    return status;
}

// ---- leaving

static char exit_message[NSTRING];  // what leaving could not do, for after the terminal

int quit(int f, int n) {
    if (f == FALSE && anycb()) {
        int s = mlyesno("Modified buffers exist. Leave anyway");
        if (s != TRUE) {
            mlerase();
            return s;
        }
    }
    // The locks are given back only once the exit hook has let the exit stand.
    meexit(f ? n : 0);
    mlerase();
    return TRUE;
}

int quickexit(int f, int n) {
    buffer* oldcb = curbp;
    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if (!(bp->flags & BUF_CHANGED) || (bp->flags & BUF_INVISIBLE)) continue;
        curbp = bp;
        mlwrite("[Saving %s]", bp->file_name);
        mlwrite("\n");
        int s = filesave(f, n);
        if (s != TRUE) {
            curbp = oldcb;
            return s;
        }
    }
    curbp = oldcb;
    quit(f, n);
    return TRUE;
}

int suspend_vexil(int, int) {
    mlerase();
    movecursor(term.nrows, 0);
    if (suspend_editor() == TRUE) return TRUE;
    mlwrite("[No job control: the editor cannot be suspended here]");
    return FALSE;
}

int nullproc(int, int) { return TRUE; }

int unarg(int, int) { return TRUE; }

// ---- the process

namespace {

struct option_help {
    const char* form;
    const char* meaning;
};

// What --help lists, one row per option, in the order a user reaches for them.
constexpr std::array<option_help, 14> usage_rows = {{
    {"+N, -gN", "start at line N of the first file"},
    {"-pN", "start at column N"},
    {"-v", "open the files that follow read-only (VIEW mode)"},
    {"-c", "open the files that follow for changing again"},
    {"-kKEY", "read and write the files that follow enciphered with KEY"},
    {"-r", "restricted: no shell commands, no other files than those named"},
    {"-sTEXT", "start at the first match of TEXT"},
    {"-e", "run error.cmd instead of .vexilrc"},
    {"-i$VAR VALUE", "set the variable $VAR (or %VAR) to VALUE"},
    {"@FILE", "run FILE as the start-up file instead of .vexilrc"},
    {"-", "edit the text piped in (also when no file is named)"},
    {"--", "every argument after it is a file name"},
    {"-h, --help", "show this text and leave"},
    {"--version", "show the version and leave"},
}};

void print_usage() {
    std::printf(
        "Usage: vexil [OPTION]... [FILE]...\n"
        "Edit the FILEs, each in a buffer of its own; the first is shown.\n\n");
    for (const option_help& o : usage_rows)
        std::printf("  %-18s %s\n", o.form, o.meaning);
    std::printf(
        "\nLetters after - may be given in either case. Inside the editor M-? shows "
        "the keys,\n^X^C leaves. The -k cipher keeps files from casual reading; it is not "
        "encryption\nto trust with secrets.\n");
}

// The options that answer without starting the editor, up to "--": the exit status when one
// was given (or a long option is not known), otherwise -1.
int front_door(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        bool short_help = std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-H") == 0;
        if (!short_help && std::strncmp(arg, "--", 2) != 0) continue;
        if (short_help || std::strcmp(arg, "--help") == 0) {
            print_usage();
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("vexil %s\n", vexil_version);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        std::fprintf(stderr, "vexil: unknown option %s (vexil --help lists the options)\n", arg);
        return 2;
    }
    return -1;
}

}  // namespace

int vexil_main(int argc, char** argv) {
    if (int status = front_door(argc, argv); status >= 0) return status;
    // No SA_RESTART: a blocked read must end so that the new size is acted on at once.
    struct sigaction sa {};
    sa.sa_handler = winch_changed;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);  // a file size limit fails the write instead of killing us
    termcap_install();
    int status;
    if (start_core("") == TRUE) {
        dcline(argc, argv, TRUE);
        status = editloop();
    } else {
        status = eexitval;
    }
    for (;;) {
        eexitflag = FALSE;
        execkey(&exithook, FALSE, 1);
        if (gflags & GFL_EXIT) break;
        eexitflag = FALSE;
        status = editloop();
    }
    eexitflag = TRUE;
    // Every way out gives the locks back, now that the exit stands: an exit hook that
    // cancelled it kept the files locked. A lock that could not be given back is told again
    // once the terminal is the user's, where it stays readable after the editor is gone.
    if (lockrel() != TRUE) bytecopy(exit_message, lastmesg, NSTRING - 1);
    stop_core();
    if (exit_message[0]) std::fprintf(stderr, "%s\n", exit_message);
    return status;
}

}  // namespace vexil
