#!/usr/bin/env bash
# Builds the Debian packages tolvani (the app) and tolvani-server into <build folder>/packages/: from
# a Release build in build-package/, or from the build folder in $TOLVANI_BUILD_DIR as it is configured
# (scripts/package_test.sh packages the test build that way). Extra arguments go to cmake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"
if [ -n "${TOLVANI_BUILD_DIR:-}" ]; then
  build_dir="$TOLVANI_BUILD_DIR"
  configure=("$@")
else
  build_dir="$root/build-package"
  configure=(-DCMAKE_BUILD_TYPE=Release -DTOLVANI_DEVELOPMENT_BUILD=OFF -DTOLVANI_BUILD_TESTS=OFF
             -DTOLVANI_BUILD_BENCH=OFF "$@")
fi
TOLVANI_BUILD_DIR="$build_dir" TOLVANI_TARGETS= "$root/scripts/build.sh" "${configure[@]}"
if grep -q '^TOLVANI_DEVELOPMENT_BUILD:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
  echo "package: note: $build_dir is a development build; its app reads the [editor] settings"
fi

rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/packages/*.deb
