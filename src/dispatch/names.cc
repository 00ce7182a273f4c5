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
    {"case-region-lower", lowerregion},
    {"case-region-upper", upperregion},
    {"case-word-capitalize", capword},
    {"case-word-lower", lowerword},
    {"case-word-upper", upperword},
    {"clear-message-line", clrmes},
    {"copy-region", copyregion},
    {"count-words", wordcount},
    {"ctlx-prefix", cex},
    {"cycle-ring", cycle_ring},
    {"delete-blank-lines", deblank},
    {"delete-kill-ring", clear_ring},
    {"delete-next-character", forwdel},
    {"delete-next-word", delfword},
    {"delete-previous-character", backdel},
    {"delete-previous-word", delbword},
    {"delete-undos", undo_delete},
    {"detab-region", detab},
    {"end-of-file", gotoeob},
    {"end-of-line", gotoeol},
    {"end-of-word", endword},
    {"entab-region", entab},
    {"exchange-point-and-mark", swapmark},
    {"exit-vexil", quit},
    {"fill-paragraph", fillpara},
    {"forward-character", forwchar},
    {"goto-mark", gotomark},
    {"goto-matching-fence", getfence},
    {"handle-tab", tab},
    {"indent-region", indent_region},
    {"insert-space", insspace},
    {"kill-paragraph", killpara},
    {"kill-region", killregion},
    {"kill-to-end-of-line", killtext},
    {"meta-prefix", meta},
    {"narrow-to-region", narrow},
    {"newline", newline},
    {"newline-and-indent", indent},
    {"next-line", forwline},
    {"next-page", forwpage},
    {"next-paragraph", gotoeop},
    {"next-word", forwword},
    {"nop", nullproc},
    {"open-line", openline},
    {"previous-line", backline},
    {"previous-page", backpage},
    {"previous-paragraph", gotobop},
    {"previous-word", backword},
    {"quote-character", quote},
    {"remove-mark", remmark},
    {"set-mark", setmark},
    {"transpose-characters", twiddle},
    {"trim-region", trim},
    {"undent-region", undent_region},
    {"undo", undo},
    {"universal-argument", unarg},
    {"widen-from-region", widen},
    {"wrap-word", wrapword},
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
