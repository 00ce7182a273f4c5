// Key reading, the message-line prompts with their echo, and the completion of command,
// buffer and file names. While a command line runs, prompts take their answers from it
// through the hook that the macro language fills.
#include "input/input.hh"

#include <pwd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "display/display.hh"
#include "display/window.hh"
#include "host/dir.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "text/buffer.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/utf8.hh"

namespace vexil {

int (*kbd_replay)() = nullptr;
void (*kbd_record)(int c) = nullptr;

int tgetc() {
    if (kbdmode == 1 && kbd_replay) {
        int r = kbd_replay();
        if (r >= 0) return r;
    }
    int c;
    if (cpending) {
        cpending = FALSE;
        c = charpending;
    } else {
        c = term.get_char();
    }
    lastkey = c;
    if (kbdmode == 2 && kbd_record) kbd_record(c);
    return c;
}

// Bytes read after the start of a UTF-8 sequence that turned out not to continue it: they
// are handed out, one key each, before anything else is read.
static int held[8];
static int nheld = 0;

static int next_key_byte() {
    if (nheld == 0) return tgetc();
    int c = held[0];
    --nheld;
    for (int i = 0; i < nheld; ++i)
        held[i] = held[i + 1];
    return c;
}

// TRUE when byte b may follow the lead byte of a sequence as its second byte.
static bool second_byte_fits(int lead, int b) {
    if ((b & 0xC0) != 0x80) return false;
    if (lead == 0xE0) return b >= 0xA0;  // shorter forms are overlong
    if (lead == 0xED) return b < 0xA0;   // surrogates
    if (lead == 0xF0) return b >= 0x90;
    if (lead == 0xF4) return b < 0x90;  // past U+10FFFF
    return true;
}

// The key for a typed lead byte: the whole character when its sequence follows, else the
// byte itself (the bytes read after it come as keys of their own).
static int typed_char(int lead) {
    int len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char seq[4] = {static_cast<char>(lead)};
    for (int k = 1; k < len; ++k) {
        int c = next_key_byte();
        bool fits =
            c >= 0 && c <= 0xFF && (k == 1 ? second_byte_fits(lead, c) : (c & 0xC0) == 0x80);
        if (!fits) {
            // Back to the front of the held bytes, in the order they came.
            for (int i = nheld - 1; i >= 0; --i)
                held[i + k] = held[i];
            for (int j = 1; j < k; ++j)
                held[j - 1] = static_cast<unsigned char>(seq[j]);
            held[k - 1] = c;
            nheld += k;
            return lead;
        }
        seq[k] = static_cast<char>(c);
    }
    int32_t cp;
    utf8_decode(seq, len, &cp);
    return CHAR_KEY | cp;
}

int key_bytes(int key, char* out) {
    if (is_char_key(key)) return utf8_encode(key & 0x1FFFFF, out);
    out[0] = static_cast<char>(ectoc(key));
    return 1;
}

int lead_byte(int key) {
    char seq[4];
    key_bytes(key, seq);
    return static_cast<unsigned char>(seq[0]);
}

// The rest of an extended key after its 0: the flag bits and the key, with a mouse event's
// column and row between them (kept in xpos and ypos); the joined code.
static int extended_key() {
    int b = tgetc();
    if (b & (MOUS >> 8)) {
        xpos = tgetc();
        ypos = tgetc();
    }
    return tgetc() | (b << 8);
}

int get_key() {
    if (keyback >= 0) {
        lastkey = std::exchange(keyback, -1);
        return lastkey;
    }
    int key = next_key_byte();
    if (key >= KEY_EVENT && !is_char_key(key)) return key;  // a paste, an unknown sequence
    if (utf8_mode && key >= 0xC2 && key <= 0xF4) return typed_char(key);
    if (key == 0) key = extended_key();
    int low = key & 0xFF;
    if (low < 32 || low == 127) key = (key ^ 0x40) | CTRL;
    return key;
}

int answer_char() {
    int c = tgetc();
    if (c != 0) return c;
    return (extended_key() & MOUS) ? -1 : 0;
}

keybinding* (*binding_of)(int code) = nullptr;
cmdfn (*command_named)(const char* name) = nullptr;
name_table_view (*command_table)() = nullptr;

int getcmd() {
    int key = get_key();
    const keybinding* kp = binding_of(key);
    if (kp && (kp->fn == meta || kp->fn == cex)) {
        int flag = kp->fn == meta ? META : CTLX;
        int c = get_key();
        if (is_char_key(c)) c = lead_byte(c);
        int low = upperc(c & 0xFF);
        return (c & ~0xFF) | low | flag;
    }
    return key;
}

int meta(int f, int n) {
    prefix |= META;
    prenum = n;
    predef = f;
    return TRUE;
}

int cex(int f, int n) {
    prefix |= CTLX;
    prenum = n;
    predef = f;
    return TRUE;
}

int ectoc(int c) {
    if (c == (CTRL | ' ')) c = 0;
    if (c & CTRL) c = (c & ~CTRL) ^ 0x40;
    if (c & SPEC) c &= 0xFF;
    return c;
}

int ctoec(int c) {
    if (c == 0) return CTRL | ' ';
    if ((c >= 1 && c <= 31) || c == 127) return CTRL | (c ^ 0x40);
    return c;
}

int mlyesno(const char* question) {
    mlwrite("%s [y/n]? ", question);
    int c = getcmd();
    if (c == abortc) return ABORT;
    if (c & 0x5F00) return FALSE;
    return (c == 'y' || c == 'Y') ? TRUE : FALSE;
}

// ---- echo

void outstring(const char* text) {
    if (disinp) mlputs(text);
}

void ostring(const char* text) {
    if (discmd) mlputs(text);
}

// The columns the character s (len bytes, one cluster) of an answer takes on the message
// line; after shows that it joins the cluster before it, which took the columns already.
static int echo_width(const char* s, int len) {
    int c = static_cast<unsigned char>(s[0]);
    if (c == '\r') return 4;
    if (c < 0x20) return 2;
    if (c < 0x80 || !utf8_mode) return 1;
    return glyph_at(s, len, 0).width;
}

// Echoes one character of an answer (len bytes at s); ttcol advances even while the echo is
// off. A mark that joins the character before it takes no column of its own.
static void echo_answer_char(const char* s, int len, bool joins) {
    char text[16];
    int c = static_cast<unsigned char>(s[0]);
    if (c == '\r') {
        std::strcpy(text, "<NL>");
    } else if (c < 0x20) {
        text[0] = '^', text[1] = static_cast<char>(c ^ 0x40), text[2] = 0;
    } else if (joins) {
        std::memcpy(text, s, static_cast<size_t>(len));
        text[len] = 0;
        if (disinp)
            for (int i = 0; i < len; ++i)
                mlout(static_cast<unsigned char>(s[i]));
        return;
    } else {
        std::memcpy(text, s, static_cast<size_t>(len));
        text[len] = 0;
    }
    if (disinp)
        outstring(text);
    else
        ttcol += echo_width(s, len);
}

// Steps back over n columns, blanking them: backspace, space, backspace for each.
static void erase_columns(int n) {
    for (int i = 0; i < n; ++i) {
        mlout('\b');
        mlout(' ');
        mlout('\b');
    }
    ttcol -= n;
}

// Takes the echo of one character of an answer (len bytes at s) off the message line.
static void unecho_answer_char(const char* s, int len) {
    int width = echo_width(s, len);
    if (disinp) {
        if (s[0] == '\r') {
            erase_columns(2);
            for (int ch : {'\b', '\b', ' ', ' ', '\b', '\b'})
                mlout(ch);
            ttcol -= 2;
        } else {
            erase_columns(width);
        }
    } else {
        ttcol -= width;
    }
}

// Takes the last character of the answer off it and off the message line.
static void answer_remove(char* buf, int& cpos) {
    int p = char_prev(buf, cpos);
    unecho_answer_char(buf + p, cpos - p);
    cpos = p;
}

int echochar(int c) {
    c &= 0xFF;
    int width;
    if (c == '\r') {
        mlputs("<NL>");
        width = 4;
    } else if (c < 0x20 || c == 0x7F) {
        char text[3] = {'^', static_cast<char>(c ^ 0x40), 0};
        mlputs(text);
        width = 2;
    } else {
        char text[2] = {static_cast<char>(c), 0};
        mlputs(text);
        width = 1;
    }
    term.flush();
    return width;
}

// Echoes one character of more than one byte (a cluster of len bytes at s); its columns.
static int echo_cluster(const char* s, int len) {
    char text[NSTRING];
    if (len > NSTRING - 1) len = NSTRING - 1;
    std::memcpy(text, s, static_cast<size_t>(len));
    text[len] = 0;
    int before = ttcol;
    mlputs(text);
    term.flush();
    return ttcol - before;
}

int echostring(const char* text, int col, int limit) {
    int len = text ? static_cast<int>(std::strlen(text)) : 0;
    for (int i = 0, next; i < len; i = next) {
        next = char_next(text, len, i);
        movecursor(term.nrows, col);
        col += next - i == 1 ? echochar(static_cast<unsigned char>(text[i]))
                             : echo_cluster(text + i, next - i);
        if (col >= limit) {
            mlputs("$");
            ++col;
            break;
        }
    }
    movecursor(term.nrows, col);
    return col;
}

int mlprompt(const char* prompt, const char* dflt, int eolchar) {
    if (!discmd) return 0;
    mlwrite("%s", prompt);
    int col = text_width(prompt);
    if (dflt && *dflt) {
        mlputs("[");
        col = echostring(dflt, col + 1, 64);
        mlputs("]");
        ++col;
    }
    mlputs("<");
    if (eolchar == (CTRL | 'M')) {
        mlputs("NL");
        col += 6;
    } else if (eolchar == (CTRL | '[')) {
        mlputs("META");
        col += 8;
    } else {
        char name[16];
        cmdstr(eolchar, name);
        mlputs(name);
        col += static_cast<int>(std::strlen(name)) + 4;
    }
    mlputs(">: ");
    movecursor(term.nrows, col);
    term.flush();
    return col;
}

// ---- string input

int mlreply(const char* prompt, char* buf, int size) {
    return nextarg(prompt, buf, size, ctoec('\r'));
}

int (*cmdline_answer)(char* buf, int size);

// An empty argument of a command line is answered as an empty typed answer is, with
// FALSE: a caller with a default keeps it, and no command takes an empty name from a line.
static int cmdline_reply(char* buf, int size) {
    if (!cmdline_answer) return FALSE;
    int s = cmdline_answer(buf, size);
    return s == TRUE && !buf[0] ? FALSE : s;
}

int nextarg(const char* prompt, char* buf, int size, int eolchar) {
    if (clexec) return cmdline_reply(buf, size);
    if (discmd) {
        if (prompt) mlwrite("%s", prompt);
    } else {
        movecursor(term.nrows, 0);
    }
    return getstring(buf, size, eolchar);
}

// Appends the len bytes of one character to the answer and echoes it, unless the answer
// has no room for all of them.
static void answer_add(char* buf, int size, int& cpos, const char* s, int len) {
    if (cpos + len > size - 1) {
        term.beep();  // nothing past the field's end is taken
        return;
    }
    int before = cpos > 0 ? char_prev(buf, cpos) : -1;
    std::memcpy(buf + cpos, s, static_cast<size_t>(len));
    cpos += len;
    // A mark typed after a letter becomes part of it: the letter's columns hold both.
    bool joins = before >= 0 && char_prev(buf, cpos) == before;
    echo_answer_char(buf + cpos - len, len, joins);
}

// The first line of the last paste: its text up to the first line break, *len bytes of it.
static const char* paste_first_line(long* len) {
    const char* text = paste_text(len);
    long n = 0;
    while (n < *len && text[n] != '\r' && text[n] != '\n')
        ++n;
    *len = n;
    return text;
}

int getstring(char* buf, int size, int eolchar) {
    int cpos = 0;
    bool quoted = false;
    for (;;) {
        int c = get_key();
        if (c == KEY_PASTE) {
            long n;
            const char* text = paste_first_line(&n);
            for (long i = 0; i < n;) {
                long next = char_next(text, static_cast<int>(n), static_cast<int>(i));
                answer_add(buf, size, cpos, text + i, static_cast<int>(next - i));
                i = next;
            }
            quoted = false;
            term.flush();
            continue;
        }
        if (c >= KEY_EVENT && !is_char_key(c)) continue;  // a sequence no key stands for
        if (is_char_key(c)) {
            char seq[4];
            answer_add(buf, size, cpos, seq, key_bytes(c, seq));
            quoted = false;
            term.flush();
            continue;
        }
        int ch = ectoc(c) & 0xFF;
        if (!quoted) {
            if (c == eolchar) {
                buf[cpos] = 0;
                mlerase();
                return cpos ? TRUE : FALSE;
            }
            if (c == abortc) {
                ctrlg(FALSE, 0);
                term.flush();
                return ABORT;
            }
            if (c & (SPEC | MOUS)) continue;
            if (ch == 0x08 || ch == 0x7F) {
                if (cpos > 0) answer_remove(buf, cpos);
                term.flush();
                continue;
            }
            if (ch == 0x0B) {
                buf[0] = 0;
                mlwrite("");
                term.flush();
                return TRUE;
            }
            if (ch == 0x15) {
                while (cpos > 0)
                    answer_remove(buf, cpos);
                term.flush();
                continue;
            }
            if (c == quotec) {
                quoted = true;
                continue;
            }
        }
        quoted = false;
        if (c & (SPEC | MOUS)) {
            char name[16];
            cmdstr(c, name);
            for (const char* p = name; *p; ++p)
                answer_add(buf, size, cpos, p, 1);
        } else {
            char byte = static_cast<char>(ch);
            answer_add(buf, size, cpos, &byte, 1);
        }
        term.flush();
    }
}

// ---- name prompts

cmdfn getname(const char* prompt) {
    const char* name = complete(prompt, nullptr, CMP_COMMAND, NSTRING);
    return name ? command_named(name) : nullptr;
}

buffer* getcbuf(const char* prompt, const char* defname, int create) {
    const char* name = complete(prompt, defname, CMP_BUFFER, NBUFN);
    if (!name || !*name) return nullptr;
    return bfind(name, create, 0);
}

const char* gtfilename(const char* prompt) {
    const char* dflt = curbp && curbp->file_name[0] ? curbp->file_name : nullptr;
    const char* name = complete(prompt, dflt, CMP_FILE, NFILEN);
    return name && *name ? name : nullptr;
}

// ---- completion

namespace {

// The names of a kind that completion offers, in table or list order.
std::vector<const char*> names_of(int kind) {
    std::vector<const char*> out;
    if (kind == CMP_COMMAND) {
        name_table_view table = command_table();
        for (int i = 0; i < table.count; ++i)
            out.push_back(table.entries[i].name);
    } else {
        for (buffer* bp = bheadp; bp; bp = bp->next)
            out.push_back(bp->buf_name);
    }
    return out;
}

bool has_prefix(const char* name, const char* buf, int cpos) {
    return std::strncmp(name, buf, static_cast<size_t>(cpos)) == 0;
}

// The bytes of a character beyond ASCII being echoed one by one (UTF-8 mode).
char echo_seq[5];
int echo_len = 0;

// Shows the bytes held in echo_seq: a character whole, bad bytes by their escapes.
void flush_echo() {
    echo_seq[echo_len] = 0;
    echo_len = 0;
    mlputs(echo_seq);
}

// Puts one byte of a name on the message line at the cursor, as typing does; in UTF-8
// mode the bytes of a character are held until it is whole, then shown by its columns.
void echo_name_char(int c) {
    if (utf8_mode && (c >= 0x80 || echo_len > 0)) {
        if (c < 0x80) {
            flush_echo();
        } else {
            echo_seq[echo_len++] = static_cast<char>(c);
            int32_t cp;
            int n = utf8_decode(echo_seq, echo_len, &cp);
            int lead = static_cast<unsigned char>(echo_seq[0]);
            int want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
            bool more = cp == BAD_BYTE && echo_len < want && (echo_len == 1 || (c & 0xC0) == 0x80);
            if (!more || n == echo_len) flush_echo();
            return;
        }
    }
    mlout(c);
    ++ttcol;
}

// In UTF-8 mode a completion stops where a character ends: the names may share only the
// first bytes of different characters. *cpos goes back to the end of the last whole one
// added after start, and what is held of the echo is dropped.
void whole_characters(const char* buf, int start, int* cpos) {
    if (!utf8_mode) return;
    int end = start;
    for (int i = start; i < *cpos;) {
        int32_t cp;
        int n = utf8_decode(buf + i, *cpos - i, &cp);
        int c = static_cast<unsigned char>(buf[i]);
        int want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        if (cp == BAD_BYTE && *cpos - i < want) break;  // the start of a character cut off
        i += n;
        end = i;
    }
    *cpos = end;
    echo_len = 0;
}

// Extends the prefix to what every matching name of the kind shares.
void comp_names(int kind, char* buf, int* cpos) {
    if (*cpos == 0) return;
    std::vector<const char*> all = names_of(kind);
    bool added = false;
    int start = *cpos;
    while (*cpos < NSTRING) {
        bool any = false, split = false;
        int next = 0;
        for (const char* name : all) {
            if (!has_prefix(name, buf, *cpos)) continue;
            int c = static_cast<unsigned char>(name[*cpos]);
            if (!any) {
                next = c;
                any = true;
            } else if (c != next) {
                split = true;
                break;
            }
        }
        if (!any) {
            if (!added) term.beep();
            return;
        }
        // Room stays for the terminator that ends the text.
        if (split || (next != 0 && *cpos >= NSTRING - 1)) {
            whole_characters(buf, start, cpos);
            return;
        }
        buf[(*cpos)++] = static_cast<char>(next);
        if (next == 0) return;
        echo_name_char(next);
        added = true;
    }
}

// Fills "[Completion list]" with the matching names and shows it in a pop-up window.
void clist_names(int kind, char* buf, int* cpos) {
    buffer* bp = bfind("[Completion list]", TRUE, BUF_INVISIBLE);
    if (!bp || bclear(bp) != TRUE) {
        ctrlg(FALSE, 0);
        term.flush();
        return;
    }
    if (kind == CMP_FILE) {
        buf[*cpos] = 0;
        for (const char* e = getffile(buf); e; e = getnfile())
            if (has_prefix(e, buf, *cpos) && addline(bp, e) != TRUE) break;
    } else {
        for (const char* name : names_of(kind))
            if (has_prefix(name, buf, *cpos) && addline(bp, name) != TRUE) break;
    }
    wpopup(bp);
}

// The answer being typed at a completing prompt.
struct answer {
    char* buf;
    int cpos;
    int maxlen;        // the answer holds at most maxlen - 1 characters
    bool cut = false;  // text put in for the user (an expansion, a paste) did not fit
};

// Appends c and echoes it while the answer has room; a typed key past the end only beeps.
void type_char(answer& a, int c) {
    if (a.cpos >= a.maxlen - 1) {
        term.beep();
        a.cut = true;
        return;
    }
    a.buf[a.cpos++] = static_cast<char>(c);
    echo_name_char(c);
}

void type_text(answer& a, const char* s) {
    for (; *s; ++s)
        type_char(a, static_cast<unsigned char>(*s));
}

void erase_typed(answer& a, int keep) {
    while (a.cpos > keep) {
        int p = char_prev(a.buf, a.cpos);
        if (p < keep) p = keep;
        erase_columns(p + 1 == a.cpos ? 1 : glyph_at(a.buf, a.cpos, p).width);
        a.cpos = p;
    }
}

void end_with_slash(answer& a) {
    if (a.cpos == 0 || a.buf[a.cpos - 1] != '/') type_char(a, '/');
}

// "~name/": the home directory of user name, or $HOME followed by name's own directory.
void expand_home(answer& a) {
    char name[NSTRING];
    bytecopy(name, a.buf + 1, a.cpos - 1);
    erase_typed(a, 0);
    const passwd* pw = name[0] ? getpwnam(name) : nullptr;
    if (pw && pw->pw_dir && pw->pw_dir[0]) {
        type_text(a, pw->pw_dir);
    } else {
        type_text(a, std::getenv("HOME"));
        if (name[0]) {
            int keep = a.cpos;
            while (keep > 0 && a.buf[keep - 1] != '/')
                --keep;
            erase_typed(a, keep);
            type_text(a, name);
        }
    }
    end_with_slash(a);
}

// "$NAME/": the value of the environment variable NAME.
void expand_env(answer& a) {
    char name[NSTRING];
    bytecopy(name, a.buf + 1, a.cpos - 1);
    erase_typed(a, 0);
    const char* value = std::getenv(name);
    if (value && *value) type_text(a, value);
    end_with_slash(a);
}

// Shows the prompt again with the text typed so far.
void reprompt(const char* prompt, const char* dflt, int kind, const answer& a) {
    if (!prompt) return;
    a.buf[a.cpos] = 0;
    if (kind == CMP_COMMAND)
        mlwrite("%s%s", prompt, a.buf);
    else if (dflt)
        mlwrite("%s[%s]: %s", prompt, dflt, a.buf);
    else
        mlwrite("%s: %s", prompt, a.buf);
}

}  // namespace

void comp_command(char* buf, int* cpos) { comp_names(CMP_COMMAND, buf, cpos); }
void comp_buffer(char* buf, int* cpos) { comp_names(CMP_BUFFER, buf, cpos); }
void clist_command(char* buf, int* cpos) { clist_names(CMP_COMMAND, buf, cpos); }
void clist_buffer(char* buf, int* cpos) { clist_names(CMP_BUFFER, buf, cpos); }
void clist_file(char* buf, int* cpos) { clist_names(CMP_FILE, buf, cpos); }

void comp_file(char* buf, int* cpos) {
    if (*cpos == 0) return;
    buf[*cpos] = 0;
    char cand[NFILEN];  // holds any entry the enumeration returns
    int candlen = 0, matches = 0;
    for (const char* e = getffile(buf); e; e = getnfile()) {
        if (!has_prefix(e, buf, *cpos)) continue;
        if (++matches == 1) {
            candlen = static_cast<int>(std::strlen(e));
            std::memcpy(cand, e, static_cast<size_t>(candlen) + 1);
            continue;
        }
        if (e[*cpos] != cand[*cpos]) {
            term.flush();
            return;
        }
        int i = *cpos;
        while (i < candlen && e[i] == cand[i])
            ++i;
        candlen = i;
    }
    if (matches == 0) {
        term.beep();
        return;
    }
    int start = *cpos;
    for (; *cpos < candlen && *cpos < NFILEN - 1; ++*cpos) {
        buf[*cpos] = cand[*cpos];
        echo_name_char(static_cast<unsigned char>(cand[*cpos]));
    }
    if (cand[*cpos]) whole_characters(buf, start, cpos);  // the name goes on: it may be cut
    buf[*cpos] = 0;
    // A name cut at the answer's length is not the file's name, so it is not whole.
    if (matches == 1 && *cpos == candlen && buf[*cpos - 1] != '/') ++*cpos;
    term.flush();
}

// The completion and listing routines of each kind, indexed by CMP_BUFFER, CMP_COMMAND
// and CMP_FILE.
struct name_kind {
    void (*extend)(char* buf, int* cpos);
    void (*list)(char* buf, int* cpos);
};
static constexpr name_kind kinds[] = {
    {comp_buffer, clist_buffer},
    {comp_command, clist_command},
    {comp_file, clist_file},
};

const char* complete(const char* prompt, const char* dflt, int kind, int maxlen) {
    // The longest answer, a file name, and room for a character more (up to four bytes): a
    // file name from a command line that reaches into that room was cut.
    static char buf[NFILEN + 4];
    if (maxlen > NFILEN) maxlen = NFILEN;
    if (clexec && kind == CMP_FILE) {
        if (nextarg(nullptr, buf, maxlen + 4, ctoec('\r')) != TRUE) return nullptr;
        if (std::strlen(buf) <= static_cast<size_t>(maxlen - 1)) return buf;
        mlwrite("[File name too long]");
        return nullptr;
    }
    if (clexec) return nextarg(nullptr, buf, maxlen, ctoec('\r')) == TRUE ? buf : nullptr;
    const name_kind& routines = kinds[kind];
    if (prompt) {
        if (kind == CMP_COMMAND)
            mlwrite("%s", prompt);
        else if (dflt)
            mlwrite("%s[%s]: ", prompt, dflt);
        else
            mlwrite("%s: ", prompt);
    }
    answer a{buf, 0, maxlen};
    for (;;) {
        int key = get_key();
        if (key == KEY_PASTE) {
            long n;
            const char* text = paste_first_line(&n);
            for (long i = 0; i < n; ++i)
                if (static_cast<unsigned char>(text[i]) >= ' ')
                    type_char(a, static_cast<unsigned char>(text[i]));
            term.flush();
            continue;
        }
        if ((key & (SPEC | MOUS)) || (key >= KEY_EVENT && !is_char_key(key))) continue;
        int c = ectoc(key) & 0xFF;
        if (c == '\r' || c == '\n') {
            if (a.cpos == 0 && dflt) return dflt;
            buf[a.cpos] = 0;
            if (a.cut && kind == CMP_FILE) {  // an expansion cut short names another file
                mlwrite("[File name too long]");
                return nullptr;
            }
            return buf;
        }
        if (key == abortc) {
            ctrlg(FALSE, 0);
            term.flush();
            return nullptr;
        }
        if (is_char_key(key)) {
            char seq[4];
            int len = key_bytes(key, seq);
            if (a.cpos + len <= a.maxlen - 1)  // whole or not at all
                for (int i = 0; i < len; ++i)
                    type_char(a, static_cast<unsigned char>(seq[i]));
            else
                term.beep(), a.cut = true;  // no room for all of it, as for a full answer
            term.flush();
        } else if (c == 0x08 || c == 0x7F) {
            erase_typed(a, a.cpos > 0 ? char_prev(a.buf, a.cpos) : 0);
            term.flush();
        } else if (c == 0x15) {
            erase_typed(a, 0);
            a.cut = false;  // nothing is left of what did not fit
            term.flush();
        } else if (c == ' ' || c == '\t' || key == sterm) {
            routines.extend(buf, &a.cpos);
            term.flush();
            if (a.cpos > 0 && buf[a.cpos - 1] == 0) return buf;
            routines.list(buf, &a.cpos);
            update(TRUE);
            reprompt(prompt, dflt, kind, a);
        } else if (kind == CMP_FILE && c == '/' && buf[0] == '~' && a.cpos > 0 &&
                   !std::memchr(buf, '/', static_cast<size_t>(a.cpos)) && std::getenv("HOME")) {
            expand_home(a);
            term.flush();
        } else if (kind == CMP_FILE && c == '/' && buf[0] == '$' && a.cpos > 1 &&
                   !std::memchr(buf, '/', static_cast<size_t>(a.cpos))) {
            expand_env(a);
            term.flush();
        } else if (c == '?') {
            routines.list(buf, &a.cpos);
            update(TRUE);
            reprompt(prompt, dflt, kind, a);
        } else if (c > ' ') {
            bool was_cut = a.cut;
            type_char(a, c);
            // A refused key is heard, and the answer stays what it shows; but a file name
            // without the keys that did not fit names another file.
            if (kind != CMP_FILE) a.cut = was_cut;
            term.flush();
        }
    }
}

}  // namespace vexil
