#!/usr/bin/env bash
# The converter and the dissector together: a recording of every kind of
# event through zxrec-pcapng, read back by tshark with zarvex.lua. Each case is
# a recording line and what tshark must say of it (its Info column), then a
# few fields by name; the packet times must be the start in the file's name
# plus each event's time, and the file's notes the packets' comments.
#
# Usage: check.sh ZXREC_PCAPNG
set -euo pipefail
converter=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  "0 open|adapter opened"
  "1000 rx A1 84 02 D9|rx button MAP"
  "1001 rx A1 40 99 86|rx button << Seek"
  "1002 rx A1 84 07 D4|rx button 84 07 (unknown)"
  "1200 tx F0 01|tx beep 1"
  "2000 rx A0 04 0F 4D|rx touch 4,15"
  "2100 rx A0 00 00 60|rx touch release"
  "3000 rx AF 01 05 43 08|rx version 1.5, mode CD CH"
  "3100 tx FA 02|tx mode CD DISC"
  "3200 tx F5 01|tx status request"
  "3500 rx A9 01 02 03 04 05 06 42|rx report A9: 010203040506"
  "3600 rx A3 07 56|rx report A3: 07"
  "3700 rx A2 5E|rx type A2"
  "3800 rx|rx: empty body"
  "4000 rx A1 84 02 00|rx button MAP [bad checksum]"
  "4100 close bad checksum|adapter closed: bad checksum"
)
recording="$work/2027-01-02 23-45-10.zxrec"
{
  echo "# zarvex recording 1"
  echo "# the program's note before every event"
  for i in "${!cases[@]}"; do
    echo "${cases[$i]%%|*}"
    [ "$i" = 4 ] && echo "# 2 events dropped: the recorder's buffer was full"
  done
  echo "# 3 events dropped: the recorder's buffer was full"
  echo "a damaged line"
  echo "# the recording stopped at its limit of 60 bytes"
} >"$recording"
"$converter" "$recording" 2>"$work/err"
grep -q "16 packets" "$work/err" && grep -q "1 damaged lines skipped" "$work/err" || { cat "$work/err"; exit 1; }

# As root tshark warns on stderr and still runs the script.
tshark_() { tshark -r "$work/2027-01-02 23-45-10.pcapng" -X lua_script:"$here/zarvex.lua" "$@" 2>"$work/tshark.err"; }
mapfile -t info < <(tshark_ -T fields -e _ws.col.Info)
status=0
for i in "${!cases[@]}"; do
  want=${cases[$i]#*|}
  if [ "${info[$i]:-}" != "$want" ]; then
    echo "line \"${cases[$i]%%|*}\": tshark says \"${info[$i]:-}\", expected \"$want\""
    status=1
  fi
done
[ "${#info[@]}" = "${#cases[@]}" ] || { echo "${#info[@]} packets, expected ${#cases[@]}"; cat "$work/tshark.err"; status=1; }

fields=$(tshark_ -Y 'zarvex.touch.x == 4' -T fields -e zarvex.touch.x -e zarvex.touch.y -e zarvex.touch.release \
  -e frame.time_epoch)
[ "$fields" = $'4\t15\t0\t1798933510.002000000' ] || { echo "touch fields: $fields"; status=1; }
# The notes are comments of the packets they follow (the first's when first).
comments=$(tshark_ -Y frame.comment -T fields -E occurrence=a -E aggregator='|' -e frame.number -e frame.comment)
want=$'1\tthe program\'s note before every event\n5\t2 events dropped: the recorder\'s buffer was full\n16\t3 events dropped: the recorder\'s buffer was full|the recording stopped at its limit of 60 bytes'
[ "$comments" = "$want" ] || { echo "comments: $comments"; status=1; }
shown=$(tshark_ -V -Y 'zarvex.version.major == 1')
for want in "Major version: 1" "Minor version: 5" "Mode: CD CH (0x43)" "Checksum good: True"; do
  grep -qF "$want" <<<"$shown" || { echo "version report: no \"$want\""; status=1; }
done
[ "$status" = 0 ] && echo "the dissector names every case"
exit "$status"
