// The editor's own stream cipher for CRYPT-mode buffers, and the command that sets a
// buffer's key. Enciphering and deciphering are the same operation from the same state.
#pragma once

#include "editor.hh"

namespace vexil {

// Every transfer resets the cipher with this seed.
constexpr int CRYPT_SEED = 0;

// Runs len characters of text through the cipher in place; a null text resets the cipher
// with len as the seed. Only printable characters (32..126) change or advance the state.
void ecrypt(char* text, long len);
// The non-negative remainder of v divided by 95.
int mod95(int v);
// Stores the enciphered form of the plain key into key_out (NKEY bytes).
void crypt_store_key(const char* plain, char* key_out);
// Primes the cipher for a transfer with the buffer's stored key (the stored form survives).
void crypt_prime(char* stored_key);

// "set-encryption-key": asks for a key (without echo) and stores it in the current buffer.
int setekey(int f, int n);

}  // namespace vexil
