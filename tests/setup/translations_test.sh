#!/bin/sh
# The English translation is complete: lupdate run over the desktop program's
# sources finds no text without a finished English translation, and the
# translation file keeps no text the sources no longer have. A new Russian
# text therefore cannot land untranslated.
set -eu
src=$1
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$src/translations/nltconfig_en.ts" "$tmp/check.ts"
"$lupdate" -silent -locations none -source-language ru_RU -target-language en_US \
  "$src/src/app" "$src/src/views" -ts "$tmp/check.ts"
bad=0
if grep -q 'type="unfinished"' "$tmp/check.ts"; then
  echo "Texts without a finished English translation (add them to translations/nltconfig_en.ts):"
  grep -B2 'type="unfinished"' "$tmp/check.ts" | grep '<source>' | sed 's/^ */  /'
  bad=1
fi
if grep -Eq 'type="(vanished|obsolete)"' "$tmp/check.ts"; then
  echo "Translations of texts the sources no longer have (remove them from translations/nltconfig_en.ts):"
  grep -EB2 'type="(vanished|obsolete)"' "$tmp/check.ts" | grep '<source>' | sed 's/^ */  /'
  bad=1
fi
[ "$bad" -eq 0 ] || exit 1
echo "translations: $(grep -c '<source>' "$tmp/check.ts") texts, all translated"
