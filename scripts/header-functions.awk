# Prints "header name" for each function a header declares at namespace scope: a statement that holds a
# '(' and ends at ';' outside any class, struct, union, enum or function body. The name carries its
# namespaces ("Ns::Name"); comments, string literals and preprocessor lines are skipped.
#   awk -f scripts/header-functions.awk HEADER...
FNR == 1 { depth = 0; nsCount = 0; statement = ""; inComment = 0; continued = 0 }
{
  line = $0
  if (continued) { continued = line ~ /\\$/; next }
  if (inComment) { if (sub(/^.*\*\//, "", line)) inComment = 0; else next }
  gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, "", line)
  if (sub(/\/\*.*$/, "", line)) inComment = 1
  sub(/\/\/.*$/, "", line)
  if (line ~ /^[[:space:]]*#/) { continued = line ~ /\\$/; next }
  gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
  gsub(/'([^'\\]|\\.)*'/, "''", line)
  n = length(line)
  for (i = 1; i <= n; i++) {
    c = substr(line, i, 1)
    if (c == "{") {
      opened(statement)
      statement = ""
    } else if (c == "}") {
      if (depth > 0) depth--
      else if (nsCount > 0) nsCount--
      statement = ""
    } else if (c == ";") {
      if (depth == 0) declared(statement)
      statement = ""
    } else if (depth == 0) {
      statement = statement c
    }
  }
  if (depth == 0) statement = statement " "
}

# A namespace or extern "C" block keeps namespace scope; any other brace opens a body.
function opened(s,   name) {
  if (depth == 0 && s ~ /^[[:space:]]*(inline[[:space:]]+)?namespace([[:space:]]+[A-Za-z_][A-Za-z_0-9:]*)?[[:space:]]*$/) {
    name = s
    sub(/^[[:space:]]*(inline[[:space:]]+)?namespace[[:space:]]*/, "", name)
    sub(/[[:space:]]+$/, "", name)
    ns[++nsCount] = name == "" ? "(anonymous namespace)" : name
  } else if (depth == 0 && s ~ /^[[:space:]]*extern[[:space:]]*""[[:space:]]*$/) {
    ns[++nsCount] = ""
  } else {
    depth++
  }
}

function declared(s,   head, name, k, qualified) {
  if (s !~ /\(/) return
  if (s ~ /^[[:space:]]*(typedef|using|friend|static_assert|template)([^A-Za-z_0-9]|$)/) return
  if (s ~ /^[[:space:]]*(static|constexpr)[[:space:]]/) return
  head = s
  sub(/\(.*$/, "", head)
  sub(/[[:space:]]+$/, "", head)
  if (!match(head, /[A-Za-z_][A-Za-z_0-9:]*$/)) return
  name = substr(head, RSTART)
  if (name == head) return  # no return type: a macro's use, not a declaration
  qualified = ""
  for (k = 1; k <= nsCount; k++) if (ns[k] != "") qualified = qualified ns[k] "::"
  print FILENAME, qualified name
}
