// Tags files: finding the one of the current buffer's directory, its index by initial
// letter, looking a tag up and reaching its definition with a literal search. Lines written
// by today's generators carry fields after a ';"' marker and start with "!_TAG_" lines;
// both are read as well as the plain form, and a line number serves as an address.
#include "search/tags.hh"

#include <cstdlib>
#include <cstring>

#include "display/message.hh"
#include "edit/basic.hh"
#include "edit/word.hh"
#include "files/file.hh"
#include "input/input.hh"
#include "search/pattern.hh"
#include "search/replace.hh"
#include "search/search.hh"
#include "text/helpers.hh"
#include "text/undo.hh"

namespace vexil {

tagfile* theadp;
tagfile* curtp;
static int thisfile;  // the last jump stayed in the same file
static int tagvalid;  // the last "tag-word" found its definition

namespace {

// The index class of a tag's first character, or -1 when it has none.
int tag_class(int c) {
    if (c == '_') return 0;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= 'a' && c <= 'z') return c - 'a' + 27;
    return -1;
}

// Reads one line of at most NTAGLINE - 1 characters (the rest of a longer one is passed
// over), without its newline; false at the end of the file.
bool read_line(FILE* f, char* buf) {
    int c, n = 0;
    while ((c = std::getc(f)) != EOF && c != '\n')
        if (n < NTAGLINE - 1) buf[n++] = static_cast<char>(c);
    buf[n] = 0;
    return c != EOF || n > 0;
}

// The word under the point, at most NTAG - 1 characters; the point is left where it was.
void restword(char* buf, int size) {
    line* lp = curwp->dot_line;
    int off = curwp->dot_offset;
    int n = 0;
    while (inword() && n < size - 1) {
        buf[n++] = static_cast<char>(lgetc(curwp->dot_line, curwp->dot_offset));
        if (forwchar(FALSE, 1) != TRUE) break;
    }
    buf[n] = 0;
    curwp->dot_line = lp;
    curwp->dot_offset = off;
}

// Back to the start of the word the point is in.
void backupword() {
    while (inword() && backchar(FALSE, 1) == TRUE) {
    }
    if (!inword()) forwchar(FALSE, 1);
}

// Puts the tags file's directory in front of a relative name, also one with directories in
// it (a tags file made at a project's top names its files from there); false, with name
// unchanged, when the whole would not fit a file name (cut, it would name another file).
bool add_path(const char* dir, char* name) {
    if (std::strcmp(dir, "./") == 0 || name[0] == '/') return true;
    size_t used = std::strlen(dir), len = std::strlen(name);
    if (used + len > static_cast<size_t>(NFILEN - 1)) return false;
    char full[NFILEN];
    bytecopy(full, dir, static_cast<int>(used));
    bytecopy(full + used, name, static_cast<int>(len));
    bytecopy(name, full, NFILEN - 1);
    return true;
}

// Cuts the fields that follow a ';"' marker after the address.
void cut_extension_fields(char* address) {
    for (char* p = std::strstr(address, ";\""); p; p = std::strstr(p + 1, ";\"")) {
        bool ends = p[2] == 0 || p[2] == '\t';
        bool after_address = p > address && (p[-1] == address[0] || (p[-1] >= '0' && p[-1] <= '9'));
        if (ends && after_address) {
            *p = 0;
            return;
        }
    }
}

bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// A literal, case-exact search forward from the point, leaving the point at the match.
int find_text(const char* text) {
    bytecopy(pat, text, NPAT - 1);
    setjtable();
    mcclear();
    rmcclear();
    return pat[0] ? mcscanner(mcdeltapat, FORWARD, 0, 1) : FALSE;
}

}  // namespace

void alterpattern(char* pattern) {
    size_t len = std::strlen(pattern);
    char out[NPAT];
    int n = 0;
    if (len >= 3) {
        const char* end = pattern + len - 1;  // the closing delimiter
        if (end - pattern > 2 && end[-1] == '$') --end;
        for (const char* q = pattern + 2; q < end && n < 64; ++q) {
            if (*q == '\\') {
                if (q + 1 >= end) continue;
                ++q;
            }
            out[n++] = *q;
        }
    }
    out[n] = 0;
    bytecopy(pattern, out, NPAT - 1);
}

int newtags(const char* dir) {
    auto* tp = static_cast<tagfile*>(room(sizeof(tagfile)));
    if (!tp) {
        mlwrite("[OUT OF MEMORY]");
        return FALSE;
    }
    char name[NFILEN + 8];
    std::snprintf(name, sizeof name, "%stags", dir);
    tp->file = std::fopen(name, "r");
    if (!tp->file) {
        std::free(tp);
        return FALSE;
    }
    bytecopy(tp->dir, dir, NFILEN - 1);
    bytecopy(tp->backfile, curbp->file_name, NFILEN - 1);
    tp->tagword[0] = 0;
    tp->indexed = FALSE;
    for (long& i : tp->index)
        i = -1;
    tp->next = theadp;
    theadp = curtp = tp;
    return TRUE;
}

// Makes the tags file of directory dir (ending in "/") current, opening it if it is not
// open yet; false when it has none.
static bool tags_of(const char* dir) {
    for (tagfile* tp = theadp; tp; tp = tp->next)
        if (std::strcmp(tp->dir, dir) == 0) {
            curtp = tp;
            return true;
        }
    return newtags(dir) == TRUE;
}

int lookup() {
    char dir[NFILEN];
    const char* slash = std::strrchr(curbp->file_name, '/');
    if (slash)
        bytecopy(dir, curbp->file_name, static_cast<int>(slash - curbp->file_name + 1));
    else
        bytecopy(dir, "./", 2);
    if (tags_of(dir)) return TRUE;
    // None beside the file: each directory above it, up to the root, as after a tags file
    // made for a whole project at its top.
    char* real = ::realpath(dir, nullptr);
    if (!real) return FALSE;
    char up[NFILEN];
    bool fits = std::strlen(real) < NFILEN - 1;
    if (fits) bytecopy(up, real, NFILEN - 1);
    std::free(real);
    if (!fits) return FALSE;
    while (char* end = std::strrchr(up, '/')) {
        if (end == up && up[1] == 0) break;  // the root was looked at
        end[1] = 0;                          // the parent, with its "/"
        if (tags_of(up)) return TRUE;
        *end = 0;
        if (end == up) break;
    }
    return FALSE;
}

void fix_index() {
    if (curtp->indexed) return;
    mlwrite("[Indexing 'tags' file, please wait...]");
    char buf[NTAGLINE];
    int last = -2;
    for (long at = std::ftell(curtp->file); read_line(curtp->file, buf);
         at = std::ftell(curtp->file)) {
        int k = tag_class(static_cast<unsigned char>(buf[0]));
        if (k != last && k >= 0) curtp->index[k] = at;
        last = k;
    }
    std::clearerr(curtp->file);
    curtp->indexed = TRUE;
}

int tagger(const char* message, int again) {
    const char* tag = curtp->tagword;
    mlwrite("[Tagging '%s'...]", tag);
    size_t n = std::strlen(tag);
    char buf[NTAGLINE];
    bool found = false;
    while (read_line(curtp->file, buf)) {
        if (std::strncmp(buf, "!_TAG_", 6) == 0) continue;
        int cmp = std::strncmp(buf, tag, n);
        if (cmp < 0) continue;
        found = cmp == 0 && buf[n] == '\t';
        break;
    }
    if (!found) {
        mlwrite(message, tag);
        return FALSE;
    }
    char saved[NPAT];
    bytecopy(saved, pat, NPAT - 1);
    char name[NTAGLINE], file[NFILEN], address[NPAT];
    name[0] = file[0] = address[0] = 0;
    std::sscanf(buf, "%255s %255s %127[^\n]", name, file, address);
    cut_extension_fields(address);
    bool by_line = all_digits(address);
    if (!by_line) alterpattern(address);
    if (!add_path(curtp->dir, file)) {
        mlwrite("[File name too long]");
        return FALSE;
    }

    int result = TRUE;
    thisfile = std::strcmp(file, curbp->file_name) == 0 || file_buffer(file) == curbp;
    if (!thisfile && getfile(file, TRUE) != TRUE) result = FALSE;
    buffer* searched = curbp;
    int modes = curbp->modes;
    if (result == TRUE) {
        if (!again && thisfile) setmark(FALSE, 0);
        curbp->modes = (curbp->modes | MDEXACT) & ~MDMAGIC;
        if (by_line)
            result = gotoline(TRUE, std::atoi(address));
        else
            result = gotoline(TRUE, 1) == TRUE ? find_text(address) : FALSE;
        if (result == TRUE) {
            result = find_text(tag);
        } else {
            if (!again && thisfile)
                swapmark(FALSE, 0);
            else if (curtp->backfile[0])
                getfile(curtp->backfile, TRUE);
            mlwrite("[Failed to tag '%s']", tag);
            result = FALSE;
        }
    }
    searched->modes = modes;
    bytecopy(pat, saved, NPAT - 1);
    setjtable();
    mcclear();
    rmcclear();
    return result == TRUE ? TRUE : FALSE;
}

void tags_free() {
    while (theadp) {
        tagfile* tp = theadp;
        theadp = tp->next;
        std::fclose(tp->file);
        std::free(tp);
    }
    curtp = nullptr;
    tagvalid = thisfile = FALSE;
}

int tagword(int, int) {
    if (restflag) return resterr();
    if (lookup() != TRUE) {
        mlwrite("[Sorry, can't find any 'tags']");
        return FALSE;
    }
    if (inword()) {
        line* lp = curwp->dot_line;
        int off = curwp->dot_offset;
        backupword();
        restword(curtp->tagword, NTAG);
        curwp->dot_line = lp;
        curwp->dot_offset = off;
    } else if (mlreply("Word to tag: ", curtp->tagword, NTAG) != TRUE) {
        return FALSE;
    }
    fix_index();
    int k = tag_class(static_cast<unsigned char>(curtp->tagword[0]));
    if (k < 0 || curtp->index[k] < 0) {
        mlwrite("[No tag entry for '%s' found]", curtp->tagword);
        return FALSE;
    }
    std::fseek(curtp->file, curtp->index[k], SEEK_SET);
    bytecopy(curtp->backfile, curbp->file_name, NFILEN - 1);
    tagvalid = tagger("[No tag entry for '%s' found]", FALSE);
    return tagvalid;
}

int retagword(int, int) {
    if (restflag) return resterr();
    if (!curtp || !curtp->backfile[0] || tagvalid != TRUE) {
        if (curtp && curtp->tagword[0])
            mlwrite("[No additional tag entry for '%s' found]", curtp->tagword);
        else
            mlwrite("[No tag looked up yet]");
        return FALSE;
    }
    return tagger("[No additional tag entry for '%s' found]", TRUE);
}

int backtagword(int, int) {
    if (restflag) return resterr();
    if (curtp && curtp->backfile[0]) {
        if (thisfile)
            swapmark(FALSE, 0);
        else
            getfile(curtp->backfile, TRUE);
        curtp->backfile[0] = 0;
    }
    return TRUE;
}

}  // namespace vexil
