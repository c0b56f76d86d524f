#!/usr/bin/env bash
# Builds the Debian package from the release tree and checks it as a user
# meets it: its version is the plug-in's, it holds the files it should, every
# library the programs load comes from a package it depends on, lintian finds
# no error, and the programs unpacked into a temporary root (and installed by
# `cmake --install` into a temporary prefix) run a login, help, create and
# list against the stand-in cloud started from there.
#   tests/package/package_test.sh [RELEASE_BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${1:-build}
work=$(mktemp -d)
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "package test: FAILED: $*" >&2
  failures=$((failures + 1))
}

deb=$(BUILD_DIR="$build" scripts/package </dev/null)
echo "package test: $deb"
dpkg-deb -x "$deb" "$work/root"

# The package's name and version are the plug-in's own.
plugin="$work/root/usr/bin/norvane-service"
metadata=$("$plugin" SendMetadata </dev/null)
meta_name=$(jq -r .Name <<<"$metadata")
meta_version=$(jq -r '"\(.Version.Major).\(.Version.Minor).\(.Version.Build)"' <<<"$metadata")
[ "$(dpkg-deb -f "$deb" Package)" = "$meta_name" ] ||
  fail "package name $(dpkg-deb -f "$deb" Package), plug-in name $meta_name"
[ "$(dpkg-deb -f "$deb" Version)" = "$meta_version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), plug-in version $meta_version"

# Exactly these files, relative to the prefix; the package adds its lintian
# overrides.
installed_files="bin/norvane-service
bin/skyrun
bin/standin-cloud
share/doc/norvane-service/README.md
share/doc/norvane-service/changelog.gz
share/doc/norvane-service/copyright"
check_files() {  # <prefix> <what> <expected files>
  local found
  found=$(cd "$1" && find . ! -type d | sed 's|^\./||' | sort)
  [ "$found" = "$3" ] || fail "$2 holds:"$'\n'"$found"$'\n'"expected:"$'\n'"$3"
}
check_files "$work/root/usr" "the package" "$installed_files"$'\n'"share/lintian/overrides/norvane-service"

# Every shared library the programs load, linked (NEEDED) or opened by name
# at run time (a soname among the plug-in's strings, libcurl), must come from
# a package the Depends name: a machine with those installed runs everything.
depends=$(dpkg-deb -f "$deb" Depends)
declared=" $(tr ',|' '\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | tr '\n' ' ') "
sonames=$(
  for exe in "$work"/root/usr/bin/*; do
    readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
  done
  strings -a "$plugin" | grep -E '^lib[A-Za-z0-9_+-]+\.so(\.[0-9]+)+$' || true
)
grep -qx 'libcurl\.so\.[0-9]*' <<<"$sonames" || fail "no libcurl soname found in the plug-in"
abi=$(ldconfig -p | awk '$1 == "libc.so.6" && !seen++ { print $2 }')
owner_of() {  # <library path>: the package that ships it (usrmerge: either path)
  local real p owner
  real=$(readlink -f "$1")
  for p in "$real" "${real#/usr}" "$1" "/usr$1"; do
    owner=$(dpkg -S "$p" 2>/dev/null | sed -n 1p | cut -d: -f1)
    if [ -n "$owner" ]; then
      echo "$owner"
      return
    fi
  done
}
while read -r soname; do
  path=$(ldconfig -p | awk -v so="$soname" -v abi="$abi" '$1 == so && $2 == abi && !seen++ { print $NF }')
  if [ -z "$path" ]; then
    fail "$soname is not installed on this machine"
    continue
  fi
  owner=$(owner_of "$path")
  case "$declared" in
    *" $owner "*) ;;
    *) fail "$soname comes from ${owner:-no package}, which Depends ($depends) does not name" ;;
  esac
done < <(sort -u <<<"$sonames")

# lintian: no errors; every warning left is explained in the README.
if lintian_out=$(lintian --fail-on error --tag-display-limit 0 "$deb" </dev/null 2>&1); then
  echo "$lintian_out"
else
  fail "lintian:"$'\n'"$lintian_out"
fi
while read -r tag; do
  grep -q -- "\`$tag\`" README.md || fail "lintian warns $tag, which the README does not explain"
done < <(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$lintian_out" | sort -u)

# Runs the programs of one prefix against a stand-in started from it.
run_from() {  # <prefix> <what>
  local bin="$1/bin" what="$2" home log url
  home="$work/home-$(basename "$1")"
  mkdir -p "$home"
  log="$home/standin.log"
  "$bin/standin-cloud" --port 0 >"$log" 2>&1 </dev/null &
  standin_pid=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$log" | sed -n 1p)
    [ -n "$url" ] && break
    sleep 0.05
  done
  if [ -z "$url" ]; then
    fail "$what: standin-cloud did not start: $(cat "$log")"
    return
  fi
  # A clean environment: nothing points skyrun at a plug-in but its own place.
  local env=(env -i PATH=/usr/bin:/bin HOME="$home" SKYRUN_CONFIG_HOME="$home/config" LANG=C.UTF-8
    TARN_API_DROM_ENDPOINT="$url" TARN_PLUGIN_REPO_ENDPOINT="$url" TARN_PLUGIN_REPO_STAGE_ENDPOINT="$url"
    IAM_ENDPOINT="$url")
  local out
  step() {  # <expected text> <skyrun words...>
    local want="$1"
    shift
    if ! out=$("${env[@]}" "$bin/skyrun" "$@" </dev/null 2>&1); then
      fail "$what: skyrun $* failed:"$'\n'"$out"
    elif ! grep -qF -- "$want" <<<"$out"; then
      fail "$what: skyrun $* printed no \"$want\":"$'\n'"$out"
    fi
  }
  step "" login --endpoint "$url"
  step "skyrun nv help [command]" nv help
  step "OK" nv logging config create --cluster pkg --instance pkg-logging --logdna-ingestion-key pkg-key
  step "pkg-logging" nv logging config list --cluster pkg
  kill "$standin_pid" 2>/dev/null || true
  wait "$standin_pid" 2>/dev/null || true
  standin_pid=""
}
run_from "$work/root/usr" "unpacked package"

# cmake --install puts the same files under any prefix, and they run there too.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_files "$work/prefix" "cmake --install" "$installed_files"
run_from "$work/prefix" "cmake --install"

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test: passed"
