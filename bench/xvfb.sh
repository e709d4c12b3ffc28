# Sourced by the window scripts: starts an Xvfb of the script's own and sets `tmp` (a temporary
# folder, removed at exit with the server) and `display`. Xvfb picks a free display itself and
# writes its number to fd 3 (-displayfd): no race with another server for a number.
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }
tmp=$(mktemp -d)
exec 3> >(cat >"$tmp/display")
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
[[ -s $tmp/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(tr -d '\n' <"$tmp/display")
