#!/usr/bin/env bash
# norvane-standins as a user meets it: the cloud it starts and stops, the
# state folder it keeps, the statuses a script reads, the words it offers to
# complete, and the names its hints give.
#   tools/standins/launcher_test.sh BIN_DIR   (standin-cloud, skyrun, norvane-service)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher="$here/norvane-standins"
bin=$(cd "${1:?BIN_DIR}" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
sleeper=""
cleanup() {
  [ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null
  pkill -f -- "--state $work/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "launcher test: FAILED: $*" >&2
  failures=$((failures + 1))
}
# The launcher in an environment of its own; a test sets more with env.
standins() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 NV_STANDINS_BIN="$bin" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}
clouds_of() {  # <state folder>: how many stand-in clouds run on it
  pgrep -c -f -- "--state $1/cloud.json" || true
}
mkdir -p "$work/home"

# Help, the version, status and stop start nothing, and make no state.
state="$work/home/.local/state/norvane-standins"
for words in "" "help" "--help" "--version" "status"; do
  # shellcheck disable=SC2086
  standins "$launcher" $words >"$work/out" 2>&1
  [ -e "$state/cloud.pid" ] && fail "'norvane-standins $words' started the cloud"
done
out=$(standins "$launcher" --version 2>&1)
version=$("$bin/norvane-service" SendMetadata 2>/dev/null | jq -r '"\(.Version.Major).\(.Version.Minor).\(.Version.Build)"')
[ "$out" = "norvane-standins version $version (stand-in host)" ] || fail "--version printed: $out"

# status: 3 while nothing runs, 0 once the cloud listens; stop: 0 both ways.
standins "$launcher" status >/dev/null
[ $? -eq 3 ] || fail "status with no cloud did not end with 3"
standins "$launcher" plugin list >"$work/out" 2>&1 || fail "plugin list failed: $(cat "$work/out")"
out=$(standins "$launcher" status)
[ $? -eq 0 ] || fail "status with a cloud did not end with 0: $out"
standins "$launcher" stop >/dev/null || fail "stop failed"
[ "$(clouds_of "$state")" = 0 ] || fail "stop left the cloud running"
standins "$launcher" stop >/dev/null || fail "stop with no cloud failed"

# Two commands at once with no cloud running start one cloud between them.
state2="$work/two"
standins env NV_STANDINS_STATE="$state2" "$launcher" plugin list >"$work/a" 2>&1 &
first=$!
standins env NV_STANDINS_STATE="$state2" "$launcher" plugin list >"$work/b" 2>&1
second=$?
wait "$first" || fail "the first of two starts failed: $(cat "$work/a")"
[ "$second" -eq 0 ] || fail "the second of two starts failed: $(cat "$work/b")"
[ "$(clouds_of "$state2")" = 1 ] || fail "two starts left $(clouds_of "$state2") clouds on one state folder"
standins env NV_STANDINS_STATE="$state2" "$launcher" stop >/dev/null
[ "$(clouds_of "$state2")" = 0 ] || fail "stop left a cloud of two starts running"

# A stale pid file naming another program: not the cloud, and not stopped.
sleep 300 &
sleeper=$!
mkdir -p "$state"
echo "$sleeper" >"$state/cloud.pid"
echo "http://127.0.0.1:1" >"$state/cloud.url"
standins "$launcher" status >/dev/null
[ $? -eq 3 ] || fail "status took another program for the cloud"
standins "$launcher" stop >/dev/null
kill -0 "$sleeper" 2>/dev/null || fail "stop killed a program that was not the cloud"

# A port in use is refused, naming it.
port=$(sed -n 's|^http://127.0.0.1:\([0-9]*\).*|\1|p' <<<"$(standins "$launcher" plugin list >/dev/null 2>&1; cat "$state/cloud.url")")
if [ -n "$port" ]; then
  out=$(timeout 10 "$bin/standin-cloud" --port "$port" --quiet 2>&1 </dev/null)
  status=$?
  [ "$status" -ne 0 ] || fail "a second cloud on port $port started"
  grep -qF "127.0.0.1:$port: the port is in use" <<<"$out" || fail "a port in use reads: $out"
else
  fail "no cloud address"
fi

# Hints name the launcher, which is on the PATH, not a skyrun that is not
# (a command's usage line is the metadata's, the same for every host).
out=$(standins "$launcher" nv logging config frob 2>&1)
grep -qF "Command not found: 'norvane-standins nv logging config frob'" <<<"$out" ||
  fail "an unknown command reads: $out"
out=$(standins "$launcher" plugn list 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "a mistyped word ended with $status"
grep -qF "norvane-standins login" <<<"$out" || fail "a mistyped word shows no help: $out"
host_file="$state/host/config.json"
jq '.IAMToken = "Bearer eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjF9.c2ln" | .IAMRefreshToken = "refused"' "$host_file" >"$work/h" &&
  cp "$work/h" "$host_file"
out=$(standins "$launcher" nv logging config list --cluster demo 2>&1)
grep -qF "Please update tokens using 'norvane-standins login'" <<<"$out" || fail "an expired login reads: $out"
standins "$launcher" stop >/dev/null

# Completion: the launcher's own words, the host's, and the plug-in's values.
complete() { standins "$launcher" --complete "$@" 2>&1 | tr '\n' ' '; }
for word in stop status login plugin nv; do
  grep -qw -- "$word" <<<"$(complete)" || fail "the first word does not offer $word: $(complete)"
done
[ "$(complete plugin)" = "list " ] || fail "plugin <Tab> offers: $(complete plugin)"
for word in target login logout help; do
  [ -z "$(complete "$word")" ] || fail "$word <Tab> offers: $(complete "$word")"
done
grep -qw -- "--region" <<<"$(complete target -)" || fail "target -<Tab> offers: $(complete target -)"
grep -qw json <<<"$(complete nv logging config list --output)" ||
  fail "--output <Tab> offers: $(complete nv logging config list --output)"
[ "$(clouds_of "$state")" = 0 ] || fail "completion started the cloud"

# A home the launcher cannot use, and a state folder of another user.
out=$(env -i PATH=/usr/bin:/bin NV_STANDINS_BIN="$bin" "$launcher" plugin list 2>&1)
[ $? -eq 1 ] && grep -qF "HOME is not set" <<<"$out" && grep -qF NV_STANDINS_STATE <<<"$out" ||
  fail "with HOME unset: $out"
mkdir -p "$work/locked" && chmod 500 "$work/locked"
# Run as a user the folder refuses (root writes anywhere), from a copy that user may read.
cp "$launcher" "$work/norvane-standins" && chmod 755 "$work/norvane-standins"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
out=$(env -i PATH=/usr/bin:/bin HOME="$work/locked" NV_STANDINS_BIN="$bin" "${as_user[@]}" \
  "$work/norvane-standins" plugin list 2>&1)
[ $? -eq 1 ] && grep -qF "cannot create the state folder $work/locked/.local/state/norvane-standins" <<<"$out" &&
  grep -qF NV_STANDINS_STATE <<<"$out" || fail "with HOME unwritable: $out"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/theirs" && chown 65534:65534 "$work/theirs"
  out=$(standins env NV_STANDINS_STATE="$work/theirs" "$launcher" plugin list 2>&1)
  [ $? -eq 1 ] && grep -qF "belongs to user" <<<"$out" || fail "root used another user's state: $out"
  [ -z "$(find "$work/theirs" -user 0)" ] || fail "root wrote into another user's state"
fi

if [ "$failures" -ne 0 ]; then
  echo "launcher test: $failures failure(s)" >&2
  exit 1
fi
echo "launcher test: passed"
