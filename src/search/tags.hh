// Tags: jumps from a word to where a "tags" file says it is defined, to further definitions,
// and back. One record per directory whose tags file was opened, indexed by initial letter.
#pragma once

#include <cstdio>

#include "editor.hh"

namespace vexil {

constexpr int NTAG = 30;       // a tag word holds at most 29 characters
constexpr int NTAGLINE = 256;  // at most 255 characters of a tags line are read

struct tagfile {
    tagfile* next;
    char dir[NFILEN];  // always ends with '/'
    FILE* file;        // open until the editor exits
    char tagword[NTAG];
    char backfile[NFILEN];  // the file to return to; empty when there is none
    int indexed;
    long index[53];  // where each initial-letter class starts, -1 for none
};

extern tagfile* theadp;  // every tag file read so far, newest first
extern tagfile* curtp;   // the one in use

// Makes curtp the tag file of the current buffer's directory, opening it if needed.
int lookup();
// Opens "tags" in dir (ending in '/') and adds its record; TRUE, or FALSE.
int newtags(const char* dir);
// Builds curtp's index unless it is built.
void fix_index();
// Finds curtp's tag from the file's current position and jumps to its definition.
int tagger(const char* message, int again);
// Turns a tags-file search pattern into the plain text it stands for (at most 64
// characters), in place.
void alterpattern(char* pattern);
// Closes every tags file and frees the records (shutdown).
void tags_free();

// ---- commands (refused in restricted mode)
int tagword(int f, int n);      // "tag-word"
int retagword(int f, int n);    // "re-tag-word"
int backtagword(int f, int n);  // "back-from-tag-word"

}  // namespace vexil
