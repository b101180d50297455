# Shared by the scripts: where things are built.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# JOBS from the caller when set (a shared machine), otherwise every core.
JOBS="${JOBS:-$(nproc)}"

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

# set_ini_value FILE SECTION KEY VALUE: sets one key of an INI file, keeping the other lines.
set_ini_value() {
  local file="$1" section="$2" key="$3" value="$4"
  touch "$file"
  awk -v section="$section" -v key="$key" -v value="$value" '
    function flush() { if (in_section && !done) { print key "=" value; done = 1 } }
    /^[ \t]*\[/ {
      flush()
      name = $0; gsub(/^[ \t]*\[|\][ \t]*\r?$/, "", name)
      in_section = (toupper(name) == toupper(section))
      if (in_section) seen = 1
      print; next
    }
    in_section && !done {
      split($0, kv, "="); k = kv[1]; gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (toupper(k) == toupper(key)) { print key "=" value; done = 1; next }
    }
    { print }
    END { flush(); if (!seen) { print "[" section "]"; print key "=" value } }
  ' "$file" >"$file.tmp" && mv "$file.tmp" "$file"
}
