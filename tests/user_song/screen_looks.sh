# The intro's looks as a capture sees them, for the user-song tests on the
# desktop and under Wine. Sourced by bash scripts; the capture is started and
# ended by PID. Depends on ffmpeg (x11grab) and awk; DISPLAY is set.
#
#   start_capture X Y FILE   the 64 x 64 square whose corner is X, Y on the
#                            screen: mean Y, U and V a hundred times a second
#                            (30 s at most); sets capture_pid
#   stop_capture FILE        ends it; FILE gets "unix_seconds Y U V" lines
#   look_events FILE         "flash TIME" where the square turns white (an
#                            order's flash), "red TIME" where it turns red (the
#                            end look's ground), "fps N": how often it changed

capture_pid=

start_capture() {
  local x=$1 y=$2 file=$3
  # With -copyts, pts counts wall-clock microseconds, so a frame count, not
  # a duration, bounds the capture.
  ffmpeg -nostdin -hide_banner -loglevel error -copyts -f x11grab -framerate 100 -video_size 64x64 \
    -i "$DISPLAY+$x,$y" -frames:v 3000 -vf "signalstats,metadata=print:file=$file.meta" -f null - \
    >"$file.log" 2>&1 &
  capture_pid=$!
}

stop_capture() {
  local file=$1
  if [ -n "$capture_pid" ]; then
    kill -INT "$capture_pid" 2>/dev/null
    wait "$capture_pid" 2>/dev/null
  fi
  capture_pid=
  awk 'function out() { if (t != "") printf "%.6f %s %s %s\n", t / 1e6, y, u, v }
    /^frame:/ { out(); split($0, a, "pts:"); split(a[2], b, " "); t = b[1] }
    /YAVG=/ { split($0, a, "="); y = a[2] } /UAVG=/ { split($0, a, "="); u = a[2] }
    /VAVG=/ { split($0, a, "="); v = a[2] } END { out() }' "$file.meta" >"$file"
}

look_events() {
  awk 'NR > 1 && $2 != last_y { changes++ } { last_y = $2; if (NR == 1) first = $1; end = $1 }
    { white = $2 > 200; red = $4 > $3 + 20 }
    white && !was_white { print "flash", $1 } { was_white = white }
    red && !was_red { print "red", $1 } { was_red = red }
    END { if (end > first) printf "fps %.1f\n", changes / (end - first) }' "$1"
}
