# Sourced by the fuzzer builds: compiles the project's Oniguruma into
# "$out/onig/libonig.a" with clang (without sanitizers, as the project builds
# it) and sets onig_flags to the flags that use it. A fuzzer of Oniguruma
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
for f in regerror regparse regext regcomp regexec regenc regsyntax regtrav regversion st onig_init unicode ascii utf8 \
         unicode_unfold_key unicode_fold1_key unicode_fold2_key unicode_fold3_key; do
  clang-14 -O2 -g -w ${onig_coverage:+-fsanitize=fuzzer-no-link} -DONIG_STATIC -I"$out/onig" -I"$onig_src" -c "$onig_src/$f.c" -o "$out/onig/$f.o"
  onig_objects+=("$out/onig/$f.o")
done
rm -f "$out/onig/libonig.a"
ar rcs "$out/onig/libonig.a" "${onig_objects[@]}"
onig_flags=(-DONIG_STATIC -isystem "$onig_src" "$out/onig/libonig.a")
