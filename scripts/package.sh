#!/usr/bin/env bash
# Builds the release from scratch and packs it:
#   dist/zelvanoor-<version>.zip          the archive a user downloads
#   dist/zelvanoor-<version>.zip.sha256   its checksum (sha256sum -c reads it)
#   dist/zelvanoor-<version>-setup.exe    the setup program, built by NSIS from
#                                         the archive's files (release/setup)
#   dist/zelvanoor-<version>-setup.exe.sha256
# Both architectures are configured afresh in build/release (ZV_RELEASE_BUILD
# moves it) without the test programs, packed by release/pack.py as
# release/manifest.py lists the files, and the archive is checked as the
# package test checks it (tests/release/archive_check.py, setup_check.py). The
# version is the one of CMake's project() line.
#
#   scripts/package.sh
#   scripts/package.sh --test   also unpack it and follow its guide under Wine
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/bootstrap.sh"
build=${ZV_RELEASE_BUILD:-$root/build/release}
dist=$root/dist
jobs=$(nproc)

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "package: note: the checkout has uncommitted changes; they go into the archive"
  fi
  # The archive's entries carry the time of the commit, not of the build.
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
  export SOURCE_DATE_EPOCH
fi

rm -rf "$build"
mkdir -p "$build"
for arch in win32:toolchain-i686-mingw.cmake win64:toolchain-x86_64-mingw.cmake; do
  dir=$build/${arch%%:*}
  echo "== building $dir (log: $dir.log)"
  if ! { cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/${arch#*:}" \
    -DCMAKE_BUILD_TYPE=Release -DZELVANOOR_TESTS=OFF &&
    cmake --build "$dir" -j "$jobs"; } >"$dir.log" 2>&1; then
    tail -n 30 "$dir.log" >&2
    echo "package: the build in $dir failed" >&2
    exit 1
  fi
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/win32/CMakeCache.txt")
[ -n "$version" ] || { echo "package: no project version in $build/win32/CMakeCache.txt" >&2; exit 1; }
echo "== packing Zelvanoor $version"
rm -f "$dist/zelvanoor-$version.zip" "$dist/zelvanoor-$version.zip.sha256"
python3 "$root/release/pack.py" --source "$root" --win32-bin "$build/win32/bin" \
  --win64-bin "$build/win64/bin" --version "$version" --out "$dist"
python3 "$root/tests/release/archive_check.py" "$dist/zelvanoor-$version.zip" \
  --version "$version" --source "$root"
echo "== building the setup program"
setup=$dist/zelvanoor-$version-setup.exe
rm -f "$setup" "$setup.sha256"
python3 "$root/release/setup/build_setup.py" --zip "$dist/zelvanoor-$version.zip" \
  --version "$version" --out "$dist" --work "$build/setup"
python3 "$root/tests/release/setup_check.py" "$setup" --version "$version" --source "$root"

if [ "${1:-}" = "--test" ]; then
  echo "== unpacking it and following its guide (the release build's zvhost is the host)"
  bash "$root/tests/release/package_test.sh" --source "$root" --win64-bin "$build/win64/bin" \
    --zvhost "$build/win64/bin/zvhost.exe" --version "$version" --work "$build/package_test" \
    --zip "$dist/zelvanoor-$version.zip" --setup "$setup"
fi
echo "== $dist/zelvanoor-$version.zip, $setup"
cat "$dist/zelvanoor-$version.zip.sha256" "$setup.sha256"
