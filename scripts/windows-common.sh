# Shared by scripts/build-windows and scripts/check-windows (sourced): the
# Debian packages and source packages the Windows build takes its parts from.
# Expects $dir (the build folder).

sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_updated=0
apt_update() {
  [ $apt_updated -eq 1 ] || $sudo apt-get update -qq >/dev/null || true
  apt_updated=1
}

# install_missing PACKAGE...: installs those not installed yet.
install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "windows: installing ${missing[*]}" >&2
  apt_update
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# fetch_source PACKAGE: prints the folder of the package's source, unpacked
# (Debian's patches applied) under $dir/_deps/PACKAGE on first use.
fetch_source() {
  local pkg=$1 deps=$dir/_deps found
  found=$(find "$deps/$pkg" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" 2>/dev/null | head -n1)
  if [ -z "$found" ]; then
    if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      # A deb-src line for the archive the binary packages come from.
      local uris suite
      uris=$(awk '/^URIs:/ && /debian\/?$/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null)
      suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
        "${uris:-http://deb.debian.org/debian}" "$suite" /usr/share/keyrings/debian-archive-keyring.gpg |
        $sudo tee /etc/apt/sources.list.d/tessary-src.sources >/dev/null
      apt_updated=0
    fi
    apt_update
    rm -rf "${deps:?}/$pkg"; mkdir -p "$deps/$pkg"
    (cd "$deps/$pkg" && apt-get source -qq "$pkg" >/dev/null 2>&1)
    found=$(find "$deps/$pkg" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -n1)
    [ -n "$found" ] || { echo "windows: could not fetch the source of $pkg" >&2; exit 1; }
  fi
  printf '%s\n' "$found"
}

# put_icu_in_prefix: gives the Wine prefix ($WINEPREFIX) the icu.dll built
# for it ($dir/wine-icu) and ICU's data. Windows' own icu.dll carries its
# data inside; ours is built with ICU's stub data, so the data package from
# Debian's ICU source is read from a folder (ICU_DATA) instead. Without it
# every property ICU keeps in data files (emoji among them) reads as absent.
put_icu_in_prefix() {
  local icu_src data
  icu_src=$(fetch_source icu)
  data=$(find "$icu_src/source/data/in" -maxdepth 1 -name 'icudt*l.dat' | head -n1)
  [ -n "$data" ] || { echo "windows: no ICU data package in $icu_src" >&2; return 1; }
  cp "$dir/wine-icu/icu.dll" "$WINEPREFIX/drive_c/windows/system32/icu.dll"
  mkdir -p "$WINEPREFIX/drive_c/icu-data"
  cp "$data" "$WINEPREFIX/drive_c/icu-data/"
  export ICU_DATA='C:\icu-data'
}
