// Key codes, the binding table with its defaults, the command-name table and the running of
// bindings. The commands that change and describe bindings live here too as they are built.
#include "dispatch/bind.hh"

#include <array>
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "dispatch/main.hh"
#include "display/display.hh"
#include "display/window.hh"
#include "host/keyboard.hh"
#include "input/input.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "text/buffer.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

keybinding keytab[NBINDS];

// A filter in front of the table: a code whose bit is clear is bound to nothing, so a typed
// letter is found unbound at once instead of after a walk of the whole table. Every code in
// the table has its bit set; a bit may stay set after its binding goes (the walk decides).
static std::bitset<0x10000> maybe_bound;

static size_t filter_bit(int code) { return static_cast<unsigned>(code ^ (code >> 16)) & 0xFFFFu; }

name_table_view command_names() { return {names, numfunc}; }

const char* namval(int i) { return names[i].name; }

cmdfn fncmatch(const char* name) {
    int i = binary(name, namval, numfunc, NSTRING);
    return i < 0 ? nullptr : names[i].fn;
}

// ---- the default bindings, in table order; one is installed once its command exists
struct default_binding {
    int code;
    const char* name;
};
static constexpr default_binding default_bindings[] = {
    {0x141, "beginning-of-line"},           // ^A
    {0x142, "backward-character"},          // ^B
    {0x143, "insert-space"},                // ^C
    {0x144, "delete-next-character"},       // ^D
    {0x145, "end-of-line"},                 // ^E
    {0x146, "forward-character"},           // ^F
    {0x147, "abort-command"},               // ^G
    {0x148, "delete-previous-character"},   // ^H
    {0x149, "handle-tab"},                  // ^I
    {0x14A, "newline-and-indent"},          // ^J
    {0x14B, "kill-to-end-of-line"},         // ^K
    {0x14C, "clear-and-redraw"},            // ^L
    {0x14D, "newline"},                     // ^M
    {0x14E, "next-line"},                   // ^N
    {0x14F, "open-line"},                   // ^O
    {0x150, "previous-line"},               // ^P
    {0x151, "quote-character"},             // ^Q
    {0x152, "search-reverse"},              // ^R
    {0x153, "search-forward"},              // ^S
    {0x154, "transpose-characters"},        // ^T
    {0x155, "universal-argument"},          // ^U
    {0x156, "next-page"},                   // ^V
    {0x157, "kill-region"},                 // ^W
    {0x158, "ctlx-prefix"},                 // ^X
    {0x159, "yank"},                        // ^Y
    {0x15A, "previous-page"},               // ^Z
    {0x15B, "meta-prefix"},                 // ^[
    {0x15C, "search-forward"},              // ^(backslash)
    {0x15E, "quote-character"},             // ^^
    {0x15F, "undo"},                        // ^_
    {0x541, "append-file"},                 // ^X^A
    {0x542, "list-buffers"},                // ^X^B
    {0x543, "exit-vexil"},                  // ^X^C
    {0x544, "detab-region"},                // ^X^D
    {0x545, "entab-region"},                // ^X^E
    {0x546, "find-file"},                   // ^X^F
    {0x549, "insert-file"},                 // ^X^I
    {0x54B, "macro-to-key"},                // ^X^K
    {0x54C, "case-region-lower"},           // ^X^L
    {0x54D, "delete-mode"},                 // ^X^M
    {0x54E, "move-window-down"},            // ^X^N
    {0x54F, "delete-blank-lines"},          // ^X^O
    {0x550, "move-window-up"},              // ^X^P
    {0x551, "suspend-vexil"},               // ^X^Q
    {0x552, "read-file"},                   // ^X^R
    {0x553, "save-file"},                   // ^X^S
    {0x554, "trim-region"},                 // ^X^T
    {0x555, "case-region-upper"},           // ^X^U
    {0x556, "view-file"},                   // ^X^V
    {0x557, "write-file"},                  // ^X^W
    {0x558, "exchange-point-and-mark"},     // ^X^X
    {0x55A, "shrink-window"},               // ^X^Z
    {0x55C, "save-file"},                   // ^X^(backslash)
    {0x43F, "describe-key"},                // ^X?
    {0x421, "shell-command"},               // ^X!
    {0x440, "pipe-command"},                // ^X@
    {0x423, "filter-buffer"},               // ^X#
    {0x424, "execute-program"},             // ^X$
    {0x43D, "buffer-position"},             // ^X=
    {0x428, "begin-macro"},                 // ^X(
    {0x429, "end-macro"},                   // ^X)
    {0x43C, "narrow-to-region"},            // ^X<
    {0x43E, "widen-from-region"},           // ^X>
    {0x45E, "grow-window"},                 // ^X^
    {0x420, "remove-mark"},                 // ^X(space)
    {0x430, "delete-window"},               // ^X0
    {0x431, "delete-other-windows"},        // ^X1
    {0x432, "split-current-window"},        // ^X2
    {0x441, "set"},                         // ^XA
    {0x442, "select-buffer"},               // ^XB
    {0x443, "i-shell"},                     // ^XC
    {0x445, "execute-macro"},               // ^XE
    {0x447, "display"},                     // ^XG
    {0x44B, "delete-buffer"},               // ^XK
    {0x44D, "add-mode"},                    // ^XM
    {0x44E, "change-file-name"},            // ^XN
    {0x44F, "next-window"},                 // ^XO
    {0x450, "previous-window"},             // ^XP
    {0x452, "reverse-incremental-search"},  // ^XR
    {0x453, "incremental-search"},          // ^XS
    {0x455, "list-undos"},                  // ^XU
    {0x457, "resize-window"},               // ^XW
    {0x458, "next-buffer"},                 // ^XX
    {0x459, "cycle-ring"},                  // ^XY
    {0x45A, "grow-window"},                 // ^XZ
    {0x343, "count-words"},                 // M-^C
    {0x345, "execute-procedure"},           // M-^E
    {0x346, "goto-matching-fence"},         // M-^F
    {0x347, "goto-mark"},                   // M-^G
    {0x348, "delete-previous-word"},        // M-^H
    {0x33F, "delete-previous-word"},        // M-^? (Alt-Backspace)
    {0x34B, "unbind-key"},                  // M-^K
    {0x34C, "redraw-display"},              // M-^L
    {0x34D, "delete-global-mode"},          // M-^M
    {0x34E, "name-buffer"},                 // M-^N
    {0x352, "query-replace-string"},        // M-^R
    {0x353, "execute-file"},                // M-^S
    {0x356, "scroll-next-down"},            // M-^V
    {0x355, "delete-undos"},                // M-^U
    {0x357, "kill-paragraph"},              // M-^W
    {0x358, "execute-command-line"},        // M-^X
    {0x359, "delete-kill-ring"},            // M-^Y
    {0x35A, "scroll-next-up"},              // M-^Z
    {0x35C, "execute-file"},                // M-^(backslash)
    {0x35B, "hide-matches"},                // M-^[ (Esc Esc)
    {0x220, "set-mark"},                    // M-(space)
    {0x23F, "help"},                        // M-?
    {0x221, "redraw-display"},              // M-!
    {0x229, "indent-region"},               // M-)
    {0x228, "undent-region"},               // M-(
    {0x22E, "set-mark"},                    // M-.
    {0x23E, "end-of-file"},                 // M->
    {0x23C, "beginning-of-file"},           // M-<
    {0x27E, "unmark-buffer"},               // M-~
    {0x25F, "redo"},                        // M-_ (undo is ^_)
    {0x241, "apropos"},                     // M-A
    {0x242, "previous-word"},               // M-B
    {0x243, "case-word-capitalize"},        // M-C
    {0x244, "delete-next-word"},            // M-D
    {0x245, "set-encryption-key"},          // M-E
    {0x246, "next-word"},                   // M-F
    {0x247, "goto-line"},                   // M-G
    {0x24B, "bind-to-key"},                 // M-K
    {0x24C, "case-word-lower"},             // M-L
    {0x24D, "add-global-mode"},             // M-M
    {0x24E, "next-paragraph"},              // M-N
    {0x250, "previous-paragraph"},          // M-P
    {0x251, "fill-paragraph"},              // M-Q
    {0x252, "replace-string"},              // M-R
    {0x255, "case-word-upper"},             // M-U
    {0x256, "previous-page"},               // M-V
    {0x257, "copy-region"},                 // M-W
    {0x258, "execute-named-command"},       // M-X
    {0x259, "yank-pop"},                    // M-Y
    {0x25A, "quick-exit"},                  // M-Z
    {0x4042, "list-screens"},               // A-B
    {0x4043, "cycle-screens"},              // A-C
    {0x4044, "delete-screen"},              // A-D
    {0x4046, "find-screen"},                // A-F
    {0x404E, "rename-screen"},              // A-N
    {0x4052, "hunt-backward"},              // A-R
    {0x4053, "hunt-forward"},               // A-S
    {0x83C, "beginning-of-file"},           // FN<
    {0x850, "previous-line"},               // FNP
    {0x85A, "previous-page"},               // FNZ
    {0x842, "backward-character"},          // FNB
    {0x84C, "redraw-display"},              // FNL
    {0x846, "forward-character"},           // FNF
    {0x83E, "end-of-file"},                 // FN>
    {0x84E, "next-line"},                   // FNN
    {0x856, "next-page"},                   // FNV
    {0x843, "insert-space"},                // FNC
    {0x844, "delete-next-character"},       // FND
    {0x942, "previous-word"},               // FN^B
    {0x946, "next-word"},                   // FN^F
    {0x95A, "previous-paragraph"},          // FN^Z
    {0x956, "next-paragraph"},              // FN^V
    {0x831, "help"},                        // FN1 (F1)
    {0x1061, "mouse-press"},                // MSa
    {0x1062, "mouse-release"},              // MSb
    {0x106D, "mouse-drag"},                 // MSm
    {0x1075, "mouse-wheel-up"},             // MSu
    {0x1076, "mouse-wheel-down"},           // MSv
    {0x13F, "delete-previous-character"},   // ^?
};
static_assert(std::size(default_bindings) == 164);

int nbinds() {
    int n = 0;
    while (n < NBINDS && keytab[n].type != BIND_NONE)
        ++n;
    return n;
}

void initkeys() {
    int n = 0;
    for (const default_binding& d : default_bindings)
        if (cmdfn fn = fncmatch(d.name)) keytab[n++] = keybinding{d.code, BIND_CMD, fn, nullptr};
    for (; n < NBINDS; ++n)
        keytab[n] = keybinding{};
    maybe_bound.reset();
    for (const keybinding* kp = keytab; kp->type != BIND_NONE; ++kp)
        maybe_bound.set(filter_bit(kp->code));
}

keybinding* getbind(int code) {
    if (!maybe_bound.test(filter_bit(code))) return nullptr;
    for (keybinding* kp = keytab; kp->type != BIND_NONE; ++kp)
        if (kp->code == code) return kp;
    return nullptr;
}

const char* getfname(const keybinding* kp) {
    if (!kp) return nullptr;
    if (kp->type == BIND_CMD) {
        for (int i = 0; i < numfunc; ++i)
            if (names[i].fn == kp->fn) return names[i].name;
        return nullptr;
    }
    if (kp->type == BIND_BUF) return kp->buf->buf_name;
    return nullptr;
}

int addbind(int code, int type, cmdfn fn, buffer* bp) {
    if (keybinding* kp = getbind(code)) {
        *kp = keybinding{code, type, fn, bp};
        return TRUE;
    }
    int n = nbinds();
    if (n >= NBINDS - 1) {
        mlwrite("Binding table FULL!");
        return FALSE;
    }
    keytab[n] = keybinding{code, type, fn, bp};
    keytab[n + 1] = keybinding{};
    maybe_bound.set(filter_bit(code));
    return TRUE;
}

int unbindchar(int code) {
    keybinding* kp = getbind(code);
    if (!kp) return FALSE;
    int last = nbinds() - 1;
    *kp = keytab[last];
    keytab[last] = keybinding{};
    return TRUE;
}

// Removes every binding of the given type and target.
static void unbind_target(int type, cmdfn fn, const buffer* bp) {
    for (int i = 0; keytab[i].type != BIND_NONE;) {
        const keybinding& kb = keytab[i];
        if (kb.type == type && (type == BIND_CMD ? kb.fn == fn : kb.buf == bp))
            unbindchar(kb.code);  // the last binding moves here: look again
        else
            ++i;
    }
}

void unbind_buf(buffer* bp) { unbind_target(BIND_BUF, nullptr, bp); }

const char* transbind(char* keytext) {
    const char* name = getfname(getbind(stock(keytext)));
    return name ? name : errorm;
}

// TRUE for the hook entries: they run inside the command or key that set them off, so
// they make no command boundary of their own (a typed word stays one undo step).
static bool is_hook(const keybinding* kp) {
    for (const keybinding* hp :
         {&cmdhook, &readhook, &writehook, &bufhook, &exbhook, &wraphook, &exithook})
        if (kp == hp) return true;
    return false;
}

int execkey(const keybinding* kp, int f, int n) {
    if (kp->type == BIND_CMD) {
        if (!is_hook(kp)) undo_insert(CMND, 0, nullptr);
        return kp->fn(f, n);
    }
    int s = TRUE;
    if (kp->type == BIND_BUF)
        for (; n > 0 && s == TRUE; --n)
            s = dobuf(kp->buf);
    return s;
}

int set_key(keybinding* kp, const char* name) {
    if (!*name) {
        *kp = keybinding{};
        return TRUE;
    }
    if (cmdfn fn = fncmatch(name)) {
        *kp = keybinding{0, BIND_CMD, fn, nullptr};
        return TRUE;
    }
    if (buffer* bp = procbuf(name)) {
        *kp = keybinding{0, BIND_BUF, nullptr, bp};
        return TRUE;
    }
    mlwrite("[No such function]");
    return FALSE;
}

// ---- the binding commands

int getckey(int raw) {
    if (clexec) {
        char text[NSTRING];
        if (macarg(text) != TRUE) text[0] = 0;
        return stock(text);
    }
    // A paste or a sequence no key stands for is no key to bind or describe: the next is read.
    for (;;) {
        int key = raw ? get_key() : getcmd();
        if (key < KEY_EVENT || is_char_key(key)) return key;
    }
}

// Writes the text form of a key after what the message line shows.
static void echo_key(int code) {
    char name[16];
    ostring(cmdstr(code, name));
}

int bindtokey(int, int) {
    cmdfn fn = getname(": bind-to-key ");
    if (!fn) {
        mlwrite("[No such function]");
        return FALSE;
    }
    if (!clexec) {
        ostring(" ");
        term.flush();
    }
    // These keys are taken as they come: a prefix key cannot wait for a second one.
    int c = getckey(fn == meta || fn == cex || fn == unarg || fn == ctrlg);
    if (!clexec) {
        echo_key(c);
        term.flush();
    }

    // The argument, abort and quote commands have exactly one key each.
    int* single = nullptr;
    if (fn == unarg)
        single = &reptc;
    else if (fn == ctrlg)
        single = &abortc;
    else if (fn == fncmatch("quote-character"))
        single = &quotec;
    if (single) {
        unbind_target(BIND_CMD, fn, nullptr);
        *single = c;
    }
    if (addbind(c, BIND_CMD, fn, nullptr) != TRUE) return FALSE;
    if (fn == meta) sterm = isterm = c;
    return TRUE;
}

int macrotokey(int, int) {
    char name[NSTRING];
    int s = mlreply(": macro-to-key ", name, NBUFN - 2);
    if (s != TRUE) return s;
    buffer* bp = procbuf(name);
    if (!bp) {
        mlwrite("Macro not defined");
        return FALSE;
    }
    if (!clexec) mlwrite(": macro-to-key %s ", name);
    int c = getckey(FALSE);
    if (!clexec) {
        echo_key(c);
        term.flush();
    }
    return addbind(c, BIND_BUF, nullptr, bp);
}

int unbindkey(int, int) {
    mlwrite(": unbind-key ");
    int c = getckey(FALSE);
    echo_key(c);
    term.flush();
    if (!unbindchar(c)) {
        mlwrite("[Key not bound]");
        return FALSE;
    }
    return TRUE;
}

int deskey(int, int) {
    mlwrite(": describe-key ");
    int c = getckey(FALSE);
    echo_key(c);
    ostring(" ");
    const char* name = getfname(getbind(c));
    ostring(name ? name : "Not Bound");
    term.flush();
    return TRUE;
}

int desbind(int, int) { return buildlist(TRUE, ""); }

int apro(int, int) {
    char text[NSTRING];
    int s = mlreply("Apropos string: ", text, NSTRING - 1);
    if (s != TRUE) return s;
    return buildlist(FALSE, text);
}

namespace {

constexpr int KEYCOL = 25;  // the column where the keys of a command start

// Adds the lines of one name: the name and its first key, then the further keys on lines
// of their own under the first; a name without keys stands alone.
bool list_name(buffer* lp, const char* name, int type, cmdfn fn, const buffer* bp) {
    char text[NBUFN + KEYCOL + 16];
    int len = static_cast<int>(std::strlen(bytecopy(text, name, NBUFN - 1)));
    for (const keybinding* kp = keytab; kp->type != BIND_NONE; ++kp) {
        if (kp->type != type || (type == BIND_CMD ? kp->fn != fn : kp->buf != bp)) continue;
        while (len < KEYCOL)
            text[len++] = ' ';
        cmdstr(kp->code, text + len);
        if (addline(lp, text) != TRUE) return false;
        len = 0;
        text[0] = 0;
    }
    return len == 0 || addline(lp, text) == TRUE;
}

}  // namespace

int buildlist(int all, const char* text) {
    buffer* lp = bfind("Binding list", TRUE, BUF_INVISIBLE);
    if (!lp || bclear(lp) != TRUE) {
        mlwrite("Can not display binding list");
        return FALSE;
    }
    mlwrite("[Building binding list]");
    for (int i = 0; i < numfunc; ++i) {
        if (!all && !strinc(namval(i), text)) continue;
        if (!list_name(lp, namval(i), BIND_CMD, names[i].fn, nullptr)) return FALSE;
    }
    bool first = true;
    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if (bp->buf_name[0] != '[' || (!all && !strinc(bp->buf_name, text))) continue;
        if (!list_name(lp, bp->buf_name, BIND_BUF, nullptr, bp)) return FALSE;
        if (first && addline(lp, "") != TRUE) return FALSE;
        first = false;
    }
    wpopup(lp);
    mlerase();
    return TRUE;
}

}  // namespace vexil
