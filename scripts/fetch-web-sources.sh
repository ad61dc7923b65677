#!/bin/sh
# Fetches the Debian source packages of the web build's C/C++ dependencies
# (zlib, libpng, adplug's OPL3 emulator) into DIR (default build-web/deps).
# apt runs with a private configuration under DIR: its own deb-src list,
# state and cache, so the system's apt set-up is left as it is. Idempotent:
# a package already unpacked is not fetched again.
set -eu
dir=${1:-build-web/deps}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
need=""
[ -f "$dir/zlib/zlib.h" ] || need="$need zlib"
[ -f "$dir/libpng/png.h" ] || need="$need libpng1.6"
[ -f "$dir/adplug/src/nukedopl.c" ] || need="$need adplug"
[ -z "$need" ] && exit 0
apt_dir="$dir/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
# The system's deb lines, as deb-src lines of our own.
: > "$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >> "$apt_dir/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
cat > "$apt_dir/apt.conf" <<CONF
Dir::State "$apt_dir";
Dir::State::Lists "$apt_dir/lists";
Dir::State::status "$apt_dir/status";
Dir::Cache "$apt_dir";
Dir::Cache::Archives "$apt_dir/archives";
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
APT::Sandbox::User "$(id -un)";
CONF
: > "$apt_dir/status"
export APT_CONFIG="$apt_dir/apt.conf"
echo "tedbox: fetching the Debian sources of$need"
apt-get update -qq
cd "$dir"
for p in $need; do
    rm -rf "src-$p" && mkdir "src-$p"
    (cd "src-$p" && apt-get source -qq --download-only "$p" >/dev/null &&
        dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
    case $p in
    zlib) target=zlib ;;
    libpng1.6) target=libpng ;;
    adplug) target=adplug ;;
    esac
    rm -rf "$target" && mv "src-$p/unpacked" "$target" && rm -rf "src-$p"
done
