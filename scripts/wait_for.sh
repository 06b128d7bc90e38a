# Source this file for wait_for SECONDS WHAT COMMAND…: polls COMMAND until it succeeds, for at most
# SECONDS; then says what it gave up on and fails.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      echo "gave up waiting for $what" >&2
      return 1
    fi
    sleep 0.2
  done
}
