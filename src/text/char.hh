// Character classes and case tables: every decision about letters and their case goes
// through two 256-entry tables, which the macro language may extend beyond ASCII.
#pragma once

namespace vexil {

extern unsigned char lowcase[256];  // non-zero for lower-case letters: the upper-case partner
extern unsigned char upcase[256];   // non-zero for upper-case letters: the lower-case partner

// Sets the start-up tables: ASCII letters and the ISO 8859-1 pairs 0xC0..0xDD / 0xE0..0xFD,
// the latter only in byte mode (in UTF-8 mode letters beyond ASCII are the C library's).
void initchars();
int is_lower(int c);   // TRUE for a lower-case letter (c is a byte value)
int is_upper(int c);   // TRUE for an upper-case letter
int is_letter(int c);  // either case
int upperc(int c);     // the upper-case partner of a lower-case letter, otherwise c
int lowerc(int c);     // the lower-case partner of an upper-case letter, otherwise c
// The other-case partner of a letter, looked up by the low 8 bits; anything else unchanged.
int chcase(int c);
int uppercase(unsigned char* p);  // upper-cases *p in place; whether it did
int lowercase(unsigned char* p);  // lower-cases *p in place; whether it did
// Makes *p a lower-case letter whose partner is *q (0 removes it); returns the new entry.
int setlower(const unsigned char* p, const unsigned char* q);
int setupper(const unsigned char* p, const unsigned char* q);  // the same for upper case
char* strrev(char* s);                                         // reverses s in place and returns it

}  // namespace vexil
