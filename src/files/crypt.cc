// The stream cipher: a key accumulator folded into a fixed range, a salt counter, and a
// reflection of each printable character about the folded key, so that one pass enciphers
// and a second pass from the same state deciphers.
#include "files/crypt.hh"

#include <cstdint>
#include <cstring>

#include "display/display.hh"
#include "input/input.hh"
#include "text/helpers.hh"

namespace vexil {

static int32_t key_acc;  // the key accumulator
static int salt;         // the salt counter

constexpr int SALT_BOUND = 10000;          // the salt counter wraps to 0 past this
constexpr int32_t MULTIPLIER = 0x15A4E35;  // odd, so that the accumulator mixes well

int mod95(int v) {
    int r = v % 95;
    return r < 0 ? r + 95 : r;
}

// The accumulator folded into 0..2^29 - 1: its low 29 bits mixed with its top three.
static int32_t fold(int32_t k) {
    auto u = static_cast<uint32_t>(k);
    return static_cast<int32_t>((u & 0x1FFFFFFFu) ^ (u >> 29));
}

void ecrypt(char* text, long len) {
    if (!text) {
        key_acc = static_cast<int32_t>(len);
        salt = static_cast<int>(len);
        return;
    }
    for (long i = 0; i < len; ++i) {
        int c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126) continue;
        int32_t k = fold(key_acc);
        int out = 32 + mod95(static_cast<int>(k % 95) - (c - 32));
        if (++salt > SALT_BOUND) salt = 0;
        // Unsigned arithmetic: the accumulator wraps by design.
        uint32_t next = static_cast<uint32_t>(k) * static_cast<uint32_t>(MULTIPLIER) +
                        static_cast<uint32_t>(out ^ c) + static_cast<uint32_t>(salt);
        key_acc = static_cast<int32_t>(next);
        text[i] = static_cast<char>(out);
    }
}

void crypt_store_key(const char* plain, char* key_out) {
    char key[NKEY];
    bytecopy(key, plain, NKEY - 1);
    ecrypt(nullptr, CRYPT_SEED);
    ecrypt(key, static_cast<long>(std::strlen(key)));
    std::memcpy(key_out, key, NKEY);
}

void crypt_prime(char* stored_key) {
    long len = static_cast<long>(std::strlen(stored_key));
    ecrypt(nullptr, CRYPT_SEED);
    ecrypt(stored_key, len);  // now the plain key
    ecrypt(nullptr, CRYPT_SEED);
    ecrypt(stored_key, len);  // the stored form again, and the state primed by the key
}

int setekey(int, int) {
    char key[NKEY] = {};
    int s;
    {
        scoped_restore<int> unechoed(disinp, FALSE);  // a key is never echoed
        s = mlreply("Encryption String: ", key, NKEY - 1);
    }
    if (s != TRUE) return s;
    crypt_store_key(key, curbp->crypt_key);
    std::memset(key, 0, sizeof key);
    mlwrite(" ");
    return TRUE;
}

}  // namespace vexil
