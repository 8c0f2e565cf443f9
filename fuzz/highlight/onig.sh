# Sourced by the fuzzer builds: compiles the project's Oniguruma into
# "$out/onig/libonig.a" with clang, AddressSanitizer and UBSan (our changes
# run in its innermost loop), from the list the project builds it from, and
# sets onig_flags to the flags that use it. A fuzzer of Oniguruma
# itself sets onig_coverage=1 first, so that its search is led by the
# library's own branches.
onig_src=$top/third_party/oniguruma/src
mkdir -p "$out/onig"
cat >"$out/onig/config.h" <<'H'
#define HAVE_ALLOCA 1
#define HAVE_ALLOCA_H 1
#define HAVE_STDINT_H 1
#define HAVE_SYS_TIMES_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
#define HAVE_INTTYPES_H 1
#define SIZEOF_INT 4
#define SIZEOF_LONG 8
#define SIZEOF_LONG_LONG 8
#define SIZEOF_VOIDP 8
H
onig_objects=()
while read -r f; do
  o=$out/onig/${f%.c}.o
  clang-14 -O2 -g -w -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined \
    ${onig_coverage:+-fsanitize=fuzzer-no-link} -DONIG_STATIC -I"$out/onig" -I"$onig_src" -c "$onig_src/$f" -o "$o"
  onig_objects+=("$o")
done <"$top/third_party/oniguruma/sources.txt"
rm -f "$out/onig/libonig.a"
ar rcs "$out/onig/libonig.a" "${onig_objects[@]}"
onig_flags=(-DONIG_STATIC -isystem "$onig_src" "$out/onig/libonig.a")
