// Command lines: the token scanner, one command line with its repeat count, and the
// arguments that prompts take from the running line. Values are the eval module's.
#include "macro/exec.hh"

#include <cstring>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/display.hh"
#include "input/input.hh"
#include "macro/eval.hh"
#include "macro/vars.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"

namespace vexil {

const char* execstr;
int execlevel;
int cmdstatus = TRUE;
int macbug;

// ---- tokens

// The character a tilde makes of the one after it.
static char tilde_escape(char c) {
    switch (c) {
        case 'n':
        case 'r':
            return '\r';
        case 'l':
            return '\n';
        case 't':
            return '\t';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'e':
            return 0x1B;
        default:
            return c;
    }
}

const char* token(const char* src, char* dst, int capacity) {
    while (*src == ' ' || *src == '\t')
        ++src;
    int n = 0;
    bool quoted = false;
    auto put = [&](char c) {
        if (n < capacity - 1) dst[n++] = c;
    };
    while (*src) {
        char c = *src++;
        if (c == '~') {
            if (!*src) break;  // a tilde at the very end is dropped
            put(tilde_escape(*src++));
            continue;
        }
        if (quoted) {
            if (c == '"') break;
        } else {
            if (c == ' ' || c == '\t') break;
            if (c == '"') quoted = true;
        }
        put(c);
    }
    dst[n] = 0;
    return src;
}

// ---- arguments

int cmdline_arg(char* dst, int size) {
    char tok[NSTRING];
    execstr = token(fixnull(execstr), tok, size < NSTRING ? size : NSTRING);
    const char* value = getval(tok);
    if (!value) return FALSE;
    bytecopy(dst, value, size - 1);
    return TRUE;
}

int macarg(char* dst) {
    scoped_restore<int> cl(clexec, TRUE);
    return cmdline_arg(dst, NSTRING);
}

// ---- command lines

// TRUE when a value names a command or procedure rather than giving a repeat count.
static bool plain_word(const char* v) { return *v && !std::strchr("0123456789!\"#$%&*@", *v); }

int docmd(const char* cline) {
    if (execlevel) return TRUE;
    scoped_restore<const char*> saved(execstr, cline);
    lastflag = thisflag;
    thisflag = 0;

    char name[NSTRING];
    int s = macarg(name);
    if (s != TRUE) return s;
    int f = FALSE, n = 1;
    if (!plain_word(name)) {
        n = asc_int(fixnull(getval(name)));
        f = TRUE;
        s = macarg(name);
        if (s != TRUE) return s;
    }
    if (cmdfn fn = fncmatch(name)) {
        scoped_restore<int> cl(clexec, TRUE);
        s = fn(f, n);
    } else {
        mlwrite("[No such function]");
        return FALSE;
    }
    cmdstatus = s;
    return s;
}

// ---- commands

int execcmd(int, int) {
    char cline[NSTRING];
    int s = mlreply(": ", cline, NSTRING);
    if (s != TRUE) return s;
    execlevel = 0;
    return docmd(cline);
}

int namedcmd(int f, int n) {
    if (clexec) {
        char tok[NSTRING];
        execstr = token(fixnull(execstr), tok, NSTRING);
        const char* v = fixnull(getval(tok));
        if (std::strcmp(v, errorm) == 0) return FALSE;
        if (cmdfn fn = fncmatch(v)) {
            scoped_restore<int> cl(clexec, FALSE);
            return fn(f, n);
        }
    } else if (cmdfn fn = getname(": ")) {
        return fn(f, n);
    }
    mlwrite("[No such function]");
    return FALSE;
}

void exec_init() {
    execstr = nullptr;
    execlevel = 0;
    cmdstatus = TRUE;
    cmdline_answer = cmdline_arg;
}

}  // namespace vexil
