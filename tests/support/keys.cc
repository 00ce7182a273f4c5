// The README's key notation, read through the editor's own key text form (stock).
#include "keys.hh"

#include <gtest/gtest.h>

#include <cstring>

#include "editor.hh"
#include "host/keyboard.hh"

namespace vexil::testing {

namespace {

// The bytes a terminal sends for key code c: a prefix byte for META and CTLX, then the
// character, a control character for CTRL.
void append_code(std::string& out, int c, const std::string& token) {
    if (c & (SPEC | MOUS | SHFT | ALTD)) {
        ADD_FAILURE() << "no bytes for the key " << token;
        return;
    }
    if (c & CTLX) out += '\x18';
    if (c & META) out += '\x1b';
    int ch = c & 0xFF;
    if (c & CTRL) ch = ch == ' ' ? 0 : (ch ^ 0x40);
    out += static_cast<char>(ch);
}

// A token in the key text form rather than text: a prefix that stock reads.
bool key_form(const std::string& t) {
    if (t.size() < 2) return false;
    return t[0] == '^' || t.compare(0, 2, "M-") == 0 || t.compare(0, 2, "A-") == 0 ||
           t.compare(0, 2, "S-") == 0 || t.compare(0, 2, "FN") == 0;
}

}  // namespace

std::string keys(const std::string& notation) {
    std::string out;
    size_t start = 0;
    while (start <= notation.size()) {
        size_t end = notation.find(' ', start);
        if (end == std::string::npos) end = notation.size();
        std::string t = notation.substr(start, end - start);
        start = end + 1;
        if (t.empty()) continue;
        if (t == "Esc")
            out += '\x1b';
        else if (t == "Ret")
            out += '\r';
        else if (t == "Tab")
            out += '\t';
        else if (t == "Space")
            out += ' ';
        else if (t == "Del")
            out += '\x7f';
        else if (key_form(t)) {
            char text[NSTRING];
            std::strncpy(text, t.c_str(), sizeof text - 1);
            text[sizeof text - 1] = 0;
            append_code(out, stock(text), t);
        } else {
            out += t;
        }
    }
    return out;
}

std::string quoted(const char* text) {
    if (!text) return "(none)";
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"' || c == '\\')
            out += {'\\', static_cast<char>(c)};
        else if (c < 0x20 || c >= 0x7F)
            out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

}  // namespace vexil::testing
