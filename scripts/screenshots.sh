#!/usr/bin/env bash
# Runs the journey test, which pictures every screen it passes in light and dark, and copies a
# selection of those pictures into docs/screenshots/ for the README.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
pictures="$build_dir/screenshots/journey"
gallery="$root/docs/screenshots"

"$root/scripts/install-deps.sh"
TOLVANI_TARGETS="tolvani-server test_journey" "$root/scripts/build.sh"
rm -rf "$pictures"
QT_QPA_PLATFORM=offscreen "$build_dir/client/tests/test_journey"

# Each entry is the name in the gallery, then the journey's name where it differs.
selection=(start home:home_played games new_match dice_mid_turn result history friends chat profile
  avatar_picker)
mkdir -p "$gallery"
for entry in "${selection[@]}"; do
  name=${entry%%:*}
  source_name=${entry#*:}
  for look in light dark; do
    cp "$pictures/${source_name}_$look.png" "$gallery/${name}_$look.png"
  done
done
echo "screenshots: $((${#selection[@]} * 2)) pictures in $gallery"
