#!/bin/sh
# Runs inside the guest: the shipped programs of both bitnesses meet in the
# 64-bit prefix with its 32-bit part (WoW64), as on 64-bit Windows.
#
#   sh cross-bitness.sh FILES RESULTS
#
# FILES holds win32/ and win64/, each with zvhost.exe, zvclient.exe, the
# plug-in zelvanoor.<ext> and Zelvanoor.vcm of that build (and win32/ the
# codec_registration_test.exe), and plugin-ext; they are laid out
# here under their shipped names (the 64-bit ones with the suffix 64). Three
# runs, each checked while it serves and after it ended:
#   host32       the 32-bit host and plug-in with both codecs: 64-bit and
#                32-bit clients decode at the same time, through
#                AVIStreamGetFrame and through ICOpen/ICDecompress, every
#                frame checked; both views of the driver list hold vidc.ZVNR
#                naming the codec of their bitness while it serves, neither after
#   host32-only  the same without the 64-bit codec: the 32-bit client decodes,
#                a 64-bit one finds no decompressor, the 64-bit view stays
#                empty and the run ends normally
#   host64       the mirror: the 64-bit host and plug-in with both codecs
#   setup        when FILES holds setup/*.exe: the shipped setup program (a
#                32-bit program, as on 64-bit Windows) refuses silently, with
#                status 3 and no folder made, a plug-in folder that does not
#                exist, then installs with /CREATEPLUGINDIR the 32-bit plug-in
#                into that folder (with spaces); both views name the installed
#                codecs; the installed install checks of both bitnesses
#                (tools/zvcheck.exe, tools/zvcheck64.exe) say everything
#                works; the 32-bit host serves from the installed plug-in to
#                the installed 64-bit and 32-bit clients; the entries stay
#                after the run; the silent uninstall, waited for (_?=), leaves
#                no file, folder the setup made, entry or uninstall entry
# Before them, the 32-bit build's codec_registration_test runs in this prefix.
# Prints one line per check; exits 0 when every check held. Logs go to RESULTS.
files=$1
results=$2
mkdir -p "$results"
export WINEPREFIX=/root/.wine64 WINEARCH=win64
# 64-bit Wine's loader starts the programs of either bitness in this prefix.
wine=/usr/lib/wine/wine64
drivers='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32'
frames=90
ext=$(cat "$files/plugin-ext")
work=/tmp/cross-bitness
rm -rf "$work"
mkdir -p "$work/clients"
failures=0

say() { echo "cross-bitness: $*"; }
checks=0
ok() {
  say "ok    $*"
  checks=$((checks + 1))
}
bad() {
  say "FAIL  $*"
  checks=$((checks + 1))
  failures=$((failures + 1))
}
winpath() { echo "Z:$1" | sed 's|/|\\|g'; }

# The clients, as shipped: zvclient.exe (32-bit) and zvclient64.exe.
cp "$files/win32/zvclient.exe" "$work/clients/zvclient.exe"
cp "$files/win64/zvclient.exe" "$work/clients/zvclient64.exe"

# host_folder NAME BITS [with-other]: zvhost.exe of BITS and the shipped
# plug-in and codec of that bitness, and with-other the other one's codec.
host_folder() {
  dir=$work/$1
  mkdir -p "$dir"
  if [ "$2" = 32 ]; then
    cp "$files/win32/zvhost.exe" "$dir/zvhost.exe"
    cp "$files/win32/zelvanoor.$ext" "$dir/zelvanoor.$ext"
    cp "$files/win32/Zelvanoor.vcm" "$dir/Zelvanoor.vcm"
    [ "${3:-}" != with-other ] || cp "$files/win64/Zelvanoor.vcm" "$dir/Zelvanoor64.vcm"
  else
    cp "$files/win64/zvhost.exe" "$dir/zvhost.exe"
    cp "$files/win64/zelvanoor.$ext" "$dir/zelvanoor64.$ext"
    cp "$files/win64/Zelvanoor.vcm" "$dir/Zelvanoor64.vcm"
    [ "${3:-}" != with-other ] || cp "$files/win32/Zelvanoor.vcm" "$dir/Zelvanoor.vcm"
  fi
}

# entry VIEW: the file name vidc.ZVNR names in that view (32 or 64), or "none".
entry() {
  $wine reg query "$drivers" /v vidc.ZVNR "/reg:$1" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *vidc\.ZVNR *REG_SZ *//p' | sed 's/.*\\//' | grep . || echo none
}

# expect_entry WHEN VIEW FILE: FILE is "none" or the file name the entry must name.
expect_entry() {
  found=$(entry "$2")
  if [ "$(echo "$found" | tr 'A-Z' 'a-z')" = "$(echo "$3" | tr 'A-Z' 'a-z')" ]; then
    ok "$run: $1, the $2-bit view: $found"
  else
    bad "$run: $1, the $2-bit view names '$found', expected '$3'"
  fi
}

# serve RUN HOST_BITS PLUGIN_FILE ENTRY32 ENTRY64 CLIENT...
# A CLIENT is BITS:PATH:EXPECTED_STATUS, PATH getframe or icdecompress.
# PLUGIN_FILE is a path when it starts with /. Set after32/after64 to the file
# names the entries keep after the run (none by default) and clients to the
# folder of zvclient.exe and zvclient64.exe.
after32=none after64=none
clients=$work/clients
serve() {
  run=$1 dir=$work/$1 plugin=$3 entry32=$4 entry64=$5
  shift 5
  case $plugin in /*) ;; *) plugin=$dir/$plugin ;; esac
  ready=ZelvanoorCrossReady-$run
  stop=ZelvanoorCrossStop-$run
  avi=$work/$run.avi
  if [ "$after32$after64" = nonenone ]; then
    for view in 32 64; do
      [ "$(entry $view)" = none ] || bad "$run: the $view-bit view holds an entry before the run"
    done
  fi
  # A bound for a run whose clients never come; the last client stops it.
  $wine "$dir/zvhost.exe" --plugin "$(winpath "$plugin")" --output "$(winpath "$avi")" \
    --frames $frames --ready-event "$ready" --stop-event "$stop" --serve-seconds 1200 \
    >"$results/$run-host.log" 2>&1 </dev/null &
  host=$!
  # Every client waits for the run to be ready, so all of them decode at once.
  pids=
  for client in "$@"; do
    bits=${client%%:*} rest=${client#*:}
    path=${rest%%:*}
    program=$clients/zvclient.exe
    [ "$bits" = 32 ] || program=$clients/zvclient64.exe
    option=
    [ "$path" = getframe ] || option=--icdecompress
    # shellcheck disable=SC2086
    $wine "$program" "$(winpath "$avi")" --wait-event "$ready" --wait-seconds 600 \
      --frames all --verify $option >"$results/$run-client$bits-$path.log" 2>&1 </dev/null &
    pids="$pids $!"
  done
  i=0
  for client in "$@"; do
    i=$((i + 1))
    pid=$(echo $pids | cut -d' ' -f$i)
    wait "$pid"
    status=$?
    bits=${client%%:*} rest=${client#*:}
    path=${rest%%:*} expected=${rest#*:}
    log=$results/$run-client$bits-$path.log
    # A client expected to fail must fail for want of the codec, not otherwise.
    if [ "$status" = "$expected" ] && { [ "$expected" = 0 ] || grep -q 'no decompressor' "$log"; }; then
      ok "$run: the $bits-bit client ($path) exits $status: $(tr -d '\r' <"$log" | tail -n 1)"
    else
      bad "$run: the $bits-bit client ($path) exits $status, expected $expected"
      tr -d '\r' <"$log" | tail -n 20 | sed 's/^/    | /'
    fi
  done
  expect_entry "while serving" 32 "$entry32"
  expect_entry "while serving" 64 "$entry64"
  # One more frame through a client of the host's bitness, which sets the stop
  # event on its way out.
  stopper=$clients/zvclient.exe
  [ "$2" = 32 ] || stopper=$clients/zvclient64.exe
  $wine "$stopper" "$(winpath "$avi")" --frames 0 --verify --done-event "$stop" \
    >"$results/$run-stop.log" 2>&1 </dev/null
  wait "$host"
  status=$?
  if [ "$status" = 0 ]; then
    ok "$run: the host's run ended normally"
  else
    bad "$run: the host exits $status"
    tr -d '\r' <"$results/$run-host.log" | tail -n 20 | sed 's/^/    | /'
  fi
  expect_entry "after the run" 32 "$after32"
  expect_entry "after the run" 64 "$after64"
}

wineserver -p
$wine cmd.exe /c exit </dev/null >/dev/null 2>&1
say "WoW64 prefix ready (wine $($wine --version 2>/dev/null))"

# The 32-bit build's registration test here as well: in this prefix a 32-bit
# process's own view is the redirected 32-bit one, where its ICInstall writes.
mkdir -p "$work/test32"
cp "$files/win32/codec_registration_test.exe" "$files/win32/Zelvanoor.vcm" "$work/test32/"
ZELVANOOR_EXCHANGE_TEST=1 $wine "$work/test32/codec_registration_test.exe" \
  >"$results/codec_registration_test32.log" 2>&1 </dev/null
status=$?
if [ "$status" = 0 ]; then
  ok "the 32-bit codec_registration_test: $(tr -d '\r' <"$results/codec_registration_test32.log" |
    grep -E '^\[  PASSED  \]')"
else
  bad "the 32-bit codec_registration_test exits $status"
  tr -d '\r' <"$results/codec_registration_test32.log" | grep -vE '^\[ +(RUN|OK) +\]' |
    tail -n 40 | sed 's/^/    | /'
fi

host_folder host32 32 with-other
serve host32 32 "zelvanoor.$ext" Zelvanoor.vcm Zelvanoor64.vcm \
  64:getframe:0 64:icdecompress:0 32:getframe:0 32:icdecompress:0

host_folder host32-only 32
serve host32-only 32 "zelvanoor.$ext" Zelvanoor.vcm none 32:getframe:0 64:getframe:2

host_folder host64 64 with-other
serve host64 64 "zelvanoor64.$ext" Zelvanoor.vcm Zelvanoor64.vcm \
  32:getframe:0 32:icdecompress:0 64:getframe:0

# The shipped setup program, as on 64-bit Windows.
setup_file=$(ls "$files"/setup/*.exe 2>/dev/null | head -n 1)
if [ -n "$setup_file" ]; then
  run=setup
  product="$WINEPREFIX/drive_c/Program Files/Zelvanoor"
  uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvanoor'
  plugins="$work/setup/Plug-ins of the host"
  mkdir -p "$work/setup"
  cp "$files/win32/zvhost.exe" "$work/setup/zvhost.exe"
  $wine "$setup_file" /S /PLUGIN=32 "/PLUGINDIR=$(winpath "$plugins")" >"$results/setup-refused.log" 2>&1 </dev/null
  status=$?
  if [ "$status" = 3 ] && [ ! -e "$plugins" ] && [ ! -e "$product" ]; then
    ok "setup: a plug-in folder that does not exist: status 3, nothing made"
  else
    bad "setup: a plug-in folder that does not exist: status $status, $(ls -d "$plugins" "$product" 2>&1 | tr '\n' ' ')"
  fi
  $wine "$setup_file" /S /PLUGIN=32 "/PLUGINDIR=$(winpath "$plugins")" /CREATEPLUGINDIR \
    >"$results/setup-install.log" 2>&1 </dev/null
  status=$?
  [ "$status" = 0 ] && ok "setup: the silent install exits 0" || bad "setup: the silent install exits $status"
  for file in Zelvanoor.vcm Zelvanoor64.vcm uninstall.exe tools/zvclient.exe tools/zvclient64.exe \
    tools/zvpipe.exe tools/zvpipe64.exe tools/zvcheck.exe tools/zvcheck64.exe; do
    [ -f "$product/$file" ] || bad "setup: no $file in Program Files\\Zelvanoor"
  done
  if [ -f "$plugins/zelvanoor.$ext" ] && [ ! -e "$plugins/zelvanoor64.$ext" ]; then
    ok "setup: the 32-bit plug-in alone in the plug-in folder"
  else
    bad "setup: the plug-in folder holds: $(ls "$plugins")"
  fi
  expect_entry "after the install" 32 Zelvanoor.vcm
  expect_entry "after the install" 64 Zelvanoor64.vcm
  # The install check of each bitness, as the Start menu's entry starts it
  # (without waiting for Enter here): each finds the install by itself.
  for check in zvcheck zvcheck64; do
    $wine "$product/tools/$check.exe" --no-wait >"$results/setup-$check.log" 2>&1 </dev/null
    status=$?
    if [ "$status" = 0 ]; then
      ok "setup: the installed $check exits 0: $(tr -d '\r' <"$results/setup-$check.log" | grep . | tail -n 1)"
    else
      bad "setup: the installed $check exits $status"
      tr -d '\r' <"$results/setup-$check.log" | tail -n 30 | sed 's/^/    | /'
    fi
  done
  after32=Zelvanoor.vcm after64=Zelvanoor64.vcm clients=$product/tools
  serve setup 32 "$plugins/zelvanoor.$ext" Zelvanoor.vcm Zelvanoor64.vcm \
    64:getframe:0 64:icdecompress:0 32:getframe:0 32:icdecompress:0
  after32=none after64=none clients=$work/clients
  # As an administrator's script waits for it: NSIS takes what follows _?=
  # to the end of the line, unquoted.
  printf '@"C:\\Program Files\\Zelvanoor\\uninstall.exe" /S _?=C:\\Program Files\\Zelvanoor\r\n@exit /b %%errorlevel%%\r\n' \
    >"$work/uninstall.cmd"
  $wine cmd /c "$(winpath "$work/uninstall.cmd")" >"$results/setup-uninstall.log" 2>&1 </dev/null
  status=$?
  [ "$status" = 0 ] && ok "setup: the uninstall exits 0" || bad "setup: the uninstall exits $status"
  # When it returns, its work is done; only its own file, which Wine will
  # not let it move away while it runs, may wait for the restart.
  left=$(ls -A "$product" 2>/dev/null | grep -vx uninstall.exe)
  if [ -z "$left" ] && [ ! -e "$plugins" ]; then
    ok "setup: the uninstall leaves no file, nor the plug-in folder it made"
  else
    bad "setup: after the uninstall: $(ls "$product" "$plugins" 2>&1 | tr '\n' ' ')"
  fi
  expect_entry "after the uninstall" 32 none
  expect_entry "after the uninstall" 64 none
  if $wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1; then
    bad "setup: the uninstall entry is left"
  else
    ok "setup: no uninstall entry left"
  fi
fi

timeout 30 wineserver -k >/dev/null 2>&1
# The runner counts checks from GoogleTest's summary lines.
echo "[  PASSED  ] $((checks - failures)) tests."
[ "$failures" -eq 0 ] || echo "[  FAILED  ] $failures tests, listed above"
[ "$failures" -eq 0 ]
