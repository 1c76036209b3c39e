#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# --clang adds clang with its sanitizer and libFuzzer runtimes,
# for the sanitizer build and the fuzz targets.
set -euo pipefail

# liblua5.4-dev: the script benchmark's yardstick, linked by bench/script only.
# unifont: the glyphs of the sample disc's UI font.
# lld: the linker of both builds. ccache: the compiler cache
# (cmake/KartCompilerCache.cmake). The gl video back end: EGL and OpenGL
# headers, Mesa's EGL and drivers (the software rasteriser where there is no
# GPU), libepoxy as the function loader, libpng for pictures. The window
# (--window): SDL2; its tests run on a virtual display (xvfb, with xauth for
# xvfb-run). The online service (kartd) keeps its data in SQLite; sign-in
# digests come from OpenSSL's libcrypto. The movies: Theora pictures and
# Vorbis sound in Ogg, decoded by the game and encoded by the disc's tool.
packages=(cmake ninja-build g++ lld ccache libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev zlib1g-dev
          libbullet-dev unifont libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libepoxy-dev libpng-dev pkg-config
          libsdl2-dev xvfb xauth libsqlite3-dev libssl-dev libogg-dev libtheora-dev libvorbis-dev)
[ "${1:-}" = "--clang" ] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
