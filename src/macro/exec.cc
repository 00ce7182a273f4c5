// Command lines and executed buffers: the token scanner, one command line with its repeat
// count, the arguments that prompts take from the running line, the executor with its
// directives, procedures, command files and the stepper. Values are the eval module's.
#include "macro/exec.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "display/display.hh"
#include "edit/mode.hh"
#include "files/file.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "macro/eval.hh"
#include "macro/vars.hh"
#include "text/buffer.hh"
#include "text/check.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

const char* (*find_on_path)(const char* name, int home) = nullptr;
const char* (*bound_command)(char* keytext) = nullptr;

const char* execstr;
int execlevel;
int cmdstatus = TRUE;
int macbug;
int macro_compile_run = 2;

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
    bool quoted = false, cut = false;
    auto put = [&](char c) {
        if (n < capacity - 1)
            dst[n++] = c;
        else
            cut = true;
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
    dst[cut ? char_cut(dst, n) : n] = 0;
    return src;
}

// ---- arguments

int cmdline_arg(char* dst, int size) {
    // A token as long as the answer it gives: a file name may be as long as the system takes.
    char tok[NFILEN + 4];
    int room = static_cast<int>(sizeof tok);
    execstr = token(fixnull(execstr), tok, size < room ? size : room);
    const char* value = getval(tok);
    if (!value) return eval_too_deep ? ABORT : FALSE;  // a value nested too deep stops the line
    int len = static_cast<int>(std::strlen(value));
    bytecopy(dst, value, len > size - 1 ? char_cut(value, size - 1) : len);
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
    if (cmdfn fn = command_named(name)) {
        scoped_restore<int> cl(clexec, TRUE);
        s = fn(f, n);
    } else if (buffer* bp = procbuf(name)) {
        scoped_restore<int> cl(clexec, TRUE);
        for (s = TRUE; n > 0 && s == TRUE; --n)
            s = dobuf(bp);
    } else {
        mlwrite("[No such function]");
        return FALSE;
    }
    cmdstatus = s;
#ifdef VEXIL_CHECKS
    check_after_command(cline);
#endif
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
        if (cmdfn fn = command_named(v)) {
            scoped_restore<int> cl(clexec, FALSE);
            return fn(f, n);
        }
    } else if (cmdfn fn = getname(": ")) {
        return fn(f, n);
    }
    mlwrite("[No such function]");
    return FALSE;
}

// ---- executing buffers

int mstore;
buffer* bstore;
char golabel[NSTRING];
char track[NSTRING];

buffer* procbuf(const char* name) {
    char bname[NBUFN];
    size_t len = std::strlen(name);
    if (len > NBUFN - 3) return nullptr;
    bname[0] = '[';
    std::memcpy(bname + 1, name, len);
    bname[len + 1] = ']';
    bname[len + 2] = 0;
    return bfind(bname, FALSE, 0);
}

// The reports made since the command loop last paused, oldest first, each after its
// opening line feed.
static char reports[NREPORT][NSTRING + NBUFN + 48];
static int nreports;

void errormesg(const char* msg, const buffer* bp, const line* lp) {
    exec_error = TRUE;
    if (msg[0] == '%' && msg[1] == '%') ++msg;  // shown as the message writer shows "%%"
    char text[sizeof reports[0]];
    std::snprintf(text, sizeof text, "\n%s in < %s> at line %ld", msg, bp->buf_name,
                  getlinenum(bp, lp));
    mlforce(text);
    if (nreports == NREPORT) {
        std::memmove(reports[0], reports[1], sizeof reports[0] * (NREPORT - 1));
        --nreports;
    }
    bytecopy(reports[nreports++], text + 1, static_cast<int>(sizeof reports[0]) - 1);
}

void show_reports() {
    int row = term.nrows - 1;
    for (int i = nreports - 1; i >= 0 && row >= 0; --i, --row)
        mlrow(row, reports[i]);
}

void forget_reports() { nreports = 0; }

namespace {

int exec_depth;  // executions of buffers in progress, nested
// Set when an execution is stopped by the abort key or by nesting too deep: every level
// still running ends at its next line, silently, and the outermost clears it.
bool unwinding;

// The directives, searched in this order; each is recognised by its first characters.
enum directive {
    D_IF,
    D_ELSE,
    D_ENDIF,
    D_GOTO,
    D_RETURN,
    D_ENDM,
    D_WHILE,
    D_ENDWHILE,
    D_BREAK,
    D_FORCE
};
struct directive_name {
    const char* name;
    int len;
};
constexpr directive_name dname[] = {{"if", 2},     {"else", 4}, {"endif", 5}, {"goto", 4},
                                    {"return", 6}, {"endm", 4}, {"while", 5}, {"endwhile", 7},
                                    {"break", 5},  {"force", 5}};

// The directive after a '!', or -1.
int directive_of(const char* text) {
    for (int i = 0; i < static_cast<int>(std::size(dname)); ++i)
        if (std::strncmp(text, dname[i].name, static_cast<size_t>(dname[i].len)) == 0) return i;
    return -1;
}

const char* skip_blanks(const char* s) {
    while (*s == ' ' || *s == '\t')
        ++s;
    return s;
}

bool starts(const char* s, const char* word) {
    return std::strncmp(s, word, std::strlen(word)) == 0;
}

// A line compiled: a "set" of a user variable to an argument, or the argument of an "!if"
// or "!while". The copy of the text it was compiled from does not change while it runs;
// the variables it names are looked up again when their frames change.
struct compiled_line {
    expr* value;
    const char* end;        // where reading the argument leaves the command line
    char name[NVSIZE + 2];  // "set": the variable with its '%'
    var_cache vc;
};

// The text of an executing buffer, copied when its execution starts: what the lines do may
// change or free the buffer's own lines, which the execution then no longer reads.
struct exec_line {
    char* text;    // a terminated copy of the line
    int start;     // the offset of its first character that is not a blank
    int dir;       // its directive when it starts with '!', -1 for none or an unknown one
    int arg;       // a directive's argument: after the first blank that follows its word
    int runs = 0;  // times it has run, counted up to its compiling
    compiled_line* code = nullptr;  // its compiled form, once it has one
};

// The compiled form of line l, or none when it has none or memory runs out: it then runs
// from its text.
compiled_line* compile_line(const exec_line& l) {
    char word[NSTRING];
    const char* t = l.text + l.start;
    const char* arg = l.text + l.arg;
    compiled_line c{nullptr, nullptr, "", var_cache{}};
    if (l.dir < 0) {
        // "set" reads its variable's name as the token it is, cut to a name's length.
        arg = token(t, word, NSTRING);
        if (gettyp(word) != TOK_WORD || command_named(word) != setvar) return nullptr;
        arg = token(arg, c.name, static_cast<int>(sizeof c.name));
        if (c.name[0] != '%') return nullptr;
    } else if (l.dir != D_IF && l.dir != D_WHILE) {
        return nullptr;
    }
    c.value = compile_expr(arg, &c.end);
    if (!c.value) return nullptr;
    auto* code = static_cast<compiled_line*>(room(sizeof(compiled_line)));
    if (!code) {
        free_expr(c.value);
        return nullptr;
    }
    *code = c;
    return code;
}

void free_compiled(compiled_line* c) {
    if (!c) return;
    free_expr(c->value);
    std::free(c);
}

// The compiled form of line l that may run now, or none: the line then runs from its text.
inline compiled_line* compiled(exec_line& l) {
    if (!macro_compile_run || macbug || cmdline_answer != cmdline_arg) return nullptr;
    if (!l.code) {
        if (++l.runs != macro_compile_run) return nullptr;
        l.code = compile_line(l);
        if (!l.code) return nullptr;
    }
    return expr_runs(l.code->value) ? l.code : nullptr;
}

// A compiled "set" of line_text: as docmd runs it, without reading it again. Its status, or -1
// when the variable cannot be made, for the line's text to run and report it.
int run_set(compiled_line& c, [[maybe_unused]] const char* line_text) {
    var_ref ref;
    cached_ref(c.name, &ref, &c.vc);
    if (ref.kind < 0) return -1;
    lastflag = thisflag;
    thisflag = 0;
    char value[NSTRING];
    int number, is_number;
    {
        scoped_restore<int> cl(clexec, TRUE);
        is_number = eval_expr(c.value, value, &number);
    }
    cmdstatus = is_number ? svar_number(&ref, number) : svar(&ref, value);
#ifdef VEXIL_CHECKS
    check_after_command(line_text);
#endif
    return cmdstatus;
}

// The truth of a compiled "!if" or "!while" argument, as macarg and stol give it.
int run_condition(const compiled_line& c) {
    scoped_restore<int> cl(clexec, TRUE);
    int truth = eval_truth(c.value);
    execstr = c.end;
    return truth;
}

struct exec_text {
    const buffer* bp;
    int nlines = 0;
    exec_line* lines = nullptr;

    ~exec_text() {
        for (int i = 0; i < nlines; ++i) {
            std::free(lines[i].text);
            free_compiled(lines[i].code);
        }
        std::free(lines);
    }
    // FALSE when memory runs out.
    bool copy(const buffer* b) {
        bp = b;
        int count = 0;
        for (line* lp = lforw(b->header); lp != b->header; lp = lforw(lp))
            ++count;
        lines = static_cast<exec_line*>(room(sizeof(exec_line) * static_cast<size_t>(count + 1)));
        if (!lines) return false;
        for (line* lp = lforw(b->header); lp != b->header; lp = lforw(lp)) {
            auto* t = static_cast<char*>(room(static_cast<size_t>(llength(lp)) + 1));
            if (!t) return false;
            std::memcpy(t, ltext(lp), static_cast<size_t>(llength(lp)));
            t[llength(lp)] = 0;
            int start = static_cast<int>(skip_blanks(t) - t);
            int arg = start + static_cast<int>(std::strcspn(t + start, " \t"));
            if (t[arg]) ++arg;
            lines[nlines++] = exec_line{
                t, start, t[start] == '!' ? directive_of(t + start + 1) : -1, arg, 0, nullptr};
        }
        return true;
    }
    // Line i from its first character that is not a blank.
    const char* at(int i) const { return lines[i].text + lines[i].start; }
    // The buffer's line i now, or its header line when it has fewer lines.
    line* line_at(int i) const {
        line* lp = lforw(bp->header);
        while (i-- > 0 && lp != bp->header)
            lp = lforw(lp);
        return lp;
    }
};

// A loop of the executing text: the "!while" or "!break" at begin, and the "!endwhile"
// that closes it (for a "!break", the one of its innermost loop).
struct while_block {
    int begin;
    int end;
    int kind;  // 1 while, 2 break
};

constexpr int WB_WHILE = 1;
constexpr int WB_BREAK = 2;

// The loops of a text, found before it runs, and its count of "local" lines.
struct loop_scan {
    while_block* blocks = nullptr;
    int nblocks = 0;
    int nlocals = 0;
    ~loop_scan() { std::free(blocks); }

    // The block that begins at line i, or none.
    const while_block* begun_at(int i) const {
        for (int k = 0; k < nblocks; ++k)
            if (blocks[k].begin == i) return &blocks[k];
        return nullptr;
    }
    // The while block that ends at line i, or none.
    const while_block* while_ending_at(int i) const {
        for (int k = 0; k < nblocks; ++k)
            if (blocks[k].end == i && blocks[k].kind == WB_WHILE) return &blocks[k];
        return nullptr;
    }

    // Pairs the loops of text; FALSE after the error report.
    bool run(const exec_text& text) {
        blocks = static_cast<while_block*>(
            room(sizeof(while_block) * static_cast<size_t>(text.nlines + 1)));
        if (!blocks) {
            errormesg("%%Out of memory during while scan", text.bp, lforw(text.bp->header));
            return false;
        }
        // The open blocks are those with end -1; they stack in order of begin.
        bool in_proc = false;
        int open = 0;
        for (int i = 0; i < text.nlines; ++i) {
            const char* t = text.at(i);
            if (starts(t, "store-procedure")) in_proc = true;
            if (starts(t, "!endm")) in_proc = false;
            if (in_proc) continue;
            if (starts(t, "local")) ++nlocals;
            if (starts(t, "!wh") || starts(t, "!br")) {
                if (t[1] == 'b' && open == 0) {
                    errormesg("%%!BREAK outside of any !WHILE loop", text.bp, text.line_at(i));
                    return false;
                }
                blocks[nblocks++] = while_block{i, -1, t[1] == 'w' ? WB_WHILE : WB_BREAK};
                ++open;
            } else if (t[0] == '!' && starts(t + 1, "endw")) {
                if (open == 0) {
                    errormesg("%%!ENDWHILE with no preceding !WHILE", text.bp, text.line_at(i));
                    return false;
                }
                for (int k = nblocks - 1; k >= 0; --k) {
                    if (blocks[k].end >= 0) continue;
                    blocks[k].end = i;
                    --open;
                    if (blocks[k].kind == WB_WHILE) break;
                }
            }
        }
        if (open > 0) {
            errormesg("%%!WHILE with no matching !ENDWHILE", text.bp, text.bp->header);
            return false;
        }
        return true;
    }
};

// TRUE when the abort key waits among the typed keys; it is taken, later keys stay.
bool abort_typed() {
    if (cpending && ctoec(charpending) == abortc) {
        cpending = FALSE;
        return true;
    }
    return abort_waiting() == TRUE;
}

// Stores a line of a procedure being defined at the end of bstore; FALSE without memory.
bool store_line(const char* text) {
    if (addline(bstore, text) == TRUE) return true;
    mlwrite("Out of memory while storing macro");
    return false;
}

// Puts the point of every window of this screen showing bp, and bp's own, on line lp.
void point_at(buffer* bp, line* lp) {
    for (window* wp = wheadp; wp; wp = wp->next)
        if (wp->buffer == bp) {
            wp->dot_line = lp;
            wp->dot_offset = 0;
            wp->flags |= WIN_HARD;
        }
    bp->dot_line = lp;
    bp->dot_offset = 0;
}

// Lines executed between looks at the keyboard for the abort key.
constexpr int ABORT_CHECK_LINES = 256;

// Runs the lines of text from the first; TRUE at the end, or the failing status.
int run_lines(buffer* bp, exec_text& text, const loop_scan& loops) {
    int since_check = 0;
    for (int i = 0; i < text.nlines && !eexitflag;) {
        if (unwinding) return ABORT;
        if (++since_check >= ABORT_CHECK_LINES) {
            since_check = 0;
            if (abort_typed()) {
                unwinding = true;
                mlforce("[Macro aborted]");
                return ABORT;
            }
        }
        const char* t = text.at(i);
        if (*t == 0 || *t == ';') {
            ++i;
            continue;
        }
        int step = FALSE;
        if (macbug && !mstore && execlevel == 0 && debug(bp, t, &step) != TRUE) {
            errormesg("[Macro aborted]", bp, text.line_at(i));
            return FALSE;
        }
        int dir = -1;
        if (*t == '!') {
            dir = text.lines[i].dir;
            if (dir < 0) {
                errormesg("%%Unknown Directive", bp, text.line_at(i));
                return FALSE;
            }
            if (dir == D_ENDM) {
                mstore = FALSE;
                bstore = nullptr;
                ++i;
                continue;
            }
        }
        if (mstore) {
            if (!store_line(t)) return FALSE;
            ++i;
            continue;
        }
        if (*t == '*') {
            ++i;
            continue;
        }
        int s = TRUE;
        compiled_line* code = nullptr;
        if (dir < 0) {
            s = -1;
            if (execlevel == 0 && (code = compiled(text.lines[i]))) s = run_set(*code, t);
            if (s < 0) s = docmd(t);
        } else {
            const char* arg = text.lines[i].text + text.lines[i].arg;
            execstr = arg;
            char value[NSTRING];
            int level = execlevel;
            switch (dir) {
                case D_IF:
                    if (level > 0) {
                        ++execlevel;
                    } else if ((code = compiled(text.lines[i]))) {
                        if (!run_condition(*code)) execlevel = 1;
                    } else {
                        if (macarg(value) != TRUE) return TRUE;
                        if (!stol(value)) execlevel = 1;
                    }
                    break;
                case D_ELSE:
                    if (level == 1)
                        execlevel = 0;
                    else if (level == 0)
                        execlevel = 1;
                    break;
                case D_ENDIF:
                    if (level > 0) --execlevel;
                    break;
                case D_GOTO: {
                    if (level > 0) break;
                    execstr = token(arg, golabel, NSTRING);
                    size_t len = std::strlen(golabel);
                    int found = -1;
                    for (int k = 0; k < text.nlines && found < 0; ++k)
                        if (text.lines[k].text[0] == '*' &&
                            std::strncmp(text.lines[k].text + 1, golabel, len) == 0)
                            found = k;
                    if (found < 0) {
                        errormesg("%%No such label", bp, text.line_at(i));
                        return FALSE;
                    }
                    i = found + 1;
                    continue;
                }
                case D_RETURN:
                    if (level > 0) break;
                    if (macarg(value) == TRUE) bytecopy(rval, value, NSTRING - 1);
                    return TRUE;
                case D_WHILE:
                    if (level == 0) {
                        if ((code = compiled(text.lines[i]))) {
                            if (run_condition(*code)) break;
                        } else {
                            if (macarg(value) != TRUE) return TRUE;
                            if (stol(value)) break;
                        }
                    }
                    [[fallthrough]];
                case D_BREAK: {
                    if (dir == D_BREAK && level > 0) break;
                    const while_block* wb = loops.begun_at(i);
                    if (!wb) {
                        errormesg("%%Internal While loop error", bp, text.line_at(i));
                        return FALSE;
                    }
                    i = wb->end + 1;
                    continue;
                }
                case D_ENDWHILE: {
                    if (level > 0) {
                        --execlevel;
                        break;
                    }
                    const while_block* wb = loops.while_ending_at(i);
                    if (!wb) {
                        errormesg("%%Internal While loop error", bp, text.line_at(i));
                        return FALSE;
                    }
                    i = wb->begin;
                    continue;
                }
                case D_FORCE:
                    docmd(arg);
                    break;
                default:
                    break;
            }
        }
        if (s != TRUE) {
            if (unwinding) return s;
            line* lp = text.line_at(i);
            point_at(bp, lp);
            errormesg(eval_too_deep ? "%%Macro nesting too deep" : "%%Macro Failed", bp, lp);
            return s;
        }
        if (step) macbug = TRUE;
        ++i;
    }
    return TRUE;
}

// Asks for the declared parameters of bp, each stored in a local variable of its name.
int take_parameters(buffer* bp) {
    for (param_name* pp = bp->arg_names; pp; pp = pp->next) {
        char value[NSTRING];
        int s = mlreply("Argument: ", value, NSTRING);
        if (s != TRUE) return s;
        char name[NVSIZE + 2] = "%";
        bytecopy(name + 1, pp->name, NVSIZE);
        var_ref ref;
        findvar(name, &ref, sizeof name, 1);
        if (ref.kind < 0 || svar(&ref, value) != TRUE) return FALSE;
    }
    return TRUE;
}

// Runs a prepared execution of bp inside its own frame of local variables.
int run_buffer(buffer* bp, exec_text& text, const loop_scan& loops) {
    thisflag = lastflag;
    if (bp->nargs < 0) bp->nargs = 0;
    var_frame* fp = uv_alloc(loops.nlocals + bp->nargs, bp);
    if (!fp) {
        errormesg("%%Out of memory allocating locals", bp, lforw(bp->header));
        return FALSE;
    }
    fp->next = uv_head;
    uv_head = fp;
    int s = take_parameters(bp);
    if (s == TRUE) {
        // What the lines do with the command line must not reach the caller's.
        scoped_restore<const char*> saved(execstr);
        s = run_lines(bp, text, loops);
    }
    execlevel = 0;
    varclean(fp);
    return s;
}

}  // namespace

int dobuf(buffer* bp) {
    if (exec_depth >= MAXNEST) {
        unwinding = true;
        errormesg("%%Macro nesting too deep", bp, lforw(bp->header));
        return FALSE;
    }
    scoped_restore<int> depth(exec_depth, exec_depth + 1);
    execlevel = 0;
    ++bp->nexec;
    int s = FALSE;
    exec_text text;
    loop_scan loops;
    if (!text.copy(bp))
        errormesg("%%Out of Memory during macro execution", bp, lforw(bp->header));
    else if (loops.run(text))
        s = run_buffer(bp, text, loops);
    execlevel = 0;
    --bp->nexec;
    if (exec_depth == 1) unwinding = false;
    return s;
}

// ---- the stepper

namespace {

// Puts the parts one after the other into dst (size bytes), cut to fit.
void join(char* dst, size_t size, std::initializer_list<const char*> parts) {
    size_t n = 0;
    for (const char* p : parts)
        for (; *p && n + 1 < size; ++p)
            dst[n++] = *p;
    dst[n] = 0;
}

// Asks the stepper's expression question with echo on; its status.
int ask_expression(const char* prompt, char* answer) {
    scoped_restore<int> echo(disinp, TRUE);
    return mlreply(prompt, answer, NSTRING);
}

// Runs "set %track ..." (cline) keeping the status of the last command line.
void run_tracked(const char* cline) {
    int kept = cmdstatus;
    docmd(cline);
    cmdstatus = kept;
}

}  // namespace

int debug(const buffer* bp, const char* text, int* step) {
    scoped_restore<int> cl(clexec, FALSE);
    scoped_restore<const char*> line_left(execstr);
    scoped_restore<int> level(execlevel, 0);
    char outline[NSTRING];
    for (;;) {
        char tracked[NSTRING] = "";
        if (track[0]) {
            run_tracked(track);
            std::snprintf(tracked, sizeof tracked, "[=%s]", gtusr("track"));
        }
        join(outline, sizeof outline, {"<<<", tracked, bp->buf_name, ":", text, ">>>"});
        int width = term.ncols - 1;
        if (width >= 0 && width < NSTRING) outline[width] = 0;
        bool redisplay = false, show = true;
        while (!redisplay) {
            if (show) {
                mlforce(outline);
                update(TRUE);
            }
            show = true;
            int c = get_key();
            if (c & MOUS) continue;
            const keybinding* kp = binding_of(c);
            if (kp && kp->type == BIND_CMD && kp->fn == meta) {
                macbug = FALSE;
                return TRUE;
            }
            if (c == abortc) return FALSE;
            char answer[NSTRING];
            switch (c) {
                case ' ':
                    return TRUE;
                case '?':
                    mlforce(
                        "(e)val exp, (c/x)ommand, (t)rack exp, (^G)abort, <SP>exec, <META> stop "
                        "debug");
                    show = false;  // the next key is read under the list
                    continue;
                case 'c':
                case 'x': {
                    scoped_restore<int> shown(discmd, TRUE);
                    scoped_restore<int> echo(disinp, TRUE);
                    int kept = cmdstatus;
                    c == 'c' ? execcmd(FALSE, 1) : namedcmd(FALSE, 1);
                    cmdstatus = kept;
                    redisplay = true;
                    break;
                }
                case 'e':
                    if (ask_expression("Exp:", answer) == ABORT) break;
                    {
                        char cline[2 * NSTRING];
                        std::snprintf(cline, sizeof cline, "set %%track %s", answer);
                        run_tracked(cline);
                        char shown[NSTRING + 8];
                        std::snprintf(shown, sizeof shown, " = [%s]", gtusr("track"));
                        mlforce(shown);
                        update(TRUE);
                        get_key();
                    }
                    break;
                case 't':
                    if (ask_expression("Exp: ", answer) == ABORT) break;
                    join(track, sizeof track, {"set %track ", answer});
                    redisplay = true;
                    break;
                case 's':
                    *step = TRUE;
                    macbug = FALSE;
                    return TRUE;
                default:
                    term.beep();
                    redisplay = true;
                    break;
            }
        }
    }
}

// ---- procedures and files

int storeproc(int, int) {
    if (!clexec) return FALSE;
    char name[NBUFN - 2];
    execstr = token(fixnull(execstr), name, NBUFN - 2);
    char bname[NBUFN];
    std::snprintf(bname, sizeof bname, "[%s]", name);
    buffer* bp = bfind(bname, TRUE, BUF_INVISIBLE);
    // A procedure cannot be redefined while it runs: its lines are in use.
    if (!bp || bp->nexec > 0 || bclear(bp) != TRUE) {
        mlwrite("Can not create macro");
        return FALSE;
    }
    free_params(bp);
    bp->nargs = 0;
    param_name** tail = &bp->arg_names;
    for (;;) {
        execstr = skip_blanks(fixnull(execstr));
        if (!*execstr || *execstr == ';') break;
        // A parameter may be declared with the sign it is used with: %a names a, as a does.
        if (execstr[0] == '%' && execstr[1] && execstr[1] != ' ' && execstr[1] != '\t') ++execstr;
        char pname[NVSIZE];
        execstr = token(execstr, pname, NVSIZE);
        auto* pp = static_cast<param_name*>(room(sizeof(param_name)));
        char* copy = pp ? copystr(pname) : nullptr;
        if (!copy) {
            std::free(pp);
            mlwrite("Can not create macro");
            return FALSE;
        }
        *pp = param_name{nullptr, copy};
        *tail = pp;
        tail = &pp->next;
        ++bp->nargs;
    }
    mstore = TRUE;
    bstore = bp;
    return TRUE;
}

// Executes bp n times, stopping at the first status that is not TRUE.
static int run_times(buffer* bp, int n) {
    int s = TRUE;
    for (; n > 0 && s == TRUE; --n)
        s = dobuf(bp);
    return s;
}

int execproc(int, int n) {
    char name[NSTRING];
    int s = mlreply("Execute procedure: ", name, NSTRING);
    if (s != TRUE) return s;
    buffer* bp = procbuf(name);
    if (!bp) {
        mlwrite("No such procedure");
        return FALSE;
    }
    return run_times(bp, n);
}

int execbuf(int, int n) {
    buffer* bp = getcbuf("Execute buffer: ", curbp->buf_name, FALSE);
    if (!bp) return ABORT;
    return run_times(bp, n);
}

int execfile(int, int n) {
    char name[NSTRING + 4];
    int s = mlreply("File to execute: ", name, NSTRING - 1);
    if (s != TRUE) return s;
    const char* found = find_on_path(name, TRUE);
    if (!found && !std::strchr(name, '.')) {
        std::strcat(name, ".cmd");
        found = find_on_path(name, TRUE);
    }
    if (!found) {
        if (!clexec) mlwrite("%%No such file as %s", name);
        return FALSE;
    }
    char path[NFILEN];
    bytecopy(path, found, NFILEN - 1);
    for (s = TRUE; n > 0 && s == TRUE; --n)
        s = dofile(path);
    return s;
}

int dofile(const char* fname) {
    char bname[NBUFN];
    makename(bname, fname);
    unqname(bname);
    buffer* bp = bfind(bname, TRUE, 0);
    if (!bp) return FALSE;
    bp->modes = MDVIEW;
    int s;
    {
        scoped_restore<buffer*> current(curbp, bp);
        s = readin(fname, FALSE);
    }
    if (s != TRUE) return s;
    s = dobuf(bp);
    if (s != TRUE) return s;
    if (bp->nwindows == 0) zotbuf(bp);
    return TRUE;
}

void exec_init() {
    execstr = nullptr;
    execlevel = 0;
    cmdstatus = TRUE;
    mstore = FALSE;
    bstore = nullptr;
    golabel[0] = track[0] = 0;
    forget_reports();
}

}  // namespace vexil
