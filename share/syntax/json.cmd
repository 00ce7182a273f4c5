; JSON: keys are told from strings by the colon after them.
syntax-match type "~"[^~"]*~"[ ~t]*:"
syntax-span string "~"" "~"" "\"
syntax-match number "-?[0-9][0-9.eE+-]*"
syntax-keywords constant "true false null"
