#!/usr/bin/env bash
# Our Oniguruma is pristine 6.9.8 plus the patch series in
# third_party/oniguruma/patches, in order: taken back off the sources that
# are built, the series leaves the pristine files (by their checksums, every
# file accounted for), and put on again it gives those sources exactly.
#   tests/highlight/onig_patches_test.sh <third_party/oniguruma>
set -euo pipefail
onig=$(cd "$1" && pwd)
sums=$onig/patches/pristine-6.9.8.sha256
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$onig/src" "$work/src"
series=("$onig"/patches/[0-9]*.patch)
apply() { patch -p1 -s -f --fuzz=0 --no-backup-if-mismatch -d "$work" "$@"; }
for ((i = ${#series[@]} - 1; i >= 0; i--)); do
  apply -R <"${series[i]}" || { echo "${series[i]##*/} does not come off the built sources" >&2; exit 1; }
done
if [ "$(cd "$work/src" && ls | sort)" != "$(awk '{print $2}' "$sums" | sort)" ]; then
  echo "the sources hold other files than pristine 6.9.8's" >&2
  exit 1
fi
(cd "$work/src" && sha256sum --quiet --strict -c "$sums") || { echo "the series leaves no pristine 6.9.8" >&2; exit 1; }
for p in "${series[@]}"; do apply <"$p"; done
diff -r "$onig/src" "$work/src"
echo "${#series[@]} patches over pristine 6.9.8 give the built sources"
