#!/bin/sh
# Fails when a file under src/core/<folder>/ includes a header of another core
# folder that the table of arrows in README.md (between the "core-layers"
# markers) does not allow. Usage: layers_test.sh SOURCE_DIR
set -eu
src=${1:-.}
table=$(sed -n '/<!-- core-layers -->/,/<!-- \/core-layers -->/p' "$src/README.md" |
        grep -E '^[a-z]+ +(may include|-|[a-z ]+)$' | grep -v 'may include' || true)
if [ -z "$table" ]; then
  echo "README.md holds no table of core arrows" >&2
  exit 1
fi
folders=$(echo "$table" | awk '{print $1}')
status=0
for dir in "$src"/src/core/*/; do
  from=$(basename "$dir")
  row=$(echo "$table" | awk -v f="$from" '$1 == f')
  if [ -z "$row" ]; then
    echo "src/core/$from/ is missing from the table of core arrows in README.md" >&2
    status=1
    continue
  fi
  allowed=" $(echo "$row" | cut -d' ' -f2- | tr -s ' ') "
  for file in "$dir"*.h "$dir"*.cpp; do
    [ -f "$file" ] || continue
    for to in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u); do
      [ "$to" = "$from" ] && continue
      echo "$folders" | grep -qx "$to" || continue
      case "$allowed" in
        *" $to "*) ;;
        *) echo "src/core/$from/$(basename "$file") includes $to/, against the arrows" >&2; status=1 ;;
      esac
    done
  done
done
exit $status
