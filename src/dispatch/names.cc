// The command-name table: every command the editor has, sorted by name in byte order.
// One entry per line and one include per line, so that additions merge line by line.
#include <iterator>
#include <string_view>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "edit/mode.hh"
#include "edit/random.hh"
#include "edit/region.hh"
#include "edit/word.hh"

namespace vexil {

constexpr name_bind names[] = {
    {"abort-command", ctrlg},
    {"buffer-position", showcpos},
    {"clear-message-line", clrmes},
    {"count-words", wordcount},
    {"ctlx-prefix", cex},
    {"delete-blank-lines", deblank},
    {"exit-vexil", quit},
    {"goto-matching-fence", getfence},
    {"handle-tab", tab},
    {"meta-prefix", meta},
    {"narrow-to-region", narrow},
    {"newline", newline},
    {"newline-and-indent", indent},
    {"nop", nullproc},
    {"quote-character", quote},
    {"universal-argument", unarg},
    {"widen-from-region", widen},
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
