// User variables live in frames: a global one of 512 slots made at start-up and one local
// frame per execution of a buffer, searched innermost first, so that scope is dynamic.
// Environment variables are looked up here; what each one reads and writes is elsewhere.
#include "macro/vars.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "display/window.hh"
#include "host/keyboard.hh"
#include "input/input.hh"
#include "macro/envvars.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/settings.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

var_frame* uv_global;
var_frame* uv_head;
char rval[NSTRING];
unsigned long var_epoch = 1;

// ---- frames

var_frame* uv_alloc(int size, buffer* owner) {
    auto* fp = static_cast<var_frame*>(
        room(sizeof(var_frame) + static_cast<size_t>(size) * sizeof(user_var)));
    if (!fp) return nullptr;
    *fp = var_frame{nullptr, size, owner, reinterpret_cast<user_var*>(fp + 1)};
    ++var_epoch;
    uv_init(fp);
    return fp;
}

void uv_init(var_frame* fp) {
    ++var_epoch;
    for (int i = 0; i < fp->size; ++i)
        fp->slots[i] = user_var{{}, nullptr, 0, 0, false};
}

void uv_clean(var_frame* fp) {
    for (int i = 0; i < fp->size && fp->slots[i].name[0]; ++i) {
        std::free(fp->slots[i].value);
        fp->slots[i].value = nullptr;
        fp->slots[i].size = 0;
        fp->slots[i].numeric = false;
    }
}

void varclean(var_frame* fp) {
    ++var_epoch;
    while (uv_head && uv_head != fp) {
        var_frame* inner = uv_head;
        uv_head = inner->next;
        uv_clean(inner);
        std::free(inner);
    }
    if (!fp) return;
    uv_head = fp->next;
    uv_clean(fp);
    std::free(fp);
    if (fp == uv_global) uv_global = nullptr;
}

int varinit() {
    if (uv_head) varclean(uv_global);
    uv_global = uv_head = uv_alloc(NGLOBAL, nullptr);
    rval[0] = 0;
    return uv_global ? TRUE : FALSE;
}

// ---- lookup

int binary(const char* key, const char* (*entry)(int), int count, int length) {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const char* name = entry(mid);
        // Most steps are decided by the first character.
        int c = static_cast<unsigned char>(*key) - static_cast<unsigned char>(*name);
        if (c == 0 && *key) c = std::strncmp(key, name, static_cast<size_t>(length));
        if (c == 0) return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// The slot of the frame named name (at most NVSIZE characters compared), or -1.
static int slot_of(const var_frame* fp, const char* name) {
    for (int i = 0; i < fp->size && fp->slots[i].name[0]; ++i)
        if (std::strncmp(fp->slots[i].name, name, NVSIZE) == 0) return i;
    return -1;
}

// Names the first free slot of fp; -1 when the frame is full.
static int new_slot(var_frame* fp, const char* name) {
    int i = 0;
    while (i < fp->size && fp->slots[i].name[0])
        ++i;
    if (i == fp->size) return -1;
    bytecopy(fp->slots[i].name, name, NVSIZE);
    fp->slots[i].value = nullptr;
    fp->slots[i].size = 0;
    fp->slots[i].numeric = false;
    ++var_epoch;
    return i;
}

void findvar(char* name, var_ref* ref, int capacity, int scope) {
    for (;;) {
        *ref = var_ref{-1, 0, nullptr};
        if (name[0] == '$') {
            int i = env_index(name + 1);
            if (i >= 0) *ref = var_ref{TOK_ENV_VAR, i, nullptr};
            return;
        }
        if (name[0] == '%') {
            for (var_frame* fp = uv_head; fp; fp = scope == 1 ? nullptr : fp->next) {
                int i = slot_of(fp, name + 1);
                if (i >= 0) {
                    *ref = var_ref{TOK_USER_VAR, i, fp};
                    return;
                }
            }
            var_frame* home = scope == 1 ? uv_head : scope == 2 ? uv_global : nullptr;
            if (!home) return;
            int i = new_slot(home, name + 1);
            if (i >= 0) *ref = var_ref{TOK_USER_VAR, i, home};
            return;
        }
        // "&ind...": the name is the value of the next argument.
        if (name[0] == '&' && std::strncmp(name + 1, "ind", 3) == 0) {
            char tok[NSTRING];
            execstr = token(fixnull(execstr), tok, NSTRING);
            const char* v = getval(tok);
            if (!v) return;
            bytecopy(name, v, capacity - 1);
            continue;
        }
        return;
    }
}

int svar(const var_ref* ref, const char* value) {
    if (ref->kind == TOK_ENV_VAR) return env_put(ref->index, value);
    if (ref->kind != TOK_USER_VAR) return FALSE;
    user_var& v = ref->frame->slots[ref->index];
    size_t n = std::strlen(value) + 1;
    if (n > static_cast<size_t>(v.size)) {
        // Room for a number's text at least, so that a counter keeps its first buffer.
        size_t want = n < 16 ? 16 : n;
        auto* copy = static_cast<char*>(room(want));
        if (!copy) {
            mlwrite("%%Out of memory");
            return FALSE;  // the variable keeps its old value
        }
        std::free(v.value);
        v.value = copy;
        v.size = static_cast<int>(want);
    }
    std::memmove(v.value, value, n);
    v.numeric = false;
    return std::strcmp(value, errorm) == 0 ? FALSE : TRUE;
}

int svar_number(const var_ref* ref, int number) {
    user_var& v = ref->frame->slots[ref->index];
    // The buffer of any value but a short one from elsewhere holds a number's text.
    if (v.size >= 16)
        put_int(v.value, number);
    else if (svar(ref, int_asc(number)) != TRUE)
        return FALSE;
    v.number = number;
    v.numeric = true;
    return TRUE;
}

const char* gtusr(const char* name) {
    for (var_frame* fp = uv_head; fp; fp = fp->next) {
        int i = slot_of(fp, name);
        if (i >= 0) return fp->slots[i].value ? fp->slots[i].value : errorm;
    }
    return errorm;
}

const user_var* lookup_usr(const char* name, var_cache* c) {
    *c = var_cache{var_epoch, nullptr, 0};
    for (var_frame* fp = uv_head; fp; fp = fp->next) {
        int i = slot_of(fp, name);
        if (i >= 0) {
            c->frame = fp;
            c->index = i;
            return &fp->slots[i];
        }
    }
    return nullptr;
}

void make_ref(const char* name, var_ref* ref, var_cache* c) {
    lookup_usr(name + 1, c);
    if (c->frame) {
        *ref = var_ref{TOK_USER_VAR, c->index, c->frame};
        return;
    }
    char copy[NVSIZE + 2];
    bytecopy(copy, name, NVSIZE + 1);
    findvar(copy, ref, sizeof copy, 2);
    if (ref->kind == TOK_USER_VAR) *c = var_cache{var_epoch, ref->frame, ref->index};
}

const char* getkill() {
    static char buf[NSTRING];
    int n = 0;
    each_killed([&](int c) {
        if (n < NSTRING - 1) buf[n++] = static_cast<char>(c);
    });
    buf[n] = 0;
    return buf;
}

// ---- commands

namespace {

// A variable name as the variable commands read it: its sign and up to 16 characters, so
// that a long name is cut where reading it cuts it too.
constexpr int NVNAME = NVSIZE + 2;

// Reads a variable name for the variable commands: the next token taken as it stands while
// a command line runs, else an answer to prompt. Its status.
int read_var_name(const char* prompt, char* name) {
    if (clexec) {
        execstr = token(fixnull(execstr), name, NVNAME);
        return TRUE;
    }
    return mlreply(prompt, name, NVNAME);
}

// Shows the stepper's confirmation text of a change to the variable name and waits for a
// key; FALSE when that key is the abort key. %track changes silently.
int confirm_step(const char* name, const char* text) {
    if (!macbug || std::strcmp(name, "%track") == 0) return TRUE;
    mlforce(text);
    update(TRUE);
    if (get_key() == abortc) {
        mlwrite("[Macro aborted]");
        return FALSE;
    }
    return TRUE;
}

// Finds or makes the variable named like "set" does; FALSE after the message when there is
// no such variable.
int named_var(char* name, var_ref* ref, int scope) {
    findvar(name, ref, NVNAME, scope);
    if (ref->kind < 0) {
        mlwrite("%%No such variable as '%s'", name);
        return FALSE;
    }
    return TRUE;
}

int declare(int scope, const char* prompt, const char* shown) {
    char name[NVNAME];
    int s = read_var_name(prompt, name);
    if (s != TRUE) return s;
    var_ref ref;
    if (!named_var(name, &ref, scope)) return FALSE;
    s = svar(&ref, "");
    char text[NVSIZE + 32];
    std::snprintf(text, sizeof text, shown, name);
    if (confirm_step(name, text) != TRUE) return FALSE;
    return s;
}

}  // namespace

int setvar(int f, int n) {
    char name[NVNAME];
    int s = read_var_name("Variable to set: ", name);
    if (s != TRUE) return s;
    var_ref ref;
    if (!named_var(name, &ref, 2)) return FALSE;
    char value[NSTRING];
    if (f) {
        bytecopy(value, int_asc(n), NSTRING - 1);
    } else {
        s = mlreply("Value: ", value, NSTRING);
        if (s == ABORT) return ABORT;
        if (s != TRUE) value[0] = 0;
    }
    s = svar(&ref, value);
    if (macbug) {
        char text[NVSIZE + NSTRING + 16];
        std::snprintf(text, sizeof text, "(((%s <- %s)))", name, value);
        if (confirm_step(name, text) != TRUE) return FALSE;
    }
    return s;
}

int global_var(int, int) {
    return declare(2, "Global variable to declare: ", "(((Globally declare %s)))");
}

int local_var(int, int) {
    return declare(1, "Local variable to declare: ", "(((Locally declare %s)))");
}

int dispvar(int, int) {
    char name[NVNAME];
    int s = read_var_name("Variable to display: ", name);
    if (s != TRUE) return s;
    var_ref ref;
    findvar(name, &ref, NVNAME, 0);
    if (ref.kind < 0) {
        mlwrite("%%No such variable as '%s'", name);
        return FALSE;
    }
    char tok[NSTRING];
    bytecopy(tok, name, NSTRING - 1);
    char text[NVSIZE + NSTRING + 4];
    std::snprintf(text, sizeof text, "%s = %s", name, fixnull(getval(tok)));
    mlforce(text);
    update(TRUE);
    return TRUE;
}

// Adds "prefix name", padded to column 14, and the value as a line of the list.
static bool list_var(buffer* bp, char sign, const char* name, const char* value) {
    char text[NVSIZE + 16 + NSTRING];
    text[0] = sign;
    bytecopy(text + 1, name, NVSIZE + 14);
    pad(text, 14);
    bytecopy(text + std::strlen(text), value, NSTRING - 1);
    return addline(bp, text) == TRUE;
}

// The heading of a frame's part of the list.
static void frame_heading(const var_frame* fp, char* text, size_t size) {
    if (!fp->owner) {
        std::snprintf(text, size, "----- Global User Variables -----");
        return;
    }
    int n = std::snprintf(text, size, "----- Defined in %s", fp->owner->buf_name);
    if (fp->owner->nargs > 0) {
        const char* sep = "(";
        for (param_name* pp = fp->owner->arg_names; pp && n < static_cast<int>(size);
             pp = pp->next) {
            n += std::snprintf(text + n, size - static_cast<size_t>(n), "%s%s", sep, pp->name);
            sep = ", ";
        }
        if (n < static_cast<int>(size))
            n += std::snprintf(text + n, size - static_cast<size_t>(n), ")");
    }
    if (n < static_cast<int>(size))
        std::snprintf(text + n, size - static_cast<size_t>(n), " -----");
}

int desvars(int, int) {
    buffer* bp = bfind("Variable list", TRUE, BUF_INVISIBLE);
    if (!bp || bclear(bp) != TRUE) {
        mlwrite("Can not display variable list");
        return FALSE;
    }
    mlwrite("[Building variable list]");
    for (int i = 0; i < env_count(); ++i)
        if (!list_var(bp, '$', envval(i), env_get(i))) return FALSE;
    for (var_frame* fp = uv_head; fp; fp = fp->next) {
        char heading[NBUFN + 64 + 16 * NVSIZE];
        frame_heading(fp, heading, sizeof heading);
        if (addline(bp, "") != TRUE || addline(bp, heading) != TRUE) return FALSE;
        for (int i = 0; i < fp->size && fp->slots[i].name[0]; ++i)
            if (!list_var(bp, '%', fp->slots[i].name, fixnull(fp->slots[i].value))) return FALSE;
    }
    wpopup(bp);
    mlerase();
    return TRUE;
}

}  // namespace vexil
