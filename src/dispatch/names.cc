// The command-name table: every command the editor has, sorted by name in byte order.
// One entry per line and one include per line, so that additions merge line by line.
#include <iterator>
#include <string_view>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "dispatch/startup.hh"
#include "display/display.hh"
#include "display/window.hh"
#include "edit/basic.hh"
#include "edit/mode.hh"
#include "edit/random.hh"
#include "edit/region.hh"
#include "edit/word.hh"
#include "files/crypt.hh"
#include "files/file.hh"
#include "input/input.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

// Pairs the text of a command name with the function that runs it, in a constant array whose order
// and length are worked out from the entries themselves. The compiler walks the array once through
// names_sorted and refuses to build if an entry is out of place, so lookups elsewhere may rely on
// the order without checking it. The entry count is taken from the same array and needs no upkeep.
// Two names may share one function, as "print" and "write-message" share writemsg, but a name may
// occur only once. Both objects are visible to other modules because bind.hh, included above,
// declares them extern.
constexpr name_bind names[] = {
    {"abort-command", ctrlg},
    {"add-global-mode", setgmode},
    {"add-mode", setmod},
    {"append-file", fileapp},
    {"apropos", apro},
    {"backward-character", backchar},
    {"beginning-of-file", gotobob},
    {"beginning-of-line", gotobol},
    {"bind-to-key", bindtokey},
    {"buffer-position", showcpos},
    {"case-region-lower", lowerregion},
    {"case-region-upper", upperregion},
    {"case-word-capitalize", capword},
    {"case-word-lower", lowerword},
    {"case-word-upper", upperword},
    {"change-file-name", filename},
    {"change-screen-column", new_col_org},
    {"change-screen-row", new_row_org},
    {"change-screen-size", newsize},
    {"change-screen-width", newwidth},
    {"clear-and-redraw", refresh},
    {"clear-message-line", clrmes},
    {"copy-region", copyregion},
    {"count-words", wordcount},
    {"ctlx-prefix", cex},
    {"cycle-ring", cycle_ring},
    {"delete-blank-lines", deblank},
    {"delete-buffer", killbuffer},
    {"delete-global-mode", delgmode},
    {"delete-kill-ring", clear_ring},
    {"delete-mode", delmode},
    {"delete-next-character", forwdel},
    {"delete-next-word", delfword},
    {"delete-other-windows", onlywind},
    {"delete-previous-character", backdel},
    {"delete-previous-word", delbword},
    {"delete-undos", undo_delete},
    {"delete-window", delwind},
    {"describe-bindings", desbind},
    {"describe-functions", desfunc},
    {"describe-key", deskey},
    {"describe-variables", desvars},
    {"detab-region", detab},
    {"display", dispvar},
    {"end-of-file", gotoeob},
    {"end-of-line", gotoeol},
    {"end-of-word", endword},
    {"entab-region", entab},
    {"exchange-point-and-mark", swapmark},
    {"execute-command-line", execcmd},
    {"execute-named-command", namedcmd},
    {"exit-vexil", quit},
    {"fill-paragraph", fillpara},
    {"find-file", filefind},
    {"forward-character", forwchar},
    {"global", global_var},
    {"goto-line", gotoline},
    {"goto-mark", gotomark},
    {"goto-matching-fence", getfence},
    {"grow-window", enlargewind},
    {"handle-tab", tab},
    {"help", help},
    {"indent-region", indent_region},
    {"insert-file", insfile},
    {"insert-space", insspace},
    {"insert-string", istring},
    {"kill-paragraph", killpara},
    {"kill-region", killregion},
    {"kill-to-end-of-line", killtext},
    {"list-buffers", listbuffers},
    {"list-undos", undo_list},
    {"local", local_var},
    {"meta-prefix", meta},
    {"move-window-down", mvdnwind},
    {"move-window-up", mvupwind},
    {"name-buffer", namebuffer},
    {"narrow-to-region", narrow},
    {"newline", newline},
    {"newline-and-indent", indent},
    {"next-buffer", nextbuffer},
    {"next-line", forwline},
    {"next-page", forwpage},
    {"next-paragraph", gotoeop},
    {"next-window", nextwind},
    {"next-word", forwword},
    {"nop", nullproc},
    {"open-line", openline},
    {"overwrite-string", ovstring},
    {"pop-buffer", popbuffer},
    {"previous-line", backline},
    {"previous-page", backpage},
    {"previous-paragraph", gotobop},
    {"previous-window", prevwind},
    {"previous-word", backword},
    {"print", writemsg},
    {"quick-exit", quickexit},
    {"quote-character", quote},
    {"read-file", fileread},
    {"redraw-display", reposition},
    {"remove-mark", remmark},
    {"resize-window", resize},
    {"restore-window", restwnd},
    {"save-file", filesave},
    {"save-window", savewnd},
    {"scroll-next-down", nextdown},
    {"scroll-next-up", nextup},
    {"select-buffer", usebuffer},
    {"set", setvar},
    {"set-encryption-key", setekey},
    {"set-mark", setmark},
    {"show-files", showfiles},
    {"shrink-window", shrinkwind},
    {"split-current-window", splitwind},
    {"transpose-characters", twiddle},
    {"trim-region", trim},
    {"unbind-key", unbindkey},
    {"undent-region", undent_region},
    {"undo", undo},
    {"universal-argument", unarg},
    {"unmark-buffer", unmark},
    {"update-screen", upscreen},
    {"view-file", viewfile},
    {"widen-from-region", widen},
    {"wrap-word", wrapword},
    {"write-file", filewrite},
    {"write-message", writemsg},
    {"yank", yank},
    {"yank-pop", yank_pop},
};

// Being constexpr, this can run inside the static_assert below, which needs the names themselves
// to be readable at compile time; that is why the table is constexpr and not merely const.
static constexpr bool names_sorted() {
    // Starts at 1 because each entry is compared with the one before it. The test is a strict
    // "less than" on the text, so a repeated name fails just as a misplaced one does. A name that
    // is the beginning of another sorts first: "newline" comes before "newline-and-indent", and
    // "set" before "set-encryption-key".
    for (size_t i = 1; i < std::size(names); ++i)
        if (!(std::string_view(names[i - 1].name) < std::string_view(names[i].name))) return false;
    // Comparing neighbours is enough: if each name is less than the next, the whole table is
    // ordered and no two names are equal, however far apart they stand.
    return true;
}
// A new command must go in at its sorted place, or the build stops here: "nop" put before
// "next-word" fails, since 'o' is greater than 'e'. Only the names are checked; a name paired with
// the wrong function passes.
static_assert(names_sorted(), "the command-name table must stay sorted by name, each name once");

// Valid indexes run from 0 to numfunc - 1. The size is an unsigned size_t, hence the cast to the
// int that bind.hh declares.
const int numfunc = static_cast<int>(std::size(names));

}  // namespace vexil
