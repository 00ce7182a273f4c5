// Evaluation of tokens and the built-in functions. Every value is a text: numbers travel
// as decimal text and truth values as "TRUE" and "FALSE". Variables are the vars module's,
// the command line the exec module's.
#include "macro/eval.hh"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <string_view>

#include "display/display.hh"
#include "display/window.hh"
#include "edit/abbrev.hh"
#include "edit/mode.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "files/fileio.hh"
#include "host/keyboard.hh"
#include "input/input.hh"
#include "macro/envvars.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "search/search.hh"
#include "text/buffer.hh"
#include "text/char.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

// Counts the changes to the case pairs, which change how a function's name reads.
static unsigned long case_epoch;

const char truem[] = "TRUE";
const char falsem[] = "FALSE";
int seed;

const char* fixnull(const char* s) { return s ? s : ""; }

// ---- characters of a text: UTF-8 characters (with the marks that join them) in a
// UTF-8 locale, bytes otherwise

static int text_len(const char* s) { return static_cast<int>(std::strlen(s)); }
// Number of characters in s.
static int nchars(const char* s) { return static_cast<int>(count_chars(s, text_len(s))); }
// Byte offset of character n (0-based) of s; its length for n past the end.
static int char_offset(const char* s, int n) {
    int len = text_len(s), i = 0;
    while (n-- > 0 && i < len)
        i = char_next(s, len, i);
    return i;
}
// The bytes of the character of s at byte offset i.
static int char_len(const char* s, int i) { return char_next(s, text_len(s), i) - i; }

// ---- conversions

// An integer cut to 32 bits, wrapping around as the machine's arithmetic does.
static int wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// asc_int of the first limit bytes of s: a value cut to fit an argument's buffer reads so.
static int asc_int_upto(const char* s, int limit) {
    int i = 0;
    while (i < limit && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool minus = i < limit && s[i] == '-';
    if (i < limit && (s[i] == '-' || s[i] == '+')) ++i;
    uint32_t v = 0;
    for (; i < limit && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10 + static_cast<uint32_t>(s[i] - '0');
    return static_cast<int32_t>(minus ? 0u - v : v);
}

int asc_int(const char* s) { return asc_int_upto(s, INT32_MAX); }

// The decimal text of n, ended at the last byte of buf (13 bytes); where it starts.
static char* int_text(int n, char* buf) {
    // Two digits a step: a counter in a loop turns into text on every pass.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* p = buf + 12;
    *p = 0;
    uint32_t v = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    while (v >= 100) {
        uint32_t r = v % 100;
        v /= 100;
        p -= 2;
        std::memcpy(p, pairs + 2 * r, 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, pairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    if (n < 0) *--p = '-';
    return p;
}

const char* int_asc(int n) {
    static char buf[13];
    return int_text(n, buf);
}

int put_int(char* dst, int n) {
    char buf[13];
    const char* text = int_text(n, buf);
    int len = static_cast<int>(buf + 12 - text);
    std::memcpy(dst, text, static_cast<size_t>(len) + 1);
    return len;
}

const char* long_asc(long n) {
    static char buf[21];
    std::snprintf(buf, sizeof buf, "%ld", n);
    return buf;
}

int stol(const char* s) {
    if (*s == 'F') return FALSE;
    if (*s == 'T') return TRUE;
    return asc_int(s) != 0 ? TRUE : FALSE;
}

const char* ltos(int flag) { return flag ? truem : falsem; }

// Changes the case of every character of s in place: bytes through the case tables, and in
// a UTF-8 locale each longer character through the locale where its partner is as long.
static char* change_case(char* s, int (*table)(unsigned char*), wint_t (*wide)(wint_t)) {
    int len = text_len(s);
    for (int i = 0; i < len;) {
        int32_t cp;
        int n = utf8_mode && static_cast<unsigned char>(s[i]) >= 0x80
                    ? utf8_decode(s + i, len - i, &cp)
                    : 1;
        if (n == 1) {
            table(reinterpret_cast<unsigned char*>(s + i));
        } else {
            char out[4];
            if (utf8_encode(static_cast<int32_t>(wide(static_cast<wint_t>(cp))), out) == n)
                std::memcpy(s + i, out, static_cast<size_t>(n));
        }
        i += n;
    }
    return s;
}

char* mkupper(char* s) { return change_case(s, uppercase, std::towupper); }
char* mklower(char* s) { return change_case(s, lowercase, std::towlower); }

int absv(int n) { return n < 0 ? wrap(-static_cast<int64_t>(n)) : n; }

int ernd() {
    int hi = seed / 127773, lo = seed % 127773;
    int t = 16807 * lo - 2836 * hi;
    if (t <= 0) t += 2147483647;
    seed = t;
    return t;
}

int sindex(const char* source, const char* pattern) {
    int len = text_len(source), pos = 1;
    for (int i = 0; i < len; i = char_next(source, len, i), ++pos) {
        const char* s = source + i;
        const char* p = pattern;
        while (*p && *s && eq(static_cast<unsigned char>(*s), static_cast<unsigned char>(*p)))
            ++s, ++p;
        if (!*p) return pos;
    }
    return 0;
}

// The character index in text of the character c (n bytes), or -1.
static int char_index(const char* text, const char* c, int n) {
    int len = text_len(text), index = 0;
    for (int i = 0; i < len; i = char_next(text, len, i), ++index)
        if (char_len(text, i) == n && std::memcmp(text + i, c, static_cast<size_t>(n)) == 0)
            return index;
    return -1;
}

char* xlat(const char* source, const char* lookup, const char* translation, char* out) {
    int len = text_len(source), n = 0;
    for (int i = 0; i < len;) {
        int clen = char_len(source, i);
        const char* from = source + i;
        // A lookup character with no partner in the translation stays as it is.
        int at = char_index(lookup, from, clen);
        i += clen;
        if (at >= 0 && at < nchars(translation)) {
            int t = char_offset(translation, at);
            from = translation + t;
            clen = char_len(translation, t);
        }
        if (n + clen > NSTRING - 1) break;
        std::memcpy(out + n, from, static_cast<size_t>(clen));
        n += clen;
    }
    out[n] = 0;
    return out;
}

void setwlist(const char* text) {
    if (!*text) {
        wlflag = FALSE;
        return;
    }
    std::memset(wordlist, 0, sizeof wordlist);
    for (const char* p = text; *p; ++p)
        wordlist[static_cast<unsigned char>(*p)] = TRUE;
    wlflag = TRUE;
}

char* getwlist(char* buf) {
    int n = 0;
    if (wlflag)
        for (int c = 1; c < 256; ++c)
            if (wordlist[c]) buf[n++] = static_cast<char>(c);
    buf[n] = 0;
    return buf;
}

int char_cut(const char* s, int n) {
    if (!utf8_mode || n <= 0) return n;
    int p = n - 1;
    while (p > 0 && p > n - 4 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80)
        --p;
    int lead = static_cast<unsigned char>(s[p]);
    int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return p + need > n ? p : n;
}

int is_num(const char* s) {
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == '-' || *s == '+') ++s;
    bool point = false;
    for (; (*s >= '0' && *s <= '9') || *s == '.'; ++s) {
        if (*s == '.') {
            if (point) return FALSE;
            point = true;
        }
    }
    while (*s == ' ' || *s == '\t')
        ++s;
    return *s == 0 ? TRUE : FALSE;
}

char* pad(char* s, int width) {
    int n = static_cast<int>(std::strlen(s));
    while (n < width)
        s[n++] = ' ';
    s[n] = 0;
    return s;
}

char* trimstr(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    s[n] = 0;
    return s;
}

// ---- the functions

namespace {

constexpr int NFUNRESULT = 256;
char result[NFUNRESULT];  // the value of the last function call

// The arguments of a call, each evaluated into its own buffer.
struct fargs {
    char a[3][NSTRING];
};

const char* num(int64_t v) { return int_asc(wrap(v)); }
const char* truth(bool b) { return ltos(b ? TRUE : FALSE); }
int arg_int(const fargs& x, int i) { return asc_int(x.a[i]); }
int arg_truth(const fargs& x, int i) { return stol(x.a[i]); }

// Copies len bytes of s into the result buffer, cut to 127 characters.
const char* give(const char* s, size_t len) {
    if (len > NSTRING - 1) len = static_cast<size_t>(char_cut(s, NSTRING - 1));
    std::memmove(result, s, len);
    result[len] = 0;
    return result;
}
const char* give(const char* s) { return give(s, std::strlen(s)); }

const char* fn_divide(fargs& x, bool modulo) {
    int64_t a = arg_int(x, 0), b = arg_int(x, 1);
    if (b == 0) {
        mlwrite("%%Division by Zero is illegal");
        return errorm;
    }
    return num(modulo ? a % b : a / b);
}

const char* fn_left(fargs& x) {
    int n = arg_int(x, 1);
    if (n <= 0) return give("");
    return give(x.a[0], static_cast<size_t>(char_offset(x.a[0], n)));
}

const char* fn_right(fargs& x) {
    int len = nchars(x.a[0]), n = arg_int(x, 1);
    if (n < 0 || n > len) n = len;
    return give(x.a[0] + char_offset(x.a[0], len - n));
}

const char* fn_mid(fargs& x) {
    int len = nchars(x.a[0]), from = arg_int(x, 1), count = arg_int(x, 2);
    if (len == 0 || count <= 0) return give("");
    // A start before the first character counts as the first; one past the end (or a
    // negative one) as the last.
    if (from == 0) from = 1;
    if (from > len || from < 0) from = len;
    int start = char_offset(x.a[0], from - 1);
    int end = char_offset(x.a[0], from - 1 + (count > len ? len : count));
    return give(x.a[0] + start, static_cast<size_t>(end - start));
}

const char* fn_cat(fargs& x) {
    give(x.a[0]);
    size_t n = std::strlen(result);
    std::memcpy(result + n, x.a[1], std::strlen(x.a[1]) + 1);  // both fit the result
    return give(result);
}

// Runs the procedure a, taking its parameters from the rest of the command line; the value
// it returned, whatever its status.
const char* fn_call(fargs& x) {
    buffer* bp = procbuf(x.a[0]);
    if (!bp) return errorm;
    dobuf(bp);
    return give(rval);
}

// The character of code a: in a UTF-8 locale a code point, otherwise its low 8 bits.
const char* fn_chr(fargs& x) {
    int code = arg_int(x, 0);
    char c[5] = {static_cast<char>(code & 0xFF), 0};
    if (utf8_mode && code >= 0x80 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        c[utf8_encode(code, c)] = 0;
    return give(c);
}

// The code of the first character of a: a code point in a UTF-8 locale, a byte otherwise
// (also for a byte that starts no character).
const char* fn_ascii(fargs& x) {
    int32_t cp = static_cast<unsigned char>(x.a[0][0]);
    if (utf8_mode && cp >= 0x80 && utf8_decode(x.a[0], text_len(x.a[0]), &cp) == 1)
        cp = static_cast<unsigned char>(x.a[0][0]);
    return num(cp);
}

// The characters of a in reverse order, each kept whole.
const char* fn_reverse(fargs& x) {
    const char* s = x.a[0];
    int len = text_len(s);
    for (int i = 0; i < len;) {
        int n = char_len(s, i);
        std::memcpy(result + len - i - n, s + i, static_cast<size_t>(n));
        i += n;
    }
    result[len] = 0;
    return result;
}

const char* fn_group(fargs& x) {
    int g = arg_int(x, 0);
    if (g < 0 || g >= NGROUPS) return errorm;
    return give(fixnull(grpmatch[g]));
}

const char* fn_rnd(fargs& x) {
    int64_t range = arg_int(x, 0);
    if (range < 0) range = -range;
    if (range == 0) return num(0);  // no range to draw from: nothing is drawn
    return num(ernd() % range + 1);
}

// The mark a of the current window, or none after "No mark %d in this window".
line* mark_line_of(const fargs& x, int* offset) {
    int m = arg_int(x, 0);
    line* lp = m >= 0 && m < NMARKS ? curwp->mark_line[m] : nullptr;
    if (!lp) {
        mlwrite("No mark %d in this window", m);
        return nullptr;
    }
    *offset = curwp->mark_offset[m];
    return lp;
}

const char* fn_mkcol(fargs& x) {
    int off;
    line* lp = mark_line_of(x, &off);
    return num(lp ? findcol(lp, off) : -1);
}

const char* fn_mkline(fargs& x) {
    int off;
    line* lp = mark_line_of(x, &off);
    return lp ? long_asc(getlinenum(curbp, lp)) : num(0);
}

const char* fn_indirect(fargs& x) {
    char tok[NSTRING];
    bytecopy(tok, x.a[0], NSTRING - 1);
    const char* v = getval(tok);
    return v ? give(v) : errorm;
}

const char* fn_gtc(fargs&) {
    char name[16];
    return give(cmdstr(getcmd(), name));
}

const char* fn_gtk(fargs&) {
    char c[2] = {static_cast<char>(tgetc()), 0};
    return give(c);
}

const char* fn_case_pair(fargs& x, bool lower) {
    auto* p = reinterpret_cast<const unsigned char*>(x.a[0]);
    auto* q = reinterpret_cast<const unsigned char*>(x.a[1]);
    if (*p) lower ? setlower(p, q) : setupper(p, q);
    ++case_epoch;
    return give("");
}

struct func {
    const char* name;
    int nargs;
    const char* (*fn)(fargs& x);
};

// Sorted in strcmp order: looked up by binary search on the first three characters.
constexpr func funcs[] = {
    {"abbrev", 1, [](fargs& x) { return give(fixnull(ab_lookup(x.a[0]))); }},
    {"abs", 1, [](fargs& x) { return num(absv(arg_int(x, 0))); }},
    {"add", 2, [](fargs& x) { return num(int64_t{arg_int(x, 0)} + arg_int(x, 1)); }},
    {"and", 2, [](fargs& x) { return truth(arg_truth(x, 0) && arg_truth(x, 1)); }},
    {"ascii", 1, fn_ascii},
    {"band", 2, [](fargs& x) { return num(arg_int(x, 0) & arg_int(x, 1)); }},
    {"bind", 1, [](fargs& x) { return give(bound_command(x.a[0])); }},
    {"bnot", 1, [](fargs& x) { return num(~arg_int(x, 0)); }},
    {"bor", 2, [](fargs& x) { return num(arg_int(x, 0) | arg_int(x, 1)); }},
    {"bxor", 2, [](fargs& x) { return num(arg_int(x, 0) ^ arg_int(x, 1)); }},
    {"call", 1, fn_call},
    {"cat", 2, fn_cat},
    {"chr", 1, fn_chr},
    {"divide", 2, [](fargs& x) { return fn_divide(x, false); }},
    {"env", 1, [](fargs& x) { return give(fixnull(std::getenv(x.a[0]))); }},
    {"equal", 2, [](fargs& x) { return truth(arg_int(x, 0) == arg_int(x, 1)); }},
    {"exist", 1, [](fargs& x) { return truth(fexist(x.a[0])); }},
    {"find", 1, [](fargs& x) { return give(fixnull(find_on_path(x.a[0], TRUE))); }},
    {"greater", 2, [](fargs& x) { return truth(arg_int(x, 0) > arg_int(x, 1)); }},
    {"group", 1, fn_group},
    {"gtc", 0, fn_gtc},
    {"gtk", 0, fn_gtk},
    {"indirect", 1, fn_indirect},
    {"isnum", 1, [](fargs& x) { return truth(is_num(x.a[0])); }},
    {"left", 2, fn_left},
    {"length", 1, [](fargs& x) { return num(nchars(x.a[0])); }},
    {"less", 2, [](fargs& x) { return truth(arg_int(x, 0) < arg_int(x, 1)); }},
    {"lower", 1, [](fargs& x) { return give(mklower(x.a[0])); }},
    {"mid", 3, fn_mid},
    {"mkcol", 1, fn_mkcol},
    {"mkline", 1, fn_mkline},
    {"modulo", 2, [](fargs& x) { return fn_divide(x, true); }},
    {"negate", 1, [](fargs& x) { return num(-int64_t{arg_int(x, 0)}); }},
    {"not", 1, [](fargs& x) { return truth(!arg_truth(x, 0)); }},
    {"or", 2, [](fargs& x) { return truth(arg_truth(x, 0) || arg_truth(x, 1)); }},
    {"reverse", 1, fn_reverse},
    {"right", 2, fn_right},
    {"rnd", 1, fn_rnd},
    {"sequal", 2, [](fargs& x) { return truth(std::strcmp(x.a[0], x.a[1]) == 0); }},
    {"sgreater", 2, [](fargs& x) { return truth(std::strcmp(x.a[0], x.a[1]) > 0); }},
    {"sindex", 2, [](fargs& x) { return num(sindex(x.a[0], x.a[1])); }},
    {"sless", 2, [](fargs& x) { return truth(std::strcmp(x.a[0], x.a[1]) < 0); }},
    {"slower", 2, [](fargs& x) { return fn_case_pair(x, true); }},
    {"subtract", 2, [](fargs& x) { return num(int64_t{arg_int(x, 0)} - arg_int(x, 1)); }},
    {"supper", 2, [](fargs& x) { return fn_case_pair(x, false); }},
    {"times", 2, [](fargs& x) { return num(int64_t{arg_int(x, 0)} * arg_int(x, 1)); }},
    {"trim", 1, [](fargs& x) { return give(trimstr(x.a[0])); }},
    {"true", 1, [](fargs& x) { return truth(arg_int(x, 0) == 42); }},
    {"upper", 1, [](fargs& x) { return give(mkupper(x.a[0])); }},
    {"xlate", 3, [](fargs& x) { return give(xlat(x.a[0], x.a[1], x.a[2], result)); }},
};

constexpr bool funcs_sorted() {
    for (size_t i = 1; i < std::size(funcs); ++i)
        if (!(std::string_view(funcs[i - 1].name) < std::string_view(funcs[i].name))) return false;
    return true;
}
static_assert(funcs_sorted(), "the function table must stay sorted by name");

}  // namespace

const char* funval(int i) { return funcs[i].name; }
int nfuncs() { return static_cast<int>(std::size(funcs)); }

const char* gtfun(char* name) {
    mklower(name);
    int i = binary(name, funval, nfuncs(), 3);
    if (i < 0) {
        mlwrite("%%No such function as '%s'", name);
        return errorm;
    }
    fargs x;
    for (int k = 0; k < funcs[i].nargs; ++k)
        if (macarg(x.a[k]) != TRUE) return errorm;
    return funcs[i].fn(x);
}

// ---- tokens

int gettyp(const char* tok) {
    switch (tok[0]) {
        case 0:
            return TOK_EMPTY;
        case '@':
            return TOK_ASK;
        case '#':
            return TOK_BUFFER;
        case '%':
            return TOK_USER_VAR;
        case '$':
            return TOK_ENV_VAR;
        case '&':
            return TOK_FUNCTION;
        case '!':
            return TOK_DIRECTIVE;
        case '*':
            return TOK_LABEL;
        case '"':
            return TOK_STRING;
        default:
            return tok[0] >= '0' && tok[0] <= '9' ? TOK_NUMBER : TOK_WORD;
    }
}

namespace {

char answer[NSTRING];  // the answer to a question, or a line read from a buffer

// "@prompt": the prompt evaluated, then an answer read from the keyboard.
const char* ask(char* rest) {
    const char* prompt = fixnull(getval(rest));
    mlwrite("%s", prompt);
    if (getstring(answer, NSTRING, ctoec('\r')) == ABORT) return nullptr;
    return answer;
}

// The window whose point a "#" read of bp uses: the current window for the current buffer,
// else the first window showing bp (the current screen's come first); none while no window
// shows bp, which then has its own copy of the point. A buffer's copy goes stale while a
// window shows it: the lines it names may have been freed since.
window* reading_window(buffer* bp) {
    if (bp == curbp) return curwp;
    window* found = nullptr;
    if (bp->nwindows > 0)
        each_window([&](window* wp) {
            if (!found && wp->buffer == bp) found = wp;
        });
    return found;
}

// "#buffer": the rest of the buffer's point line; the point moves to the next line.
const char* buffer_line(char* rest) {
    buffer* bp = bfind(fixnull(getval(rest)), FALSE, 0);
    if (!bp) return nullptr;
    window* wp = reading_window(bp);
    line*& dot = wp ? wp->dot_line : bp->dot_line;
    int& off = wp ? wp->dot_offset : bp->dot_offset;
    if (!dot || dot == bp->header) return bytecopy(answer, "<END>", NSTRING - 1);
    int n = llength(dot) - off;
    if (n < 0) n = 0;
    n = whole_chars(ltext(dot) + off, n, NSTRING - 1);
    std::memcpy(answer, ltext(dot) + off, static_cast<size_t>(n));
    answer[n] = 0;
    dot = lforw(dot);
    off = 0;
    if (wp) wp->flags |= WIN_MOVE;
    return answer;
}

}  // namespace

bool eval_too_deep = false;
static int eval_depth = 0;  // values being evaluated, nested

static const char* value_of(char* tok);

const char* getval(char* tok) {
    if (eval_depth == 0) eval_too_deep = false;
    if (eval_depth >= MAXEVAL) {
        if (!eval_too_deep) mlwrite("%%Macro nesting too deep");
        eval_too_deep = true;
        return nullptr;
    }
    ++eval_depth;
    const char* v = value_of(tok);
    --eval_depth;
    return eval_too_deep ? nullptr : v;  // every level fails on the way out
}

static const char* value_of(char* tok) {
    switch (gettyp(tok)) {
        case TOK_EMPTY:
            return "";
        case TOK_ASK:
            return ask(tok + 1);
        case TOK_BUFFER:
            return buffer_line(tok + 1);
        case TOK_USER_VAR:
            return gtusr(tok + 1);
        case TOK_ENV_VAR:
            return gtenv(tok + 1);
        case TOK_FUNCTION:
            return gtfun(tok + 1);
        case TOK_DIRECTIVE:
        case TOK_LABEL:
            return nullptr;
        case TOK_STRING:
            return tok + 1;
        default:
            return tok;
    }
}

// ---- compiled arguments

namespace {

enum xkind : unsigned char { X_TEXT, X_USER_VAR, X_ENV_VAR, X_CALL, X_NO_VALUE };
// Functions of integers and truths that run on the numbers themselves, never on their text.
enum xop : unsigned char {
    OP_TEXT,  // through the function table, with its arguments as texts
    OP_ADD,
    OP_SUBTRACT,
    OP_TIMES,
    OP_LESS,
    OP_GREATER,
    OP_EQUAL,
    OP_NOT,
    OP_AND,
    OP_OR
};

// One token of a compiled argument; a call's arguments follow it, each after the whole of
// the one before.
struct xnode {
    xkind kind;
    xop op;
    int index;             // X_CALL: the function; X_ENV_VAR: the setting
    int nargs;             // X_CALL: the argument nodes that follow
    int next;              // the node after this one's arguments
    int number;            // X_TEXT: asc_int of the text as an argument reads it
    bool leaves;           // X_CALL of numbers: both its arguments are texts or variables
    const char* text;      // X_TEXT: the value; X_USER_VAR: the name without '%'
    int text_at;           // where text is among the texts of the tree
    mutable var_cache vc;  // X_USER_VAR
};

constexpr int MAXNODES = 64;  // tokens of an argument that is compiled

}  // namespace

struct expr {
    unsigned long epoch;  // case_epoch when compiled
    int deepest;          // the nesting of its deepest value, 0 for a token alone
    xnode* nodes;
    char* texts;  // the texts of the nodes, one after another
};

namespace {

// The compiler's tree while it grows.
struct expr_builder {
    xnode nodes[MAXNODES];
    int nnodes = 0;
    char texts[MAXNODES * NSTRING];
    int ntexts = 0;
    int deepest = 0;

    // A copy of s kept with the tree, at its offset in texts.
    int keep(const char* s) {
        int at = ntexts, len = static_cast<int>(std::strlen(s));
        std::memcpy(texts + at, s, static_cast<size_t>(len) + 1);
        ntexts += len + 1;
        return at;
    }
};

xop op_of(const char* name) {
    constexpr struct {
        const char* name;
        xop op;
    } ops[] = {{"add", OP_ADD},   {"subtract", OP_SUBTRACT}, {"times", OP_TIMES},
               {"less", OP_LESS}, {"greater", OP_GREATER},   {"equal", OP_EQUAL},
               {"not", OP_NOT},   {"and", OP_AND},           {"or", OP_OR}};
    for (const auto& o : ops)
        if (std::strcmp(name, o.name) == 0) return o.op;
    return OP_TEXT;
}

// TRUE for a function that reads on along the command line or changes how names read.
bool reads_on(const char* name) {
    for (const char* n : {"call", "indirect", "slower", "supper"})
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Compiles the token at src and, for a function, its arguments; the node's index, or -1
// when the argument is not compiled. src moves past what was read.
int compile_node(expr_builder& b, const char*& src, int level) {
    if (b.nnodes == MAXNODES) return -1;
    if (level > b.deepest) b.deepest = level;
    char tok[NSTRING];
    src = token(src, tok, NSTRING);
    int at = b.nnodes++;
    xnode& x = b.nodes[at];
    x = xnode{X_TEXT, OP_TEXT, 0, 0, 0, 0, false, nullptr, 0, var_cache{}};
    const char* text = tok;
    switch (gettyp(tok)) {
        case TOK_ASK:
        case TOK_BUFFER:
            return -1;
        case TOK_DIRECTIVE:
        case TOK_LABEL:
            x.kind = X_NO_VALUE;
            x.next = b.nnodes;
            return at;
        case TOK_USER_VAR:
            x.kind = X_USER_VAR;
            text = tok + 1;
            break;
        case TOK_ENV_VAR: {
            int i = env_index(tok + 1);
            if (i < 0) {
                text = errorm;
            } else {
                x.kind = X_ENV_VAR;
                x.index = i;
            }
            break;
        }
        case TOK_FUNCTION: {
            mklower(tok + 1);
            int i = binary(tok + 1, funval, nfuncs(), 3);
            if (i < 0 || reads_on(funcs[i].name)) return -1;
            x.kind = X_CALL;
            x.index = i;
            x.op = op_of(funcs[i].name);
            // The arguments are read until the first without a value, where the call ends.
            for (int k = 0; k < funcs[i].nargs; ++k) {
                int arg = compile_node(b, src, level + 1);
                if (arg < 0) return -1;
                ++b.nodes[at].nargs;
                if (b.nodes[arg].kind == X_NO_VALUE) break;
            }
            xnode& call = b.nodes[at];
            call.next = b.nnodes;
            auto leaf = [&](int i) {
                return b.nodes[i].kind == X_TEXT || b.nodes[i].kind == X_USER_VAR;
            };
            call.leaves = call.op != OP_TEXT && call.op != OP_NOT && call.op != OP_AND &&
                          call.op != OP_OR && call.nargs == 2 && leaf(at + 1) &&
                          leaf(b.nodes[at + 1].next);
            return at;
        }
        case TOK_STRING:
            text = tok + 1;
            break;
        default:
            break;
    }
    x.next = b.nnodes;
    x.number = asc_int_upto(text, NSTRING - 1);
    x.text_at = b.keep(text);
    return at;
}

// A value while an argument is evaluated: its text, its number, or both; the text is
// made only when it is needed.
struct xval {
    const char* text;  // none for a number alone
    int number;
    bool known;  // number is what text reads as a number
};

xval text_value(const char* text) { return xval{text, 0, false}; }
xval number_value(int number) { return xval{nullptr, number, true}; }

int number_of(const xval& v) { return v.known ? v.number : asc_int_upto(v.text, NSTRING - 1); }
int truth_of(const xval& v) {
    if (v.text && *v.text == 'F') return FALSE;
    if (v.text && *v.text == 'T') return TRUE;
    return number_of(v) != 0 ? TRUE : FALSE;
}

// Copies the value into dst (NSTRING bytes) cut as an argument is.
void put_value(const xval& v, char* dst) {
    const char* t = v.text ? v.text : int_asc(v.number);
    int len = text_len(t);
    if (len > NSTRING - 1) len = char_cut(t, NSTRING - 1);
    std::memcpy(dst, t, static_cast<size_t>(len));
    dst[len] = 0;
}

xval eval_call(const xnode* nodes, int at);

// The value of node at: a leaf at once, a call through its function.
inline xval eval_node(const xnode* nodes, int at) {
    const xnode& x = nodes[at];
    switch (x.kind) {
        case X_TEXT:
            return xval{x.text, x.number, true};
        case X_USER_VAR: {
            const user_var* v = cached_usr(x.text, &x.vc);
            if (!v || !v->value) return text_value(errorm);
            return xval{v->value, v->number, v->numeric};
        }
        case X_ENV_VAR:
            return text_value(env_get(x.index));
        case X_CALL:
            return eval_call(nodes, at);
        default:
            return text_value(errorm);
    }
}

// The number a text or variable node reads as.
int leaf_number(const xnode& x) {
    if (x.kind == X_TEXT) return x.number;
    const user_var* v = cached_usr(x.text, &x.vc);
    if (!v || !v->value) return 0;  // "ERROR"
    return v->numeric ? v->number : asc_int_upto(v->value, NSTRING - 1);
}

// A call of a function of integers and truths.
xval eval_op(const xnode* nodes, int at) {
    const xnode& x = nodes[at];
    int64_t n[2] = {0, 0};
    if (x.leaves) {
        n[0] = leaf_number(nodes[at + 1]);
        n[1] = leaf_number(nodes[nodes[at + 1].next]);
    } else {
        bool truths = x.op == OP_NOT || x.op == OP_AND || x.op == OP_OR;
        int k = 0;
        for (int arg = at + 1; k < x.nargs; arg = nodes[arg].next, ++k) {
            if (nodes[arg].kind == X_NO_VALUE) return text_value(errorm);
            // The number or truth is taken now: a later argument may reuse the text's storage.
            xval v = eval_node(nodes, arg);
            n[k] = truths ? truth_of(v) : number_of(v);
        }
    }
    int64_t p = n[0], q = n[1];
    switch (x.op) {
        case OP_ADD:
            return number_value(wrap(p + q));
        case OP_SUBTRACT:
            return number_value(wrap(p - q));
        case OP_TIMES:
            return number_value(wrap(p * q));
        case OP_LESS:
            return xval{truth(p < q), 0, true};
        case OP_GREATER:
            return xval{truth(p > q), 0, true};
        case OP_EQUAL:
            return xval{truth(p == q), 0, true};
        case OP_NOT:
            return xval{truth(!p), 0, true};
        case OP_AND:
            return xval{truth(p && q), 0, true};
        default:
            return xval{truth(p || q), 0, true};
    }
}

// A call of a function through the table, its arguments put in their buffers as texts.
xval eval_text_call(const xnode* nodes, int at) {
    const xnode& x = nodes[at];
    fargs args;
    int k = 0;
    for (int arg = at + 1; k < x.nargs; arg = nodes[arg].next, ++k) {
        if (nodes[arg].kind == X_NO_VALUE) return text_value(errorm);
        put_value(eval_node(nodes, arg), args.a[k]);
    }
    return text_value(funcs[x.index].fn(args));
}

xval eval_call(const xnode* nodes, int at) {
    return nodes[at].op == OP_TEXT ? eval_text_call(nodes, at) : eval_op(nodes, at);
}

}  // namespace

expr* compile_expr(const char* src, const char** end) {
    expr_builder builder;
    expr_builder* b = &builder;
    expr* e = nullptr;
    if (compile_node(*b, src, 0) == 0 && b->nodes[0].kind != X_NO_VALUE) {
        e = static_cast<expr*>(room(sizeof(expr)));
        auto* nodes = static_cast<xnode*>(room(sizeof(xnode) * static_cast<size_t>(b->nnodes)));
        auto* texts = static_cast<char*>(room(static_cast<size_t>(b->ntexts) + 1));
        if (e && nodes && texts) {
            std::memcpy(texts, b->texts, static_cast<size_t>(b->ntexts));
            for (int i = 0; i < b->nnodes; ++i) {
                nodes[i] = b->nodes[i];
                if (nodes[i].kind == X_TEXT || nodes[i].kind == X_USER_VAR)
                    nodes[i].text = texts + nodes[i].text_at;
            }
            *e = expr{case_epoch, b->deepest, nodes, texts};
            *end = src;
        } else {
            std::free(e);
            std::free(nodes);
            std::free(texts);
            e = nullptr;
        }
    }
    return e;
}

void free_expr(expr* e) {
    if (!e) return;
    std::free(e->nodes);
    std::free(e->texts);
    std::free(e);
}

int expr_runs(const expr* e) {
    // Nested as deep as the evaluation of its tokens would go, it fails as that does.
    if (e->epoch != case_epoch || eval_depth + e->deepest >= MAXEVAL) return FALSE;
    return eval_depth == 0 || !eval_too_deep ? TRUE : FALSE;
}

int eval_expr(const expr* e, char* dst, int* number) {
    if (eval_depth == 0) eval_too_deep = false;
    xval v = eval_node(e->nodes, 0);
    if (!v.text) {
        *number = v.number;
        return TRUE;
    }
    put_value(v, dst);
    return FALSE;
}

int eval_truth(const expr* e) {
    if (eval_depth == 0) eval_too_deep = false;
    return truth_of(eval_node(e->nodes, 0));
}

// ---- listing

int desfunc(int, int) {
    buffer* bp = bfind("Function list", TRUE, BUF_INVISIBLE);
    if (!bp || bclear(bp) != TRUE) {
        mlwrite("Can not display function list");
        return FALSE;
    }
    mlwrite("[Building function list]");
    char text[NSTRING];
    for (const func& fn : funcs) {
        text[0] = '&';
        bytecopy(text + 1, fn.name, NSTRING - 2);
        if (addline(bp, text) != TRUE) return FALSE;
    }
    if (addline(bp, "") != TRUE) return FALSE;
    wpopup(bp);
    mlerase();
    return TRUE;
}

}  // namespace vexil
