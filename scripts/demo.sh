#!/usr/bin/env bash
# The main job, start to end on a fresh machine: build, let the reference host
# serve the demo project through the output plug-in, decode frames of its
# reference AVI in a second process through Video for Windows, show the
# pictures and the speed, and end the run so that nothing stays registered.
# Ends with an encode straight through the pipe: zvpipe | ffmpeg, H.264 and
# the project's audio in build/demo/demo.mp4.
# Runs the 64-bit build under Wine (this machine runs 64-bit code only).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${ZV_BUILD_ROOT:-$root/build}
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

if [ "${1:-}" != "--inside-display" ]; then
  echo "== 1. building what the demo runs (scripts/build.sh --demo; installs what is missing on first use)"
  "$root/scripts/build.sh" --demo
  zv_exec_in_display "$0" --inside-display "$@"
fi
shift

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
bin=$build_root/win64/bin
demo=$build_root/demo
sheet_frames="0,43,86,129,172,215,258,299"

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
wine_run() { "$ZV_WINE" "$@"; }
registered() {
  wine_run reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32' /v vidc.ZVNR \
    >/dev/null 2>&1
}

echo "== 2. preparing Wine (private prefix in ${build_root#"$root"/}/win64/wineprefix, code page 932)"
zv_wine_env "$build_root/win64"
zv_wine_server_start
host_pid=
cleanup() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid" 2>/dev/null || true
  fi
  zv_wine_server_stop
}
trap cleanup EXIT

rm -rf "$demo"
mkdir -p "$demo/frames"
ready=ZelvanoorDemoReady-$$
stop=ZelvanoorDemoStop-$$

echo "== 3. the reference host outputs the demo project through zelvanoor.zvo"
echo "   (it registers the codec, writes the reference AVI, then serves frames)"
# Started directly, so that $! is the host itself, which Ctrl-C (SIGINT) stops.
"$ZV_WINE" "$bin/zvhost.exe" --plugin "$(winpath "$bin/zelvanoor.zvo")" \
  --output "$(winpath "$demo/demo.avi")" --ready-event "$ready" --stop-event "$stop" \
  >"$demo/host.log" 2>&1 </dev/null &
host_pid=$!

echo "== 4. a second process (zvclient) decodes the reference AVI through Video for Windows"
status=0
wine_run "$bin/zvclient.exe" "$(winpath "$demo/demo.avi")" --wait-event "$ready" \
  --frames "$sheet_frames" --bmp "$(winpath "$demo/frames")" \
  --sheet "$(winpath "$demo/contact_sheet.bmp")" --verify </dev/null |
  tr -d '\r' | sed 's/^/   /' || status=1
echo "   -- every frame once, for speed:"
wine_run "$bin/zvclient.exe" "$(winpath "$demo/demo.avi")" --frames all --verify \
  </dev/null | tr -d '\r' | tee "$demo/speed.log" | sed 's/^/   /' || status=1
echo "   -- every frame in YV12, as encoders ask for it, checked against the colour rules:"
wine_run "$bin/zvclient.exe" "$(winpath "$demo/demo.avi")" --frames all --format YV12 --verify \
  </dev/null | tr -d '\r' | sed 's/^/   /' || status=1
if [ "$status" -ne 0 ]; then
  echo "demo: the client failed; host log: $demo/host.log" >&2
fi

echo "== 5. straight into an encoder: zvpipe | ffmpeg (H.264 through libx264, audio from the reference AVI)"
# The demo project has 360 lines, so zvpipe converts with BT.601 (its --matrix
# auto), and the encode is tagged so.
encode=("$ZV_WINE" "$bin/zvpipe.exe" "$(winpath "$demo/demo.avi")" "|" ffmpeg -loglevel error -y
  -f yuv4mpegpipe -i - -i "$demo/demo.avi" -map 0:v -map 1:a -c:v libx264 -preset veryfast
  -crf 18 -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -c:a aac
  -b:a 192k "$demo/demo.mp4")
echo "   the command line:"
printf '   %q' "${encode[0]}"
printf ' %q' "${encode[@]:1:2}"
printf ' |'
printf ' %q' "${encode[@]:4}"
echo
set +e
"${encode[@]:0:3}" 2>"$demo/pipe.log" </dev/null | "${encode[@]:4}"
codes=("${PIPESTATUS[@]}")
set -e
tr '\r' '\n' <"$demo/pipe.log" | grep -v '^ *$' | tail -1 | sed 's/^/   zvpipe: /;s/zvpipe: zvpipe:/zvpipe:/'
if [ "${codes[0]}" -ne 0 ] || [ "${codes[1]}" -ne 0 ] || [ ! -s "$demo/demo.mp4" ]; then
  echo "   the encode failed: zvpipe exited with ${codes[0]}, ffmpeg with ${codes[1]}" >&2
  status=1
else
  echo "   ffprobe $demo/demo.mp4:"
  ffprobe -v error -count_frames -show_entries \
    stream=index,codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels \
    -of compact=nokey=0 "$demo/demo.mp4" | sed 's/^/     /'
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$demo/demo.mp4" |
    tr '\n' ' ')
  frames=$(ffprobe -v error -select_streams v -count_frames \
    -show_entries stream=nb_read_frames -of csv=p=0 "$demo/demo.mp4")
  if [ "$streams" != "video audio " ] || [ "$frames" != 300 ]; then
    echo "   expected a video stream of 300 frames and an audio stream, found: $streams/$frames" >&2
    status=1
  fi
fi

echo "== 6. ending the run (Ctrl-C to the host)"
host_status=0
kill -INT "$host_pid" 2>/dev/null || true
wait "$host_pid" || host_status=$?
host_pid=
tr -d '\r' <"$demo/host.log" | grep -E '^(project|RunOutput|frames served)' | sed 's/^/   host: /'
if registered; then
  echo "   codec registration vidc.ZVNR: STILL PRESENT" >&2
  status=1
else
  echo "   codec registration vidc.ZVNR: removed"
fi
[ "$host_status" -eq 0 ] || { echo "   the host exited with status $host_status" >&2; status=1; }

echo "== 7. the pictures"
# zvclient drew it with the system's own calls, each frame under its number.
[ -s "$demo/contact_sheet.bmp" ] &&
  echo "   contact sheet of 8 decoded frames: $demo/contact_sheet.bmp"
echo "   decoded frames as BMP files:       $demo/frames/"
echo "   reference AVI (tokens and audio):  $demo/demo.avi ($(stat -c %s "$demo/demo.avi") bytes)"
fps=$(sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p' "$demo/speed.log")
echo "   decoding speed across processes:   ${fps:-?} frames per second (640x360, 24-bit)"
[ -s "$demo/demo.mp4" ] &&
  echo "   encoded through the pipe:           $demo/demo.mp4 ($(stat -c %s "$demo/demo.mp4") bytes)"

if [ "$status" -eq 0 ]; then
  echo "== done: the host's frames were decoded in another process and encoded through the pipe," \
    "and the run ended cleanly"
else
  echo "== FAILED (see above)" >&2
fi
exit "$status"
