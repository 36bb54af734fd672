#!/bin/sh
# Every command that `nltconfig-cli --help` lists has its section in the man
# page (packaging/man/nltconfig-cli.1), and every flag that --help or a
# command's --help shows is described there.
set -eu
build=$1 src=$2
cli="$build/bin/nltconfig-cli"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The page's source with font changes dropped and \- read as a plain dash.
sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$src/packaging/man/nltconfig-cli.1" >"$tmp/page"

"$cli" --help >"$tmp/help"
commands=$(awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' "$tmp/help")
[ -n "$commands" ] || { echo "FAIL: no commands found in nltconfig-cli --help"; exit 1; }
missing=0
for c in $commands; do
  "$cli" "$c" --help >>"$tmp/help"
  if ! grep -q "^\.SS $c\( \|$\)" "$tmp/page"; then
    echo "FAIL: the man page has no section for the command $c"
    missing=1
  fi
done
for flag in $(grep -o -- '--[a-z][a-z0-9-]*' "$tmp/help" | sort -u); do
  if ! grep -Eq -- "(^|[^a-z0-9-])$flag([^a-z0-9-]|\$)" "$tmp/page"; then
    echo "FAIL: the man page does not describe $flag"
    missing=1
  fi
done
[ "$missing" -eq 0 ] || { echo "Extend packaging/man/nltconfig-cli.1"; exit 1; }
echo "man page: $(echo $commands | wc -w) commands and every flag described"
