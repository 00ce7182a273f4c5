// The small string and status helpers every floor of the editor uses: the one bounded copy
// into fixed text fields, heap copies through the memory reserve, and the refusals and
// requests that end a command with a status and a message.
#pragma once

#include "editor.hh"

namespace vexil {

extern const char errorm[];  // "ERROR", the failure value of the macro language

// ---- text
// Copies at most max characters of src and terminates dst (room for max + 1); returns dst.
char* bytecopy(char* dst, const char* src, int max);
// A heap copy of s through the memory reserve, or none.
char* copystr(const char* s);
// TRUE when sub occurs in text; an empty sub is in any non-empty text, an empty text has none.
int strinc(const char* text, const char* sub);

// ---- status
int rdonly();             // beep, "[Key illegal in VIEW mode]", FALSE
int resterr();            // beep, "[That command is RESTRICTED]", FALSE
int ctrlg(int f, int n);  // "abort-command": beep, "[Aborted]", ABORT
int meexit(int status);   // requests the exit with this status; TRUE

// ---- state held for a scope
// Puts a variable back to the value it had when the guard was made (optionally giving it a
// new value meanwhile), however the scope is left: an early return cannot leave a flag
// such as undoing, discmd or clexec changed.
template <class T>
class scoped_restore {
   public:
    explicit scoped_restore(T& ref) : ref_(ref), saved_(ref) {}
    scoped_restore(T& ref, T value) : ref_(ref), saved_(ref) { ref_ = value; }
    scoped_restore(const scoped_restore&) = delete;
    scoped_restore& operator=(const scoped_restore&) = delete;
    ~scoped_restore() { ref_ = saved_; }

   private:
    T& ref_;
    T saved_;
};

}  // namespace vexil
