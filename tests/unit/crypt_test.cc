// The stream cipher: one operation both ways, printable characters only, keys stored
// enciphered, and a transfer primed by the key.
#include "files/crypt.hh"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor_fixture.hh"

namespace vexil::testing {
namespace {

std::string run_cipher(std::string s) {
    // A null buffer sets the cipher's state instead of enciphering. Every run thus starts from the
    // same state, which is what lets a second run undo the first.
    ecrypt(nullptr, CRYPT_SEED);
    ecrypt(s.data(), static_cast<long>(s.size()));
    return s;
}

TEST(Cipher, SecondPassGivesThePlainTextBack) {
    for (std::string plain : {"Attack at dawn!", "~ !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}", ""}) {
        std::string once = run_cipher(plain);
        EXPECT_EQ(run_cipher(once), plain);
        // Only longer texts are compared: the empty one cannot change, and a very short one might
        // encipher to itself.
        if (plain.size() > 8) {
            EXPECT_NE(once, plain);
        }
        for (char c : once)
            EXPECT_TRUE(c >= 32 && c <= 126);
    }
}

TEST(Cipher, NonPrintableBytesPassUnchangedAndKeepTheState) {
    // The "d" has its own literal because "\xe9d" would be read as one escape. The string has 8
    // bytes, with printable ones at 0, 1, 3 and 7.
    std::string mixed =
        "ab\tc\n\x7f\xe9"
        "d";
    std::string out = run_cipher(mixed);
    EXPECT_EQ(out[2], '\t');
    EXPECT_EQ(out[4], '\n');
    EXPECT_EQ(out[5], '\x7f');
    EXPECT_EQ(out[6], '\xe9');
    // the printable characters come out as if the others were not there
    EXPECT_EQ(std::string() + out[0] + out[1] + out[3] + out[7], run_cipher("abcd"));
}

TEST(Cipher, TheStreamRunsOnAcrossPieces) {
    std::string whole = run_cipher("hello world");
    ecrypt(nullptr, CRYPT_SEED);
    std::string a = "hello", b = " world";
    ecrypt(a.data(), 5);
    ecrypt(b.data(), 6);
    EXPECT_EQ(a + b, whole);
}

TEST(Cipher, Mod95IsNeverNegative) {
    // The % operator takes the sign of its left side, so -96 % 95 is -1, where mod95 must give 94.
    for (int v : {-190, -96, -95, -1, 0, 94, 95, 1000}) {
        int r = mod95(v);
        EXPECT_TRUE(r >= 0 && r < 95) << v;
        EXPECT_EQ((r - v) % 95, 0) << v;
    }
}

TEST(Cipher, PrimingRestoresTheStoredKeyAndKeysTheStream) {
    char stored[NKEY];
    crypt_store_key("secret", stored);
    EXPECT_STRNE(stored, "secret");
    char copy[NKEY];
    std::memcpy(copy, stored, NKEY);
    crypt_prime(copy);
    EXPECT_STREQ(copy, stored);
    std::string text = "payload";
    ecrypt(text.data(), 7);
    // Priming again with the same key restarts the stream, so the second pass deciphers.
    crypt_prime(copy);
    ecrypt(text.data(), 7);
    EXPECT_EQ(text, "payload");
    // another key gives another stream
    char other[NKEY];
    crypt_store_key("secreT", other);
    crypt_prime(other);
    std::string t2 = "payload";
    ecrypt(t2.data(), 7);
    crypt_prime(copy);
    std::string t1 = "payload";
    ecrypt(t1.data(), 7);
    EXPECT_NE(t1, t2);
}

}  // namespace
}  // namespace vexil::testing
