#!/usr/bin/env bash
# Builds the two Debian packages from the release tree and checks them as a
# user and a Debian packager meet them: their versions are the plug-in's, they
# hold the files they should, every library each program loads comes from a
# package its own Depends names, lintian --pedantic finds no error and no
# warning, the manual pages are there and name every command of the tree, and
# the programs unpacked into a temporary root (and installed by `cmake
# --install` into a temporary prefix) start the stand-in cloud, log in,
# create and list, with the update check answered by the stand-in, in an
# empty environment; and a second build of the same source in another place
# gives the same bytes.
#   tests/package/package_test.sh [RELEASE_BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${1:-build}
work=$(mktemp -d)
cleanup() {
  for state in "$work"/home-*/state; do
    [ -f "$state/cloud.pid" ] && kill "$(cat "$state/cloud.pid")" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "package test: FAILED: $*" >&2
  failures=$((failures + 1))
}

mapfile -t debs < <(BUILD_DIR="$build" scripts/package </dev/null)
plugin_deb=${debs[0]}
standins_deb=${debs[1]}
echo "package test: $plugin_deb"
echo "package test: $standins_deb"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done

# Names and versions: the plug-in's own, with the changelog's Debian revision.
plugin="$work/root/usr/lib/norvane-service/norvane-service"
metadata=$(env -i HOME="$work" SKYRUN_CONFIG_HOME="$work/meta" "$plugin" SendMetadata </dev/null)
meta_name=$(jq -r .Name <<<"$metadata")
meta_version=$(jq -r '"\(.Version.Major).\(.Version.Minor).\(.Version.Build)"' <<<"$metadata")
revision=$(sed -n 's/^## [0-9.]*-\([0-9]*\) (.*/\1/p' CHANGELOG.md | sed -n 1p)
[ "$(dpkg-deb -f "$plugin_deb" Package)" = "$meta_name" ] ||
  fail "package name $(dpkg-deb -f "$plugin_deb" Package), plug-in name $meta_name"
for deb in "${debs[@]}"; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$meta_version-$revision" ] ||
    fail "$(basename "$deb"): version $(dpkg-deb -f "$deb" Version), plug-in version $meta_version-$revision"
done
[ "$(dpkg-deb -f "$standins_deb" Package)" = "$meta_name-standins" ] || fail "stand-ins package name"
grep -qF "$meta_name (= $meta_version-$revision)" <<<"$(dpkg-deb -f "$standins_deb" Depends)" ||
  fail "the stand-ins do not depend on the plug-in of their version: $(dpkg-deb -f "$standins_deb" Depends)"

# Each package names the sources of what its programs link or compile in.
static=$(dpkg-deb -f "$plugin_deb" Static-Built-Using)
for source in re2 utf8proc gcc-12 nlohmann-json3; do
  grep -qE "(^|, )$source \(= [^)]+\)" <<<"$static" || fail "Static-Built-Using names no $source: $static"
done
static=$(dpkg-deb -f "$standins_deb" Static-Built-Using)
grep -qE "(^|, )nlohmann-json3 \(= [^)]+\)" <<<"$static" || fail "the stand-ins' Static-Built-Using: $static"

# The copyright: every Files pattern matches a file of the source, and every
# library built in is named with its licence.
copyright="$work/root/usr/share/doc/norvane-service/copyright"
while read -r pattern; do
  [ -n "$(git ls-files -- "$pattern" | head -n 1)" ] || fail "copyright: Files: $pattern matches nothing in the source"
done < <(sed -n 's/^Files: //p' "$copyright" | tr ' ' '\n')
for library in RE2 utf8proc nlohmann/json libstdc++; do
  grep -qF "$library" "$copyright" || fail "copyright does not name $library"
done
cmp -s "$copyright" "$work/root/usr/share/doc/norvane-service-standins/copyright" || fail "the two copyright files differ"

# The changelogs: both packages' name their one source; the upstream one is
# for users, without the maintainers' notes.
for package in norvane-service norvane-service-standins; do
  first=$(zcat "$work/root/usr/share/doc/$package/changelog.Debian.gz" | sed -n 1p)
  [[ $first == "norvane-service ($meta_version-$revision) "* ]] || fail "$package's changelog.Debian opens: $first"
done
zcat "$work/root/usr/share/doc/norvane-service/changelog.gz" | grep -qE "cmake/|debian_changelog" &&
  fail "changelog.gz holds notes for maintainers"

# The installed pages: every link leads to a file installed beside them.
docs="$work/root/usr/share/doc/norvane-service"
for page in "$docs"/*.md; do
  while read -r target; do
    [ -e "$docs/$target" ] || fail "$(basename "$page") links to $target, which is not installed"
  done < <(grep -oE '\]\([^)#]+\)' "$page" | sed 's/^](//; s/)$//' | grep -vE '^[a-z]+:')
done

# Exactly these files; no program takes the real host's name on the PATH.
plugin_files="./usr/lib/norvane-service/norvane-service
./usr/share/doc/norvane-service/README.md
./usr/share/doc/norvane-service/changelog.Debian.gz
./usr/share/doc/norvane-service/changelog.gz
./usr/share/doc/norvane-service/copyright
./usr/share/doc/norvane-service/output-for-scripts.md
./usr/share/doc/norvane-service/proxies-and-certificates.md
./usr/share/doc/norvane-service/settings.md
./usr/share/doc/norvane-service/sharing-the-host-file.md
./usr/share/doc/norvane-service/standins.md
./usr/share/lintian/overrides/norvane-service
./usr/share/man/man1/norvane-service.1.gz"
standins_files="./usr/bin/norvane-standins
./usr/lib/norvane-service/skyrun
./usr/lib/norvane-service/standin-cloud
./usr/share/bash-completion/completions/norvane-standins
./usr/share/doc/norvane-service-standins/changelog.Debian.gz
./usr/share/doc/norvane-service-standins/copyright
./usr/share/lintian/overrides/norvane-service-standins
./usr/share/man/man1/norvane-standins.1.gz"
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort; }
[ "$(files_of "$plugin_deb")" = "$plugin_files" ] || fail "the plug-in's package holds:"$'\n'"$(files_of "$plugin_deb")"
[ "$(files_of "$standins_deb")" = "$standins_files" ] ||
  fail "the stand-ins' package holds:"$'\n'"$(files_of "$standins_deb")"

# Every shared library a package's programs load, linked (NEEDED) or opened
# by name at run time (a soname among the plug-in's strings, libcurl), comes
# from a package that package's Depends names.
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
check_depends() {  # <deb> <programs...>
  local deb=$1 depends declared sonames soname path owner
  shift
  depends=$(dpkg-deb -f "$deb" Depends)
  declared=" $(tr ',|' '\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | tr '\n' ' ') "
  sonames=$(
    for exe in "$@"; do
      readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
      strings -a "$exe" | grep -E '^lib[A-Za-z0-9_+-]+\.so(\.[0-9]+)+$' || true
    done | sort -u
  )
  while read -r soname; do
    path=$(ldconfig -p | awk -v so="$soname" -v abi="$abi" '$1 == so && $2 == abi && !seen++ { print $NF }')
    if [ -z "$path" ]; then
      fail "$soname is not installed on this machine"
      continue
    fi
    owner=$(owner_of "$path")
    case "$declared" in
      *" $owner "*) ;;
      *) fail "$(basename "$deb"): $soname comes from ${owner:-no package}, which Depends ($depends) does not name" ;;
    esac
  done <<<"$sonames"
}
strings -a "$plugin" | grep -x 'libcurl\.so\.[0-9]*' >/dev/null || fail "no libcurl soname found in the plug-in"
check_depends "$plugin_deb" "$plugin"
check_depends "$standins_deb" "$work/root/usr/lib/norvane-service/skyrun" "$work/root/usr/lib/norvane-service/standin-cloud"

# lintian --pedantic: no error and no warning; every other tag it reports
# (information, pedantic, an override) is named in the maintainers' page.
if lintian_out=$(lintian --pedantic --display-info --fail-on error,warning --tag-display-limit 0 "${debs[@]}" </dev/null 2>&1); then
  [ -z "$lintian_out" ] || echo "$lintian_out"
else
  fail "lintian:"$'\n'"$lintian_out"
fi
while read -r tag; do
  grep -q -- "\`$tag\`" docs/maintainers.md || fail "lintian reports $tag, which docs/maintainers.md does not name"
done < <(sed -n 's/^[IPXO]: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$lintian_out" | sort -u)

# The manual pages: the plug-in's names every command of the tree.
man_text=$(zcat "$work/root/usr/share/man/man1/norvane-service.1.gz" | sed 's/\\-/-/g')
while read -r command; do
  grep -qF -- "$command" <<<"$man_text" || fail "norvane-service(1) does not name: $command"
done < <(jq -r '.Commands[] | select(.Hidden | not) | select(.Name != "help") | .Usage' <<<"$metadata")
for alias in $(jq -r '.Commands[] | select(.Hidden | not) | (.Aliases // [])[] | select(. != "h")' <<<"$metadata" | sort -u); do
  grep -qE "Also: .*$alias" <<<"$man_text" || fail "norvane-service(1) does not name the alias $alias"
done
[ "$(grep -n '^\.SS skyrun nv logging config$' <<<"$man_text" | cut -d: -f1)" -lt \
  "$(grep -n '^\.SS skyrun nv logging config enable$' <<<"$man_text" | cut -d: -f1)" ] ||
  fail "norvane-service(1) lists config enable before config"
grep -qF '.zephra' <<<"$man_text" || fail "norvane-service(1) does not name the host's older folder"
for page in norvane-service norvane-standins; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || fail "man cannot render $page(1)"
  [ -z "$warnings" ] || fail "$page(1): $warnings"
  text=$(zcat "$work/root/usr/share/man/man1/$page.1.gz")
  for section in "EXIT STATUS" ENVIRONMENT "SEE ALSO"; do
    grep -qF ".SH $section" <<<"$text" || fail "$page(1) has no $section"
  done
  # What SEE ALSO names is installed.
  while read -r path; do
    [ -e "$work/root$path" ] || fail "$page(1) names $path, which no package installs"
  done < <(sed -n '/^\.SH SEE ALSO/,$p' <<<"$text" | sed 's/\\-/-/g; s/\\f[BIRP]//g' |
    grep -oE '/usr/share/doc/[^ ,]+' | sed 's/[.,]$//')
done
# A tag that takes one line: logout's and target's are tags of their own.
standins_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l -Tutf8 "$work/root/usr/share/man/man1/norvane-standins.1.gz" 2>/dev/null |
  col -bx)
grep -qE '^ +target \[-r REGION\]$' <<<"$standins_text" || fail "norvane-standins(1) renders target's tag as:"$'\n'"$standins_text"
grep -qE '^ +help, --help$' <<<"$standins_text" || fail "norvane-standins(1) does not document help"

# Runs the stand-ins of one prefix in an empty environment: nothing points
# them at each other but where they are installed.
run_from() {  # <prefix> <what>
  local prefix=$1 what=$2 home out
  home="$work/home-$(basename "$prefix")"
  mkdir -p "$home"
  local env=(env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 NV_STANDINS_STATE="$home/state")
  step() {  # <expected text> <words...>
    local want="$1"
    shift
    if ! out=$("${env[@]}" "$prefix/bin/norvane-standins" "$@" </dev/null 2>&1); then
      fail "$what: norvane-standins $* failed:"$'\n'"$out"
    elif ! grep -qF -- "$want" <<<"$out"; then
      fail "$what: norvane-standins $* printed no \"$want\":"$'\n'"$out"
    fi
  }
  step "norvane-service   $meta_version" plugin list
  step "norvane-standins nv help [command]" nv help
  step "OK" nv logging config create --cluster pkg --instance pkg-logging --logdna-ingestion-key pkg-key
  step "pkg-logging" nv logging config list --cluster pkg
  step "The stand-in cloud listens on http://127.0.0.1:" status
  # The update check asked the stand-in's listing, and kept what it read.
  grep -q "/vexa/list/norvane-service" "$home/state/cloud.log" ||
    fail "$what: the update check did not reach the stand-in:"$'\n'"$(cat "$home/state/cloud.log")"
  grep -qE "\"latest-(prod|stage)-version\": \"$meta_version\"" "$home/state/host/plugins/norvane-service/config.json" ||
    fail "$what: the plug-in's store holds no version read from the stand-in"
  step "" stop
  [ ! -e "$home/.skyrun" ] || fail "$what: the real host's ~/.skyrun was written"
}
run_from "$work/root/usr" "unpacked packages"

# cmake --install puts the same programs under any prefix, and they run there too.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/norvane-standins lib/norvane-service/norvane-service lib/norvane-service/skyrun \
  lib/norvane-service/standin-cloud share/man/man1/norvane-service.1.gz; do
  [ -e "$work/prefix/$file" ] || fail "cmake --install made no $file"
done
run_from "$work/prefix" "cmake --install"

# Two builds of one commit give the same packages: the source as it stands,
# copied to another place, built from nothing in a tree of its own.
mkdir -p "$work/source"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ ! -e "$file" ] || cp --parents -P "$file" "$work/source"; done
mapfile -t again < <(cd "$work/source" && BUILD_DIR="$work/source/build" scripts/package </dev/null 2>"$work/again.log")
for i in 0 1; do
  if [ -z "${again[$i]:-}" ]; then
    fail "the second build made no package:"$'\n'"$(tail -20 "$work/again.log")"
  elif ! cmp -s "${debs[$i]}" "${again[$i]}"; then
    fail "two builds of one source differ: $(sha256sum "${debs[$i]}" "${again[$i]}")"
  fi
done
echo "package test: built twice, the same bytes: $(sha256sum "${debs[@]}" | cut -c1-16 | tr '\n' ' ')"

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test: passed"
