#!/usr/bin/env bash
# Builds the Debian package of a build tree with CPack, then checks what it
# holds as a user's system would get it: its control fields, its file list,
# and, unpacked into a scratch root, every program, menu entry, metainfo
# file, icon and man page, each run through the tool that desktops and
# Debian's own checks use on them. Any missing or broken file fails.
#
# Usage: check_package.sh BUILD_DIR WORK_DIR VERSION PREFIX WITH_WIZARD WITH_MENU WITH_GUIDES WITH_FIREWALL_HELPER
#   PREFIX: the build's install prefix, which the package installs to (/usr
#   for a package to hand out; a Debug build's /usr/local is checked as well).
#   WITH_*: 1 when this build has that part (the wizard skyvale, the menu
#   tessaly, the PDF guides, the firewall helper), else 0.
set -euo pipefail

if [ $# -ne 8 ]; then
  sed -n '2,14s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
build=$1 work=$2 version=$3 prefix=${4%/} with_wizard=$5 with_menu=$6 with_guides=$7 with_helper=$8

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in cpack dpkg-deb desktop-file-validate appstreamcli man gzip od; do
  command -v "$tool" >/dev/null || { echo "check_package: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
# The package goes to a folder of this test's own, never to where a person's
# own `cpack` run in the build tree puts it.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "check_package: cpack failed" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "check_package: expected one .deb in $work/out, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "skyvale_${version}_${arch}.deb" ] || fail "package file is named $(basename "$deb")"

# --- control fields -----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = skyvale ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = net ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "Description has no extended description"
while IFS= read -r line; do
  [ ${#line} -lt 80 ] || fail "Description line is ${#line} columns long: $line"
done <<<"$description"

# Dependencies come from dpkg-shlibdeps: every program needs the C and C++
# run-time libraries, the Qt programs Qt's widgets. libcrypto, opened at run
# time for WEP-128 passphrases, is named by the build.
depends=$(field Depends)
depended=" $(printf '%s\n' "$depends" | tr ',' '\n' | awk '{print $1}' | tr '\n' ' ')"
needed=(libc6 libstdc++6 libssl3)
[ "$with_wizard" = 1 ] && needed+=(libqt6widgets6 libqt6svg6)
for package in "${needed[@]}"; do
  [[ "$depended" == *" $package "* ]] || fail "Depends lacks $package: $depends"
done

# --- file list ----------------------------------------------------------------
listing=$(dpkg-deb -c "$deb")
# Everything belongs to root and lies under the prefix, in the folders a desktop
# program uses; nothing of the build (libraries, headers, tests) slips in.
allowed="^\.$prefix/(bin|libexec/skyvale|share/(applications|metainfo|icons/hicolor|man/man1|doc/skyvale|skyvale|polkit-1/actions))(/|\$)"
while read -r mode owner _size _date _time path _rest; do
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  # The folders that lead to the allowed ones.
  case "$path" in ./ | ./usr/ | ".$prefix/" | ".$prefix/share/" | ".$prefix/libexec/" | \
    ".$prefix/share/icons/" | ".$prefix/share/man/" | ".$prefix/share/doc/" | ".$prefix/share/polkit-1/") continue ;; esac
  [[ "$path" =~ $allowed ]] || fail "unexpected file in the package: $path"
  case "$mode" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "$path has mode $mode" ;;
    l*) ;;
    *) if [[ "$path" =~ ^\.$prefix/(bin|libexec)/ ]]; then
         [ "$mode" = -rwxr-xr-x ] || fail "program $path has mode $mode"
       else
         [ "$mode" = -rw-r--r-- ] || fail "data file $path has mode $mode"
       fi ;;
  esac
done <<<"$listing"

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root$prefix

need() {
  if [ ! -s "$1" ]; then
    fail "missing or empty: ${1#"$root"}"
    return 1
  fi
}

# --- programs -----------------------------------------------------------------
programs=(skyvale-cli qvr4210-sim)
[ "$with_wizard" = 1 ] && programs+=(skyvale Tethera)
[ "$with_menu" = 1 ] && programs+=(tessaly)
for program in "${programs[@]}"; do
  need "$usr/bin/$program" || continue
  [ -x "$usr/bin/$program" ] || fail "$prefix/bin/$program is not executable"
  [ "$(od -An -tx1 -N4 "$usr/bin/$program" | tr -d ' ')" = 7f454c46 ] || fail "$prefix/bin/$program is not a program"
done
# The unpacked programs start and describe themselves, in a terminal without
# a display as well.
help() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$usr/bin/$1" "${@:2}" 2>&1; }
for program in skyvale-cli qvr4210-sim; do
  [ -x "$usr/bin/$program" ] || continue
  help "$program" --help >"$work/$program.help" || fail "$prefix/bin/$program --help failed"
  grep -q 'Usage' "$work/$program.help" || fail "$prefix/bin/$program --help prints no usage"
done
if [ "$with_wizard" = 1 ] && [ -x "$usr/bin/skyvale" ]; then
  help skyvale --help | grep -q -- '--simulate' || fail "$prefix/bin/skyvale --help does not run"
fi
for program in "${programs[@]}"; do
  [ -x "$usr/bin/$program" ] || continue
  help "$program" --version | grep -qx "$program $version" ||
    fail "$prefix/bin/$program --version does not answer '$program $version' without a display"
done
if [ "$with_wizard" = 1 ] && [ -x "$usr/bin/Tethera" ]; then
  # The port tool answers at a terminal without a display.
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$usr/bin/Tethera" --help 2>&1 | grep -q -- '--print-server' ||
    fail "$prefix/bin/Tethera --help does not run without a display"
fi
if [ "$with_menu" = 1 ] && [ -x "$usr/bin/tessaly" ]; then
  help tessaly --help | grep -q -- '--render' || fail "$prefix/bin/tessaly --help does not run"
fi
if [ "$with_helper" = 1 ]; then
  need "$usr/libexec/skyvale/skyvale-firewall-helper"
  policies=("$usr"/share/polkit-1/actions/*.policy)
  [ -s "${policies[0]}" ] || fail "no polkit action for the firewall helper"
  for policy in "${policies[@]}"; do
    [ -s "$policy" ] || continue
    grep -q "$prefix/libexec/skyvale/skyvale-firewall-helper" "$policy" ||
      fail "${policy#"$root"} does not name the installed helper"
  done
  # Only a development build may start the helper of its build folder
  # (SKYVALE_FIREWALL_HELPER_BUILD_FALLBACK, and then only from programs run
  # there); the programs of any other build, a package to hand out first of
  # all, do not even name it.
  if ! grep -qiE '^SKYVALE_FIREWALL_HELPER_BUILD_FALLBACK:[A-Z]*=(ON|1|TRUE|YES|Y)$' "$build/CMakeCache.txt"; then
    for program in "$usr"/bin/* "$usr"/libexec/skyvale/*; do
      [ -f "$program" ] || continue
      ! grep -qF "$build/hostnet/skyvale-firewall-helper" "$program" ||
        fail "${program#"$root"} names the firewall helper of the build folder $build"
    done
  fi
fi

# --- menu entries, metainfo, icons --------------------------------------------
app=org.orvane.Skyvale
sizes=(16 22 24 32 48 64 128 256)
png_size() {  # width and height from the IHDR chunk
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}
if [ "$with_wizard" = 1 ]; then
  for size in "${sizes[@]}"; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    need "$icon" || continue
    [ "$(od -An -tx1 -N8 "$icon" | tr -d ' ')" = 89504e470d0a1a0a ] || fail "${icon#"$root"} is not a PNG"
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "${icon#"$root"} is $(png_size "$icon")"
  done
  svg=$usr/share/icons/hicolor/scalable/apps/$app.svg
  need "$svg" && { grep -q '<svg' "$svg" || fail "${svg#"$root"} is not an SVG picture"; }

  entries=("$usr/share/applications/$app.desktop")
  [ "$with_menu" = 1 ] && entries+=("$usr/share/applications/org.orvane.Tessaly.desktop")
  [ "$with_wizard" = 1 ] && entries+=("$usr/share/applications/org.orvane.Tethera.desktop")
  for entry in "${entries[@]}"; do
    need "$entry" || continue
    desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || { cat "$work/validate.log" >&2; fail "${entry#"$root"} does not validate"; }
    # Warnings and hints are printed with a zero exit status: allow none.
    [ ! -s "$work/validate.log" ] || { cat "$work/validate.log" >&2; fail "${entry#"$root"} draws remarks"; }
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [ -x "$usr/bin/${exec_line%% *}" ] || fail "${entry#"$root"} starts '$exec_line', which is not installed"
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    [ -s "$usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "${entry#"$root"} names the icon '$icon_name', which is not installed"
  done

  if [ "$with_menu" = 1 ]; then
    menu=$usr/share/applications/org.orvane.Tessaly.desktop
    if [ -s "$menu" ]; then
      # "1" is the installed layout, found below the working directory.
      [ "$(sed -n 's/^Exec=//p' "$menu")" = "tessaly 1" ] || fail "the menu's entry does not start 'tessaly 1'"
      layout=$(sed -n 's/^Path=//p' "$menu")
      [ "$layout" = "$prefix/share/skyvale" ] || fail "the menu's entry starts it in '$layout', not $prefix/share/skyvale"
      wizard=$root$layout/Utility/WINNT_XP/skyvale
      [ -L "$wizard" ] || fail "no link to the wizard at $layout/Utility/WINNT_XP/skyvale"
      [ "$(readlink -f "$wizard")" = "$(readlink -f "$usr/bin/skyvale")" ] || fail "$layout/Utility/WINNT_XP/skyvale does not lead to $prefix/bin/skyvale"
      # The menu's port tool button and the wizard's last page find it beside the wizard.
      [ "$(readlink -f "$root$layout/Utility/WINNT_XP/Tethera")" = "$(readlink -f "$usr/bin/Tethera")" ] ||
        fail "$layout/Utility/WINNT_XP/Tethera does not lead to $prefix/bin/Tethera"
      need "$root$layout/Utility/Skyvale/Skyvale.ini"
    fi
  fi

  metainfo=$usr/share/metainfo/$app.metainfo.xml
  if need "$metainfo"; then
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/metainfo.log" 2>&1 || { cat "$work/metainfo.log" >&2; fail "${metainfo#"$root"} does not validate"; }
    # With its menu entry and icon: what a software centre reads.
    appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 || { cat "$work/tree.log" >&2; fail "the installed tree does not validate"; }
    grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "metainfo launches no $app.desktop"
    newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
    [ "$newest" = "$version" ] || fail "metainfo's newest release is '$newest', the package's $version"
    # The programs it provides are exactly those installed.
    provided=$(sed -n 's/.*<binary>\(.*\)<\/binary>.*/\1/p' "$metainfo" | sort | tr '\n' ' ')
    installed=$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ')
    [ "$provided" = "$installed" ] || fail "metainfo provides '$provided', the package installs '$installed'"
  fi
fi

# --- guides -------------------------------------------------------------------
if [ "$with_guides" = 1 ]; then
  for guide in QIG.pdf Manual.pdf; do
    for place in share/skyvale/Guide share/doc/skyvale; do
      file=$usr/$place/$guide
      need "$file" || continue
      [ "$(head -c 5 "$file")" = '%PDF-' ] || fail "$prefix/$place/$guide is not a PDF"
    done
  done
fi

# --- man pages ----------------------------------------------------------------
pages=(skyvale-cli qvr4210-sim)
[ "$with_wizard" = 1 ] && pages+=(skyvale)
[ "$with_menu" = 1 ] && pages+=(tessaly)
for page in "${pages[@]}"; do
  file=$usr/share/man/man1/$page.1.gz
  need "$file" || continue
  # As lintian checks them: formatted with every warning on, none allowed.
  if ! LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" \
      >"$work/$page.man" 2>"$work/$page.warnings" || [ -s "$work/$page.warnings" ]; then
    cat "$work/$page.warnings" >&2
    fail "man page $page(1) does not format cleanly"
  fi
  LC_ALL=C MANWIDTH=200 man -l "$file" 2>/dev/null | col -b >"$work/$page.txt" || true
  grep -q "^ *${page} - " "$work/$page.txt" || fail "man page $page(1) has no NAME line for $page"
done

# Every command and option that a program's --help lists is described in its
# man page, so a new option without its documentation fails here.
# The page's source with \- as - and no font changes, in a file: grep -q on a
# pipe would end the pipe's writer early, which pipefail takes as a failure.
man_source() {
  [ -s "$work/$1.source" ] || gzip -dc "$usr/share/man/man1/$1.1.gz" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' >"$work/$1.source"
  cat "$work/$1.source"
}
options_of() { grep -oE -- '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' "$1" | sed 's/^[ ,]//' | sort -u; }
for program in skyvale-cli qvr4210-sim; do
  [ -s "$work/$program.help" ] && [ -s "$usr/share/man/man1/$program.1.gz" ] || continue
  helps=("$work/$program.help")
  if [ "$program" = skyvale-cli ]; then
    commands=$(sed -n '/^Subcommands:/,/^$/p' "$work/$program.help" | awk 'NR > 1 && NF {print $1}')
    [ -n "$commands" ] || fail "skyvale-cli --help lists no commands"
    for command in $commands; do
      help "$program" "$command" --help >"$work/$program-$command.help" || fail "skyvale-cli $command --help failed"
      helps+=("$work/$program-$command.help")
      # Each command has its own paragraph, headed ".B command".
      man_source "$program" >/dev/null
      grep -qE "^\.B ${command}( |\$)" "$work/$program.source" ||
        fail "skyvale-cli(1) does not describe the command '$command'"
    done
  fi
  man_source "$program" >/dev/null
  for option in $(cat "${helps[@]}" | options_of /dev/stdin); do
    grep -qF -- "$option" "$work/$program.source" || fail "$program(1) does not describe the option $option"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "check_package: $failures problem(s) in $deb" >&2
  exit 1
fi
echo "check_package: $(basename "$deb") holds every file it should, and each checks out"
