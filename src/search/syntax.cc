// Syntax colouring: the table of languages and their rules, a small matcher for the MAGIC
// patterns of the rules (within one line, case counting), the colouring of a line from the
// state the line above left, and the commands that fill the table. A state is 0 outside
// every region, or the number of the region rule that is open at the end of a line.
#include "search/syntax.hh"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "display/display.hh"
#include "display/message.hh"
#include "display/window.hh"
#include "edit/mode.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "search/pattern.hh"
#include "text/helpers.hh"
#include "text/utf8.hh"

namespace vexil {

int (*run_own_file)(const char* name) = nullptr;
int gsyntax = TRUE;

namespace {

// ---- compiled patterns

// P_GROUP and P_GROUP_END mark the text of the first group of a region's start, which
// P_SAME in its end matches again (the word that ends a here-document).
enum : uint8_t {
    P_END,
    P_CHAR,
    P_ANY,
    P_CCL,
    P_NCCL,
    P_BOL,
    P_EOL,
    P_BOW,
    P_EOW,
    P_GROUP,
    P_GROUP_END,
    P_SAME
};
enum : uint8_t { C_ONE, C_STAR, C_PLUS, C_OPT };

struct element {
    uint8_t kind;
    uint8_t closure;
    int32_t ch;
    unsigned char* bitmap;  // a class, owned
};

struct pattern {
    std::vector<element> els;  // ended by P_END
    unsigned char first[32];   // the bytes a match may start with
    bool any_first = true;     // it may start with any byte, or match nothing
};

constexpr int R_MATCH = 0;   // a pattern within a line
constexpr int R_SPAN = 1;    // from a start to an end, or to the end of the line
constexpr int R_REGION = 2;  // from a start to an end, over lines

struct rule {
    int kind;
    int cls;
    pattern start, end;
    int escape;  // the byte that takes the next character out of the end, or -1
};

struct language {
    std::string name;
    std::vector<std::string> globs;  // patterns on the base name of the file
    pattern first_line;
    bool has_first_line = false;
    std::string file;   // the shipped file of its rules, until it is read
    bool user = false;  // defined by the user, not by the shipped index
    bool regions = false;
    std::vector<rule> rules;
    std::unordered_map<std::string, int> keywords;
    unsigned char word[32];  // the bytes of words
};

// The languages; a buffer's lang n > 0 is langs[n - 1]. A plain array, so that what it holds
// stays reachable until the end.
constexpr int MAX_LANGUAGES = 64;
language* langs[MAX_LANGUAGES];
int nlangs = 0;
int defining = -1;             // the language the rule commands add to
bool shipped_loading = false;  // the index or a shipped file is being read
bool index_read = false;
unsigned generation = 1;  // changes whenever the table does, so that buffers choose again

// The words that end open here-documents, each kept once: a state that spans lines is the
// region rule's number, with the word's number above STATE_RULES when its end needs one.
constexpr int STATE_RULES = 1 << 12;
constexpr int MAX_SAME = (1 << 18) - 1;
std::vector<std::string> same_words;

// The state of region rule k left open with the first group's text word (empty for none).
int open_state(int k, const std::string& word) {
    int id = 0;
    if (!word.empty()) {
        size_t i = 0;
        while (i < same_words.size() && same_words[i] != word)
            ++i;
        if (i == same_words.size() && i < MAX_SAME) same_words.push_back(word);
        id = i < same_words.size() ? static_cast<int>(i) + 1 : 0;
    }
    return (k + 1) | (id * STATE_RULES);
}

bool bit(const unsigned char* map, int c) { return map[c >> 3] & (1 << (c & 7)); }
void set(unsigned char* map, int c) {
    map[c >> 3] = static_cast<unsigned char>(map[c >> 3] | (1 << (c & 7)));
}

void free_pattern(pattern& p) {
    for (element& e : p.els)
        std::free(e.bitmap);
    p.els.clear();
}

void free_language(language* lp) {
    for (rule& r : lp->rules) {
        free_pattern(r.start);
        free_pattern(r.end);
    }
    free_pattern(lp->first_line);
    delete lp;
}

// The bytes a match of els from element k may start with.
void first_bytes(pattern& p) {
    std::memset(p.first, 0, sizeof p.first);
    p.any_first = false;
    for (const element& e : p.els) {
        switch (e.kind) {
            case P_BOL:
            case P_BOW:
            case P_EOW:
            case P_GROUP:
            case P_GROUP_END:
                continue;
            case P_SAME:
            case P_END:
            case P_EOL:
            case P_ANY:
            case P_NCCL:
                p.any_first = true;
                return;
            case P_CHAR:
                set(p.first, e.ch < 0x80 || !utf8_mode ? e.ch & 0xFF : 0);
                if (e.ch >= 0x80 && utf8_mode)
                    for (int c = 0xC0; c < 0x100; ++c)
                        set(p.first, c);
                break;
            case P_CCL:
                for (int c = 0; c < 0x100; ++c)
                    if (bit(e.bitmap, c)) set(p.first, utf8_mode && c >= 0x80 ? 0xC3 : c);
                if (utf8_mode)
                    for (int c = 0xC0; c < 0x100; ++c)
                        set(p.first, c);  // characters beyond ASCII, roughly
                break;
        }
        if (e.closure != C_STAR && e.closure != C_OPT) return;
    }
}

// Compiles a MAGIC pattern into p; FALSE after a message. Groups group nothing here.
int compile(const char* text, pattern& p) {
    free_pattern(p);
    const char* s = text;
    bool can_close = false;
    int groups = 0, closed = 0;
    auto push = [&](uint8_t kind, int32_t ch = 0, unsigned char* map = nullptr) {
        p.els.push_back(element{kind, C_ONE, ch, map});
    };
    while (*s) {
        char c = *s;
        if (c == '^' && s == text) {
            push(P_BOL), ++s, can_close = false;
            continue;
        }
        if (c == '$' && !s[1]) {
            push(P_EOL), ++s;
            continue;
        }
        if (c == '.') {
            push(P_ANY), ++s, can_close = true;
            continue;
        }
        if (c == '[') {
            pattern_element pe{};
            const char* q = s;
            if (cclmake(&q, &pe) != TRUE) {
                free_pattern(p);
                return FALSE;
            }
            push((pe.kind & MC_KIND) == MC_CCL ? P_CCL : P_NCCL, 0, pe.bitmap);
            s = q + 1, can_close = true;
            continue;
        }
        if ((c == '*' || c == '+' || c == '?') && can_close) {
            p.els.back().closure = c == '*' ? C_STAR : c == '+' ? C_PLUS : C_OPT;
            ++s, can_close = false;
            continue;
        }
        if (c == '\\' && s[1]) {
            char d = s[1];
            if (d == '(' || d == ')' || d == '<' || d == '>' || d == '1') {
                if (d == '<') push(P_BOW);
                if (d == '>') push(P_EOW);
                if (d == '(' && ++groups == 1) push(P_GROUP);
                if (d == ')' && groups == 1 && !closed++) push(P_GROUP_END);
                if (d == '1') push(P_SAME);
                s += 2, can_close = false;
                continue;
            }
            ++s;  // the character after the backslash stands for itself
        }
        int i = 0;
        int ch = pattern_char(s, static_cast<int>(std::strlen(s)), &i);
        push(P_CHAR, ch);
        s += i, can_close = true;
    }
    push(P_END);
    first_bytes(p);
    return TRUE;
}

// ---- matching within one line

struct text {
    const char* s;
    int len;
    const language* lang;
    const std::string* same = nullptr;  // what P_SAME matches
    mutable int group = -1, group_end = -1;
    bool word(int i) const {
        return i >= 0 && i < len && bit(lang->word, static_cast<unsigned char>(s[i]));
    }
};

// The offset after the character at i.
int next_char(const text& t, int i, int* ch) {
    auto c = static_cast<unsigned char>(t.s[i]);
    if (c < 0x80 || !utf8_mode) {
        *ch = c;
        return i + 1;
    }
    int n = 0;
    *ch = pattern_char(t.s + i, t.len - i, &n);
    return i + (n > 0 ? n : 1);
}

// One character at i matching e: the offset after it, or -1.
int step(const element& e, const text& t, int i) {
    if (i >= t.len) return -1;
    int ch;
    int next = next_char(t, i, &ch);
    bool ok = false;
    switch (e.kind) {
        case P_CHAR:
            ok = ch == e.ch;
            break;
        case P_ANY:
            ok = true;
            break;
        case P_CCL:
            ok = in_class(ch, e.bitmap);
            break;
        case P_NCCL:
            ok = !in_class(ch, e.bitmap);
            break;
    }
    return ok ? next : -1;
}

// The start of the character that ends just before i.
int back_char(const text& t, int i) {
    --i;
    if (utf8_mode)
        while (i > 0 && (static_cast<unsigned char>(t.s[i]) & 0xC0) == 0x80)
            --i;
    return i;
}

// Matches the elements from e at offset i: the offset after the match, or -1.
int match(const element* e, const text& t, int i) {
    for (;; ++e) {
        switch (e->kind) {
            case P_END:
                return i;
            case P_BOL:
                if (i != 0) return -1;
                continue;
            case P_EOL:
                if (i != t.len) return -1;
                continue;
            case P_BOW:
                if (!t.word(i) || t.word(i - 1)) return -1;
                continue;
            case P_EOW:
                if (!t.word(i - 1) || t.word(i)) return -1;
                continue;
            case P_GROUP:
                t.group = i;
                continue;
            case P_GROUP_END:
                t.group_end = i;
                continue;
            case P_SAME: {
                size_t n = t.same ? t.same->size() : 0;
                if (!n || static_cast<size_t>(t.len - i) < n ||
                    std::memcmp(t.s + i, t.same->data(), n) != 0)
                    return -1;
                i += static_cast<int>(n);
                continue;
            }
        }
        if (e->closure == C_ONE) {
            i = step(*e, t, i);
            if (i < 0) return -1;
            continue;
        }
        int least = e->closure == C_PLUS ? 1 : 0;
        int most = e->closure == C_OPT ? 1 : t.len;
        int j = i, count = 0;
        for (int n; count < most && (n = step(*e, t, j)) >= 0; j = n)
            ++count;
        for (; count >= least; --count, j = back_char(t, j)) {
            int r = match(e + 1, t, j);
            if (r >= 0) return r;
            if (count == 0) break;
        }
        return -1;
    }
}

// A match of p starting at i that is not empty: the offset after it, or -1.
int match_at(const pattern& p, const text& t, int i) {
    if (!p.any_first && (i >= t.len || !bit(p.first, static_cast<unsigned char>(t.s[i]))))
        return -1;
    int m = match(p.els.data(), t, i);
    return m > i ? m : -1;
}

// Where the end of r is found from offset from: the offset after it, or -1 when the line
// ends first (or its last character is escaped).
int find_end(const rule& r, const text& t, int from) {
    for (int j = from; j <= t.len;) {
        if (j < t.len && static_cast<unsigned char>(t.s[j]) == r.escape) {
            if (j + 1 >= t.len) return -1;
            int ch;
            j = next_char(t, j + 1, &ch);
            continue;
        }
        if (r.end.any_first ||
            (j < t.len && bit(r.end.first, static_cast<unsigned char>(t.s[j])))) {
            int m = match(r.end.els.data(), t, j);
            if (m >= 0) return m;
        }
        if (j == t.len) break;
        int ch;
        j = next_char(t, j, &ch);
    }
    return -1;
}

language* current_language() {
    if (defining < 0 || defining >= nlangs) {
        mlwrite("%%No language is being defined");
        return nullptr;
    }
    return langs[static_cast<size_t>(defining)];
}

// Redraws every window once the rules changed (not while shipped files are being read,
// which happens during a redraw).
void rules_changed() {
    ++generation;
    if (!shipped_loading) upwind();
}

void default_words(language* lp) {
    std::memset(lp->word, 0, sizeof lp->word);
    for (int c = 0; c < 0x100; ++c)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c >= 0x80)
            set(lp->word, c);
}

int find_language(const char* name) {
    for (int i = 0; i < nlangs; ++i)
        if (langs[i]->name == name) return i;
    return -1;
}

bool applies(const language* lp, const char* base, const line* first) {
    for (const std::string& g : lp->globs)
        if (fnmatch(g.c_str(), base, 0) == 0) return true;
    if (lp->has_first_line && first) {
        text t{ltext(first), llength(first), lp};
        for (int i = 0; i <= t.len; ++i)
            if (match(lp->first_line.els.data(), t, i) >= 0) return true;
    }
    return false;
}

// Runs a shipped file without the messages of reading it, in the middle of a redraw.
void run_quietly(const char* name) {
    int saved_discmd = discmd;
    discmd = FALSE;
    shipped_loading = true;
    run_own_file(name);
    shipped_loading = false;
    discmd = saved_discmd;
}

// Reads the rules of a shipped language the first time a buffer needs them.
void load_rules(int index) {
    language* lp = langs[index];
    if (lp->file.empty() || !run_own_file) return;
    std::string file = lp->file;
    lp->file.clear();
    int saved = defining;
    defining = index;
    run_quietly(file.c_str());
    defining = saved;
}

// Reads the index of the shipped languages the first time one is asked for.
void read_index() {
    if (index_read || !run_own_file) return;
    index_read = true;
    run_quietly(SYNTAX_INDEX);
}

// The language for bp: the user's first, then the shipped ones; LANG_NONE when none.
int choose(buffer* bp) {
    if (!bp->file_name[0]) return LANG_NONE;
    read_index();
    const char* slash = std::strrchr(bp->file_name, '/');
    const char* base = slash ? slash + 1 : bp->file_name;
    const line* first = lforw(bp->header) != bp->header ? lforw(bp->header) : nullptr;
    for (bool user : {true, false})
        for (int i = 0; i < nlangs; ++i)
            if (langs[i]->user == user && applies(langs[i], base, first)) {
                load_rules(i);
                return i + 1;
            }
    return LANG_NONE;
}

unsigned name_key(const char* s) {
    unsigned h = 2166136261u ^ generation;
    for (; *s; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h | 1;  // never the 0 of a buffer not yet seen
}

// Reads one argument; FALSE (an empty one) when optional is set and there is none.
int argument(const char* prompt, char* buf, int size, bool optional = false) {
    buf[0] = 0;
    int s = mlreply(prompt, buf, size);
    if (s == FALSE && optional) return TRUE;
    return s;
}

// Reads a class name; -1 after a message.
int read_class(int* cls) {
    char name[NSTRING];
    int s = argument("Class: ", name, NSTRING);
    if (s != TRUE) return s;
    *cls = lookup_class(name);
    if (*cls <= CLASS_PLAIN) {
        mlwrite("%%No such class: %s", name);
        return FALSE;
    }
    return TRUE;
}

// "syntax-span" and "syntax-region": a class, a start, an end and an optional escape.
int add_pair(int kind) {
    language* lp = current_language();
    if (!lp) return FALSE;
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char start[NSTRING], end[NSTRING], esc[NSTRING];
    if ((s = argument("Start: ", start, NSTRING)) != TRUE) return s;
    if ((s = argument("End: ", end, NSTRING)) != TRUE) return s;
    if ((s = argument("Escape: ", esc, NSTRING, true)) != TRUE) return s;
    rule r{kind, cls, {}, {}, esc[0] ? static_cast<unsigned char>(esc[0]) : -1};
    if (compile(start, r.start) != TRUE || compile(end, r.end) != TRUE) {
        free_pattern(r.start);
        free_pattern(r.end);
        return FALSE;
    }
    if (lp->rules.size() + 1 >= STATE_RULES) {
        free_pattern(r.start);
        free_pattern(r.end);
        mlwrite("%%Too many rules");
        return FALSE;
    }
    lp->rules.push_back(std::move(r));
    if (kind == R_REGION) lp->regions = true;
    rules_changed();
    return TRUE;
}

// Sets every buffer back to choosing its language at the next redraw.
void choose_again() { rules_changed(); }

// The words of s, which spaces separate.
std::vector<std::string> words_of(const char* s) {
    std::vector<std::string> words;
    while (*s) {
        while (*s == ' ')
            ++s;
        const char* e = s;
        while (*e && *e != ' ')
            ++e;
        if (e > s) words.emplace_back(s, static_cast<size_t>(e - s));
        s = e;
    }
    return words;
}

}  // namespace

// ---- the display's side

int syntax_of(buffer* bp) {
    if (!gsyntax || bp->lang == LANG_OFF) return 0;
    // A language the user picked (key 0) stays; a chosen one is chosen again when the file
    // name or the table changed.
    unsigned key = name_key(bp->file_name);
    if (bp->lang == LANG_UNCHOSEN || (bp->lang_key != 0 && bp->lang_key != key)) {
        bp->lang = choose(bp);
        bp->lang_key = name_key(bp->file_name);
    }
    return bp->lang > 0 && bp->lang <= nlangs ? bp->lang : 0;
}

int syntax_colour_line(int lang, const line* lp, int state, class_span* spans, int* nspans) {
    const language& L = *langs[lang - 1];
    int used = llength(lp);  // a copy: std::min takes references, and lines are packed
    text t{ltext(lp), std::min(used, COLOUR_BYTES), &L};
    int n = 0;
    auto add = [&](int a, int b, int cls) {
        if (spans && b > a && n < MAX_SPANS) spans[n++] = class_span{a, b, cls};
    };
    int i = 0;
    int k_open = state % STATE_RULES - 1, id = state / STATE_RULES;
    if (state > 0 && k_open < static_cast<int>(L.rules.size())) {
        const rule& r = L.rules[static_cast<size_t>(k_open)];
        t.same = id > 0 && id <= static_cast<int>(same_words.size())
                     ? &same_words[static_cast<size_t>(id - 1)]
                     : nullptr;
        int e = find_end(r, t, 0);
        if (e < 0) {
            add(0, t.len, r.cls);
            if (nspans) *nspans = n;
            return state;
        }
        add(0, e, r.cls);
        i = e;
    }
    state = 0;
    const size_t nrules = L.rules.size();
    while (i < t.len) {
        bool matched = false;
        for (size_t k = 0; k < nrules; ++k) {
            const rule& r = L.rules[k];
            t.group = t.group_end = -1;
            int m = match_at(r.start, t, i);
            if (m < 0) continue;
            if (r.kind == R_MATCH) {
                add(i, m, r.cls);
                i = m;
            } else {
                std::string word;
                if (t.group >= 0 && t.group_end > t.group)
                    word.assign(t.s + t.group, static_cast<size_t>(t.group_end - t.group));
                t.same = &word;
                int e = find_end(r, t, m);
                t.same = nullptr;
                if (e < 0) {
                    add(i, t.len, r.cls);
                    if (r.kind == R_REGION) state = open_state(static_cast<int>(k), word);
                    i = t.len;
                } else {
                    add(i, e, r.cls);
                    i = e;
                }
            }
            matched = true;
            break;
        }
        if (matched) continue;
        if (t.word(i) && !t.word(i - 1)) {
            int j = i;
            while (j < t.len && t.word(j))
                ++j;
            if (!L.keywords.empty()) {
                auto it = L.keywords.find(std::string(t.s + i, static_cast<size_t>(j - i)));
                if (it != L.keywords.end()) add(i, j, it->second);
            }
            i = j;
            continue;
        }
        int ch;
        i = next_char(t, i, &ch);
    }
    if (nspans) *nspans = n;
    return state;
}

int syntax_state_before(int lang, const buffer* bp, const line* lp) {
    if (!langs[lang - 1]->regions) return 0;
    const line* first = lforw(bp->header);
    const line* from = lp;
    for (int k = 0; k < SYNC_LINES && from != first; ++k)
        from = lback(from);
    int state = 0;
    for (; from != lp; from = lforw(from))
        state = syntax_colour_line(lang, from, state, nullptr, nullptr);
    return state;
}

void syntax_init() {
    reset_class_colours();
    buffer_language = syntax_of;
    colour_line = syntax_colour_line;
    state_before = syntax_state_before;
}

void syntax_free() {
    for (int i = 0; i < nlangs; ++i)
        free_language(langs[i]);
    nlangs = 0;
    same_words.clear();
    defining = -1;
    index_read = false;
    ++generation;
}

// ---- the variables

const char* get_syntax() {
    int lang = syntax_of(curbp);
    return lang ? langs[lang - 1]->name.c_str() : "";
}

int set_syntax(const char* name) {
    if (!*name) {
        curbp->lang = LANG_OFF;
    } else {
        read_index();  // a shipped language may be asked for before any file needed one
        int i = find_language(name);
        if (i < 0) {
            mlwrite("%%No such language: %s", name);
            return FALSE;
        }
        load_rules(i);
        curbp->lang = i + 1;
        curbp->lang_key = 0;
    }
    for (window* wp = wheadp; wp; wp = wp->next)
        if (wp->buffer == curbp) wp->flags |= WIN_HARD;
    return TRUE;
}

int set_gsyntax(const char*) {
    upwind();
    return TRUE;
}

// ---- commands

int define_language(int, int) {
    char name[NSTRING], globs[NSTRING], first[NSTRING], file[NSTRING];
    int s;
    if ((s = argument("Language: ", name, NSTRING)) != TRUE) return s;
    if ((s = argument("File names: ", globs, NSTRING, true)) != TRUE) return s;
    if ((s = argument("First line: ", first, NSTRING, true)) != TRUE) return s;
    file[0] = 0;
    if (shipped_loading && (s = argument("Rules file: ", file, NSTRING, true)) != TRUE) return s;
    int i = find_language(name);
    if (i >= 0 && shipped_loading && langs[i]->user) {
        defining = -1;  // the user's language of that name stands
        return TRUE;
    }
    pattern fl;
    if (first[0] && compile(first, fl) != TRUE) return FALSE;
    if (i < 0) {
        if (nlangs == MAX_LANGUAGES) {
            mlwrite("%%Too many languages");
            return FALSE;
        }
        langs[nlangs] = new language;
        i = nlangs++;
    }
    language* lp = langs[i];
    for (rule& r : lp->rules) {
        free_pattern(r.start);
        free_pattern(r.end);
    }
    free_pattern(lp->first_line);
    lp->rules.clear();
    lp->keywords.clear();
    lp->regions = false;
    lp->name = name;
    lp->user = !shipped_loading;
    lp->file = file;
    lp->first_line = std::move(fl);
    lp->has_first_line = first[0] != 0;
    default_words(lp);
    lp->globs = words_of(globs);
    defining = i;
    choose_again();
    return TRUE;
}

int syntax_keywords(int, int) {
    language* lp = current_language();
    if (!lp) return FALSE;
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char words[NSTRING];
    if ((s = argument("Words: ", words, NSTRING)) != TRUE) return s;
    for (std::string& w : words_of(words))
        lp->keywords[std::move(w)] = cls;
    rules_changed();
    return TRUE;
}

int syntax_match(int, int) {
    language* lp = current_language();
    if (!lp) return FALSE;
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char pat_text[NSTRING];
    if ((s = argument("Pattern: ", pat_text, NSTRING)) != TRUE) return s;
    rule r{R_MATCH, cls, {}, {}, -1};
    if (compile(pat_text, r.start) != TRUE) return FALSE;
    if (lp->rules.size() + 1 >= STATE_RULES) {
        free_pattern(r.start);
        free_pattern(r.end);
        mlwrite("%%Too many rules");
        return FALSE;
    }
    lp->rules.push_back(std::move(r));
    rules_changed();
    return TRUE;
}

int syntax_span(int, int) { return add_pair(R_SPAN); }
int syntax_region(int, int) { return add_pair(R_REGION); }

int syntax_word(int, int) {
    language* lp = current_language();
    if (!lp) return FALSE;
    char chars[NSTRING];
    int s = argument("Word characters: ", chars, NSTRING);
    if (s != TRUE) return s;
    for (const char* c = chars; *c; ++c)
        set(lp->word, static_cast<unsigned char>(*c));
    rules_changed();
    return TRUE;
}

// A colour: a colour name, "default", a palette number 0..255 or #rrggbb; FALSE for none.
static bool parse_colour(const char* text, int* colour) {
    char upper[NSTRING];
    bytecopy(upper, text, NSTRING - 1);
    for (char* u = upper; *u; ++u)
        if (*u >= 'a' && *u <= 'z') *u = static_cast<char>(*u - 'a' + 'A');
    if (std::strcmp(upper, "DEFAULT") == 0) return *colour = -1, true;
    int c = lookup_color(upper);
    if (c >= 0) return *colour = c, true;
    char* end;
    if (text[0] == '#' && std::strlen(text) == 7) {
        long v = std::strtol(text + 1, &end, 16);
        if (*end) return false;
        return *colour = TEXT_RGB | static_cast<int>(v), true;
    }
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 255) return false;
    return *colour = static_cast<int>(v), true;
}

int syntax_colour(int, int) {
    char name[NSTRING], value[NSTRING];
    int s;
    if ((s = argument("Class: ", name, NSTRING)) != TRUE) return s;
    int cls = lookup_class(name);
    if (cls < 0) {
        mlwrite("%%No such class: %s", name);
        return FALSE;
    }
    if ((s = argument("Colour: ", value, NSTRING)) != TRUE) return s;
    int colour;
    if (!parse_colour(value, &colour)) {
        mlwrite("%%No such colour: %s", value);
        return FALSE;
    }
    class_colour[cls] = colour;
    sgarbf = TRUE;  // rows whose text is unchanged show the new colour too
    return TRUE;
}

// With an argument n, on for n > 0 and off otherwise; without one, the other way round.
static bool wanted(int f, int n, bool now) { return f ? n > 0 : !now; }

int toggle_syntax(int f, int n) {
    bool on = wanted(f, n, syntax_of(curbp) != 0 || curbp->lang != LANG_OFF);
    curbp->lang = on ? LANG_UNCHOSEN : LANG_OFF;
    for (window* wp = wheadp; wp; wp = wp->next)
        if (wp->buffer == curbp) wp->flags |= WIN_HARD;
    mlwrite(on ? "[Syntax colouring on]" : "[Syntax colouring off]");
    return TRUE;
}

int toggle_gsyntax(int f, int n) {
    gsyntax = wanted(f, n, gsyntax) ? TRUE : FALSE;
    upwind();
    mlwrite(gsyntax ? "[Syntax colouring on]" : "[Syntax colouring off]");
    return TRUE;
}

}  // namespace vexil
