// The command-name table: every command the editor has, sorted by name in byte order.
// One entry per line and one include per line, so that additions merge line by line.
#include <iterator>
#include <string_view>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"

namespace vexil {

constexpr name_bind names[] = {
    {"abort-command", ctrlg},
    {"ctlx-prefix", cex},
    {"exit-vexil", quit},
    {"meta-prefix", meta},
    {"nop", nullproc},
    {"universal-argument", unarg},
};

static constexpr bool names_sorted() {
    for (size_t i = 1; i < std::size(names); ++i)
        if (!(std::string_view(names[i - 1].name) < std::string_view(names[i].name)))
            return false;
    return true;
}
static_assert(names_sorted(), "the command-name table must stay sorted by name, each name once");

const int numfunc = static_cast<int>(std::size(names));

}  // namespace vexil
