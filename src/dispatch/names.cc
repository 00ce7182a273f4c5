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
#include "files/crypt.hh"
#include "files/file.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

constexpr name_bind names[] = {
    {"abort-command", ctrlg},
    {"append-file", fileapp},
    {"apropos", apro},
    {"backward-character", backchar},
    {"beginning-of-file", gotobob},
    {"beginning-of-line", gotobol},
    {"bind-to-key", bindtokey},
    {"change-file-name", filename},
    {"change-screen-column", new_col_org},
    {"change-screen-row", new_row_org},
    {"change-screen-size", newsize},
    {"change-screen-width", newwidth},
    {"clear-and-redraw", refresh},
    {"ctlx-prefix", cex},
    {"cycle-ring", cycle_ring},
    {"delete-kill-ring", clear_ring},
    {"delete-other-windows", onlywind},
    {"delete-undos", undo_delete},
    {"delete-window", delwind},
    {"describe-bindings", desbind},
    {"describe-key", deskey},
    {"end-of-file", gotoeob},
    {"end-of-line", gotoeol},
    {"exchange-point-and-mark", swapmark},
    {"exit-vexil", quit},
    {"find-file", filefind},
    {"forward-character", forwchar},
    {"goto-mark", gotomark},
    {"grow-window", enlargewind},
    {"help", help},
    {"insert-file", insfile},
    {"insert-space", insspace},
    {"list-buffers", listbuffers},
    {"meta-prefix", meta},
    {"move-window-down", mvdnwind},
    {"move-window-up", mvupwind},
    {"next-buffer", nextbuffer},
    {"next-line", forwline},
    {"next-page", forwpage},
    {"next-paragraph", gotoeop},
    {"next-window", nextwind},
    {"nop", nullproc},
    {"previous-line", backline},
    {"previous-page", backpage},
    {"previous-paragraph", gotobop},
    {"previous-window", prevwind},
    {"quick-exit", quickexit},
    {"read-file", fileread},
    {"redraw-display", reposition},
    {"remove-mark", remmark},
    {"resize-window", resize},
    {"restore-window", restwnd},
    {"save-file", filesave},
    {"save-window", savewnd},
    {"set-encryption-key", setekey},
    {"set-mark", setmark},
    {"show-files", showfiles},
    {"shrink-window", shrinkwind},
    {"split-current-window", splitwind},
    {"unbind-key", unbindkey},
    {"undo", undo},
    {"universal-argument", unarg},
    {"unmark-buffer", unmark},
    {"update-screen", upscreen},
    {"view-file", viewfile},
    {"write-file", filewrite},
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
