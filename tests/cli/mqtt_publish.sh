#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kelvor-cli record and live publishing to a private mosquitto broker: the payloads read
# back byte for byte against the library, the retained status and run, Home Assistant
# discovery, the live throttle; a broker stopped and started again mid-run, and a broker
# that is away for a whole run and is reached by the next one: every sample arrives, in
# order, duplicates only as QoS 1 allows; a wrong password is told once and not retried
# in a storm; a bad --mqtt command line is refused.
set -u
bin="$1"
cli="$bin/kelvor-cli"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
subs=()
cleanup() {
    for p in "${subs[@]}"; do kill "$p" 2>/dev/null; done
    stop_broker
    rm -rf "$work"
}
trap cleanup EXIT
. "$here/support/mosquitto.sh"
check="python3 $here/support/mqtt_samples.py"
fail() { echo "FAIL: $*"; exit 1; }
# The offset in the payloads must be the zone's, not UTC's: a zone with one in December.
export TZ=Europe/Berlin

port=$(free_port)
conf="$work/broker.conf"
write_broker_config "$conf" "$port" "allow_anonymous true"
start_broker "$conf"
url="mqtt://127.0.0.1:$port"

# --- a run with the broker there all along
mosquitto_sub -p "$port" -q 1 -v -t 'lab/oven/#' -t 'homeassistant/#' >"$work/a.txt" 2>&1 &
subs+=($!)
sleep 0.3
"$cli" --meter=sim --data-dir "$work/a" record --interval 00:00 --count 15 -q --mqtt "$url" --mqtt-prefix lab/oven \
    --mqtt-discovery --mqtt-live 0.5 2>"$work/a.err" || fail "record exit $?: $(cat "$work/a.err")"
grep -q 'MQTT: connected' "$work/a.err" || fail "no connection said: $(cat "$work/a.err")"
wait_for 15 "$work/a.txt" '^lab/oven/sample ' || fail "15 samples did not arrive: $(cat "$work/a.txt")"
$check "$work/a/kelvor.sqlite" "$work/a.txt" lab/oven/sample || fail "samples differ from the library"
grep -q '^lab/oven/sample {"time":"[-0-9T:.]*+01:00"' "$work/a.txt" || fail "sample times do not carry the zone's offset"
# Retained: what a subscriber that comes later sees.
mosquitto_sub -p "$port" -v -W 3 -C 2 -t lab/oven/status -t lab/oven/run >"$work/retained.txt" 2>&1
python3 - "$work/retained.txt" <<'PY' || fail "retained status/run: $(cat "$work/retained.txt")"
import json, sys
got = dict(l.rstrip("\n").split(" ", 1) for l in open(sys.argv[1]))
assert got["lab/oven/status"] == "offline", got
run = json.loads(got["lab/oven/run"])
assert run["state"] == "stopped" and run["samples"] == 15 and run["run"] == 1, run
assert run["serial"] == "KV4-SIM-00001" and run["rate_seconds"] == 0 and run["open_ended"] is True, run
PY
python3 - "$work/a.txt" <<'PY' || fail "discovery or live messages wrong"
import json, sys
lines = [l.rstrip("\n").split(" ", 1) for l in open(sys.argv[1])]
configs = {t: json.loads(p) for t, p in lines if t.startswith("homeassistant/")}
assert sorted(configs) == ["homeassistant/sensor/kelvor_KV4-SIM-00001/t%d/config" % c for c in range(1, 5)], sorted(configs)
for c in range(1, 5):
    o = configs["homeassistant/sensor/kelvor_KV4-SIM-00001/t%d/config" % c]
    assert o["device_class"] == "temperature" and o["unit_of_measurement"] == "\u00b0C", o
    assert o["state_topic"] == "lab/oven/live" and o["availability_topic"] == "lab/oven/status", o
    assert ("T%d" % c) in o["value_template"] and o["device"]["identifiers"] == ["kelvor_KV4-SIM-00001"], o
live = [json.loads(p) for t, p in lines if t == "lab/oven/live"]
assert live and all("seq" not in m and set(m) == {"time", "T1", "T2", "T3", "T4", "flags"} for m in live), live
status = [p for t, p in lines if t == "lab/oven/status"]
assert status[0] == "online" and status[-1] == "offline", status
PY

# --- live readings only, throttled by the readings' own times
mosquitto_sub -p "$port" -v -t 'kelvor/+/live' >"$work/live.txt" 2>&1 &
subs+=($!)
sleep 0.3
"$cli" --meter=sim live --count 30 --mqtt "$url" --mqtt-live 0.4 >/dev/null 2>"$work/live.err" ||
    fail "live exit $?: $(cat "$work/live.err")"
wait_for 3 "$work/live.txt" live || fail "live readings did not arrive: $(cat "$work/live.err")"
python3 - "$work/live.txt" <<'PY' || fail "live throttle: $(cat "$work/live.txt")"
import datetime, json, sys
times = [datetime.datetime.fromisoformat(json.loads(l.split(" ", 1)[1])["time"]) for l in open(sys.argv[1])]
gaps = [(b - a).total_seconds() for a, b in zip(times, times[1:])]
# 30 readings 200 ms apart, at most one per 400 ms: no more than 16 of them (fewer when
# the connection took a while), never two closer than 400 ms.
assert 3 <= len(times) <= 16 and all(g >= 0.399 for g in gaps), (len(times), gaps)
PY

# --- the broker stops and starts again while a run goes on
mosquitto_sub -p "$port" -q 1 -c -i outage-watch -v -t 'kelvor/+/sample' >"$work/b.txt" 2>&1 &
subs+=($!)
sleep 0.3
"$cli" --meter=sim --data-dir "$work/b" record --interval 00:00 -q --mqtt "$url" 2>"$work/b.err" &
rec=$!
wait_for 5 "$work/b.txt" sample || fail "no samples before the outage: $(cat "$work/b.err")"
stop_broker
sleep 2
start_broker "$conf"
wait_for 2 "$work/b.err" 'MQTT: connected' || fail "no reconnection: $(cat "$work/b.err")"
sleep 1
kill -INT "$rec"
wait "$rec" || fail "record exit $?: $(cat "$work/b.err")"
grep -q 'MQTT: reconnecting (' "$work/b.err" || fail "the outage was not told: $(cat "$work/b.err")"
n=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM samples').fetchone()[0])" "$work/b/kelvor.sqlite")
[ "$n" -ge 20 ] || fail "only $n samples in the run"
wait_for "$n" "$work/b.txt" sample 10
$check "$work/b/kelvor.sqlite" "$work/b.txt" kelvor/KV4-SIM-00001/sample || fail "samples lost or out of order over the outage"
# The outage never held up the run: samples kept their 200 ms cadence through it (a
# blocking connect would leave a hole of seconds).
python3 - "$work/b/kelvor.sqlite" <<'PY' || fail "the run stalled while the broker was away"
import sqlite3, sys
t = [r[0] for r in sqlite3.connect(sys.argv[1]).execute("SELECT time FROM samples ORDER BY seq")]
worst = max((b - a) * 86400 for a, b in zip(t, t[1:]))
assert worst < 3.0, worst
PY

# --- a run while no broker answers, then the next run reaches one
stop_broker
"$cli" --meter=sim --data-dir "$work/c" record --interval 00:00 --count 10 -q --mqtt "$url" 2>"$work/c1.err" ||
    fail "record without a broker exit $?: $(cat "$work/c1.err")"
grep -q 'MQTT: reconnecting (connection refused)' "$work/c1.err" || fail "the refused connection was not told: $(cat "$work/c1.err")"
grep -q '10 samples are not acknowledged' "$work/c1.err" || fail "the unsent samples were not told: $(cat "$work/c1.err")"
start_broker "$conf"
mosquitto_sub -p "$port" -q 1 -v -t 'kelvor/+/sample' >"$work/c.txt" 2>&1 &
subs+=($!)
sleep 0.3
"$cli" --meter=sim --data-dir "$work/c" record --interval 00:00 --count 5 -q --mqtt "$url" 2>"$work/c2.err" ||
    fail "second record exit $?: $(cat "$work/c2.err")"
wait_for 15 "$work/c.txt" sample 10
$check "$work/c/kelvor.sqlite" "$work/c.txt" kelvor/KV4-SIM-00001/sample 1 2 || fail "the first run's samples did not follow"
python3 -c "
import json, sys
runs = [json.loads(l.split(' ', 1)[1])['run'] for l in open(sys.argv[1])]
assert runs == sorted(runs), runs" "$work/c.txt" || fail "the waiting run did not go first"
grep -q '"brokers": {' "$work/c/mqtt-positions.json" && ! grep -q '"1"' "$work/c/mqtt-positions.json" ||
    fail "a run the broker holds whole is still in the positions: $(cat "$work/c/mqtt-positions.json")"

# --- a wrong password: told once, and the next attempt waits (no retry storm)
command -v mosquitto_passwd >/dev/null || { echo "SKIP: mosquitto_passwd is missing"; exit 77; }
stop_broker
mosquitto_passwd -b -c "$work/passwd" lab secret 2>/dev/null || fail "mosquitto_passwd failed"
chmod 644 "$work/passwd"
pport=$(free_port)
write_broker_config "$work/auth.conf" "$pport" "allow_anonymous false" "password_file $work/passwd"
start_broker "$work/auth.conf"
"$cli" --meter=sim --data-dir "$work/d" record --interval 00:00 --count 20 -q --mqtt "mqtt://lab:wrong@127.0.0.1:$pport" \
    2>"$work/d.err" || fail "record with a wrong password exit $?: $(cat "$work/d.err")"
told=$(grep -c 'MQTT: reconnecting (the broker refused the connection: .*not authori[sz]ed' "$work/d.err")
[ "$told" -eq 1 ] || fail "the refusal was told $told times: $(cat "$work/d.err")"
attempts=$(grep -c 'New connection from' "$work/auth.conf.log")
[ "$attempts" -eq 1 ] || fail "$attempts connection attempts in 4 s with a wrong password"
mosquitto_sub -p "$pport" -u lab -P secret -q 1 -v -t 'kelvor/+/sample' >"$work/d.txt" 2>&1 &
subs+=($!)
sleep 0.3
KELVOR_MQTT_PASSWORD=secret "$cli" --meter=sim --data-dir "$work/e" record --interval 00:00 --count 5 -q \
    --mqtt "mqtt://lab@127.0.0.1:$pport" 2>"$work/e.err" || fail "record with the password exit $?: $(cat "$work/e.err")"
wait_for 5 "$work/d.txt" sample || fail "the right password published nothing: $(cat "$work/e.err")"

# --- command lines that cannot publish are refused before anything starts
for args in "--mqtt ftp://x" "--mqtt mqtt://" "--mqtt mqtt://h:99999" "--mqtt mqtt://h/a/#" "--mqtt-qos 1" \
    "--mqtt $url --mqtt-qos 2" "--mqtt $url --mqtt-ca x.pem" "--mqtts://h --mqtt-ca" "--mqtt mqtts://h" \
    "--mqtt $url --mqtt-prefix a//b" "--mqtt $url --mqtt-live -1"; do
    # shellcheck disable=SC2086
    "$cli" --meter=sim --data-dir "$work/f" record $args 2>"$work/f.err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "record $args: exit $rc, not 2: $(cat "$work/f.err")"
    grep -q 'kelvor-cli: ' "$work/f.err" || fail "record $args: no message"
done
# One publisher per meter: several meters are refused rather than published as one.
for command in record live; do
    "$cli" --meter=sim --meter=sim:serial=B --data-dir "$work/f" $command --mqtt "$url" 2>"$work/f.err"
    rc=$?
    [ "$rc" -eq 2 ] && grep -q 'mqtt publishes one meter' "$work/f.err" ||
        fail "$command with two meters and --mqtt: exit $rc: $(cat "$work/f.err")"
done
[ ! -e "$work/f/kelvor.sqlite" ] || fail "a refused command line opened the library"
echo "ok"
