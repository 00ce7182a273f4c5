// Variables of the macro language: user variables in a global frame and one local frame
// per execution, the lookup of user and environment variables, and the commands that set,
// declare, show and list them.
#pragma once

#include "editor.hh"
#include "macro/eval.hh"

namespace vexil {

constexpr int NVSIZE = 16;    // characters of a variable name
constexpr int NGLOBAL = 512;  // slots of the global frame

struct user_var {
    char name[NVSIZE + 1];  // empty: a free slot
    char* value;            // heap copy, or none while the variable has just been made
    int size;               // bytes allocated for value, kept for the next value that fits
    int number;             // what value reads as a number, while numeric
    bool numeric;
};

struct var_frame {
    var_frame* next;  // the enclosing frame, none for the global one
    int size;         // slots
    buffer* owner;    // the buffer whose execution made the frame; none for the global
    user_var* slots;  // allocated with the frame
};

// The result of a lookup.
struct var_ref {
    int kind;  // TOK_USER_VAR, TOK_ENV_VAR or -1 when there is no such variable
    int index;
    var_frame* frame;
};

extern var_frame* uv_global;  // the global frame
extern var_frame* uv_head;    // the innermost frame; the chain ends at uv_global
extern char rval[NSTRING];    // the value of the last "!return" ("$rval")
// Changes whenever a variable is made or a frame comes or goes: a lookup remembered with
// the count it was made at still holds while the count is the same.
extern unsigned long var_epoch;

// A remembered lookup of one user variable.
struct var_cache {
    unsigned long epoch;  // var_epoch when it was made; 0 for none
    var_frame* frame;     // where the variable is, none when there is none
    int index;
};

// ---- frames
// Makes the global frame of NGLOBAL free slots, both uv_global and uv_head; FALSE without
// memory.
int varinit();
// A new frame of size free slots owned by bp, not yet linked; none without memory.
var_frame* uv_alloc(int size, buffer* owner);
// Marks every slot free and valueless.
void uv_init(var_frame* fp);
// Frees the value of every named slot.
void uv_clean(var_frame* fp);
// Cleans and frees fp and, first, every frame inside it up to uv_head; uv_head then is
// fp's enclosing frame (none after the global frame).
void varclean(var_frame* fp);

// ---- lookup and values
// Fills ref for the variable named (with its '$' or '%') in name, a buffer of capacity
// bytes that "&ind" may overwrite. scope 0 only finds; 1 finds in the innermost frame and
// makes the variable there; 2 finds anywhere and makes it in the global frame.
void findvar(char* name, var_ref* ref, int capacity, int scope);
// Sets the variable: FALSE when memory runs out, when a user variable gets "ERROR" or an
// environment variable refuses the value.
int svar(const var_ref* ref, const char* value);
// Sets a user variable to the decimal text of number, remembering the number; FALSE when
// memory runs out.
int svar_number(const var_ref* ref, int number);
// The value of a user variable (name without '%', cut to NVSIZE), or "ERROR".
const char* gtusr(const char* name);
// The variable gtusr reads for name, through the lookup remembered in c; none when there
// is no such variable.
const user_var* lookup_usr(const char* name, var_cache* c);
inline const user_var* cached_usr(const char* name, var_cache* c) {
    if (c->epoch != var_epoch) return lookup_usr(name, c);
    return c->frame ? &c->frame->slots[c->index] : nullptr;
}
// Fills ref for the user variable name (with its '%') as findvar in scope 2 does, through
// the lookup remembered in c; make_ref looks it up, or makes it, and remembers that.
void make_ref(const char* name, var_ref* ref, var_cache* c);
inline void cached_ref(const char* name, var_ref* ref, var_cache* c) {
    if (c->epoch == var_epoch && c->frame)
        *ref = var_ref{TOK_USER_VAR, c->index, c->frame};
    else
        make_ref(name, ref, c);
}
// The value of an environment variable (name without '$'), or "ERROR".
const char* gtenv(const char* name);
// Binary search of count names in strcmp order, entry(i) giving the i-th, comparing at most
// length characters; the index or -1.
int binary(const char* key, const char* (*entry)(int), int count, int length);
// The first 127 characters of the current kill buffer.
const char* getkill();

// ---- commands
int setvar(int f, int n);      // "set": with an argument, n is the value
int global_var(int f, int n);  // "global"
int local_var(int f, int n);   // "local"
int dispvar(int f, int n);     // "display"
int desvars(int f, int n);     // "describe-variables": the variables in "Variable list"

}  // namespace vexil
