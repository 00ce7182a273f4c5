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
#include "edit/basic.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

constexpr name_bind names[] = {
    {"abort-command", ctrlg},
    {"backward-character", backchar},
    {"beginning-of-file", gotobob},
    {"beginning-of-line", gotobol},
    {"buffer-position", showcpos},
    {"clear-message-line", clrmes},
    {"count-words", wordcount},
    {"ctlx-prefix", cex},
    {"cycle-ring", cycle_ring},
    {"delete-blank-lines", deblank},
    {"delete-kill-ring", clear_ring},
    {"delete-undos", undo_delete},
    {"end-of-file", gotoeob},
    {"end-of-line", gotoeol},
    {"exchange-point-and-mark", swapmark},
    {"exit-vexil", quit},
    {"forward-character", forwchar},
    {"goto-mark", gotomark},
    {"goto-matching-fence", getfence},
    {"handle-tab", tab},
    {"insert-space", insspace},
    {"meta-prefix", meta},
    {"narrow-to-region", narrow},
    {"newline", newline},
    {"newline-and-indent", indent},
    {"next-line", forwline},
    {"next-page", forwpage},
    {"next-paragraph", gotoeop},
    {"nop", nullproc},
    {"previous-line", backline},
    {"previous-page", backpage},
    {"previous-paragraph", gotobop},
    {"quote-character", quote},
    {"remove-mark", remmark},
    {"set-mark", setmark},
    {"undo", undo},
    {"universal-argument", unarg},
    {"widen-from-region", widen},
    {"yank", yank},
    {"yank-pop", yank_pop},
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
