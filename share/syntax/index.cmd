; The languages shipped with the editor: each line names a language, the file names it is
; for, a pattern its first line may match, and the file of its rules, read only once a
; buffer needs them. A language the user defines under the same name replaces the one here.
define-language c "*.c *.h *.cc *.cpp *.cxx *.hh *.hpp *.hxx *.C *.H *.ino" "" syntax/c.cmd
define-language python "*.py *.pyw *.pyi SConstruct SConscript" "^#!.*python" syntax/python.cmd
define-language shell "*.sh *.bash *.ksh *.zsh .bashrc .profile .bash_profile .zshrc *.bats" "^#!.*sh\>" syntax/shell.cmd
define-language markdown "*.md *.markdown *.mdown *.mkd" "" syntax/markdown.cmd
define-language vexil "*.cmd .vexilrc vexilrc" "" syntax/vexil.cmd
define-language make "Makefile makefile GNUmakefile *.mk *.mak" "" syntax/make.cmd
define-language diff "*.diff *.patch" "^diff " syntax/diff.cmd
define-language json "*.json *.jsonl *.geojson .babelrc .eslintrc" "" syntax/json.cmd
define-language yaml "*.yaml *.yml" "" syntax/yaml.cmd
define-language toml "*.toml Cargo.lock" "" syntax/toml.cmd
define-language javascript "*.js *.mjs *.cjs *.jsx *.ts *.tsx *.mts *.cts" "^#!.*node" syntax/javascript.cmd
define-language rust "*.rs" "" syntax/rust.cmd
define-language go "*.go" "" syntax/go.cmd
