// Keys as the README writes them, turned into the bytes a terminal sends: keys("Esc 2 ^XJ")
// is Escape, '2', Control-X, 'J'. Tokens are separated by single spaces; each is a key in
// the editor's own text form (^A, M-F, ^X^F, ^XB), one of the names Esc, Ret, Tab, Space
// and Del, or, failing those, text typed as it stands.
#pragma once

#include <string>

namespace vexil::testing {

// The bytes of the keys written in notation; a function key (FN) has no bytes and fails
// the test that asks for it.
std::string keys(const std::string& notation);

// Text in double quotes, its control and upper-half bytes escaped, as a failing test names a
// case of its table; "(none)" for no text.
std::string quoted(const char* text);

}  // namespace vexil::testing
