#!/usr/bin/env bash
# Plays headless battles over every map x battlefield size and the first missions, a few seeds
# each, in parallel, and prints per case how they ended, how long they took, the shots and hits
# per side, the share of runs that ended in a win or a loss, and the cost per simulated second.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: tools/battle-sweep.sh [options]

  --bin PATH         the armorfall binary (default: build/bin/armorfall)
  --seeds N          seeds per case, 1..N (default: 3)
  --missions N       the first N missions (default: 10)
  --maps "A B"       map keys (default: every assets/maps/*.json)
  --sizes "One Two"  battlefield sizes (default: One Two Three Four)
  --time-limit S     simulated seconds before a timeout (default: 600)
  --jobs N           runs at once (default: nproc)
  --out DIR          where the runs' JSON and the shared navigation cache go
                     (default: a fresh temporary folder, kept and named at the end)
  --min-ended P      exit 1 when fewer than P % of the runs end in a win or a loss (default: 95)
  -h, --help         this text

Every run has a data folder of its own (its gold and save do not leak into the next run) and
shares one navigation cache, which is filled first, one run per map.
EOF
}

root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin/armorfall"
seeds=3 missions=10 timeLimit=600 jobs=$(nproc) out="" minEnded=95
maps="" sizes="One Two Three Four"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --bin) bin=$2; shift 2 ;;
        --seeds) seeds=$2; shift 2 ;;
        --missions) missions=$2; shift 2 ;;
        --maps) maps=$2; shift 2 ;;
        --sizes) sizes=$2; shift 2 ;;
        --time-limit) timeLimit=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --min-ended) minEnded=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "battle-sweep: unknown option '$1' (see --help)" >&2; exit 2 ;;
    esac
done
for n in "$seeds" "$missions" "$jobs"; do
    [[ "$n" =~ ^[0-9]+$ ]] || { echo "battle-sweep: '$n' is not a whole number" >&2; exit 2; }
done
[[ -x "$bin" ]] || { echo "battle-sweep: no armorfall binary at $bin (use --bin)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "battle-sweep: python3 is needed for the table" >&2; exit 2; }
if [[ -z "$maps" ]]; then
    maps=$(for f in "$root"/assets/maps/*.json; do basename "$f" .json; done | tr '\n' ' ')
fi
[[ -n "$out" ]] || out=$(mktemp -d "${TMPDIR:-/tmp}/battle-sweep-XXXXXX")
mkdir -p "$out/runs" "$out/navcache"

# One line per run: id, then the sim's arguments.
cases="$out/cases.txt"
: > "$cases"
for map in $maps; do
    for size in $sizes; do
        for seed in $(seq 1 "$seeds"); do
            echo "bf-$map-$size-$seed --mode battlefield --size $size --map $map --seed $seed" >> "$cases"
        done
    done
done
for m in $(seq 1 "$missions"); do
    for seed in $(seq 1 "$seeds"); do
        echo "mission-$m-$seed --mode missions --mission $m --seed $seed" >> "$cases"
    done
done

export bin out timeLimit
run_one() {
    local id=$1; shift
    rm -rf "$out/runs/$id.data"
    if ! "$bin" sim "$@" --time-limit "$timeLimit" --json --quiet --data-dir "$out/runs/$id.data" \
            --nav-cache "$out/navcache" > "$out/runs/$id.json" 2> "$out/runs/$id.err"; then
        echo "battle-sweep: $id failed: $(head -c 300 "$out/runs/$id.err")" >&2
        rm -f "$out/runs/$id.json"
    fi
    rm -rf "$out/runs/$id.data"
}
export -f run_one

# A mesh per map before the sweep, so parallel runs do not all build the same one.
for map in $maps; do echo "warm-$map --mode battlefield --size One --map $map --seed 1"; done |
    xargs -P "$jobs" -L 1 bash -c 'id=$0; timeLimit=0.1 run_one "$id" "$@"; rm -f "$out/runs/$id.json"'

started=$(date +%s.%N)
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$@"' < "$cases"
finished=$(date +%s.%N)

python3 - "$out" "$cases" "$jobs" "$started" "$finished" "$minEnded" <<'EOF'
import json, os, statistics, sys
out, cases, jobs, started, finished, min_ended = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
order, runs = [], {}
for line in open(cases):
    run_id = line.split()[0]
    case = run_id.rsplit("-", 1)[0]
    if case not in runs:
        order.append(case)
        runs[case] = []
    path = os.path.join(out, "runs", run_id + ".json")
    if os.path.exists(path) and os.path.getsize(path) > 0:
        runs[case].append(json.load(open(path)))
    else:
        runs[case].append(None)

def med(values):
    return statistics.median(values) if values else float("nan")

print("| case | win | lose | timeout | failed | median s | shots us/them | hits us/them | wall s per sim s |")
print("|---|---|---|---|---|---|---|---|---|")
total = ended = failed = both_sides = 0
sim_total = wall_total = 0.0
lengths = []
for case in order:
    rs = runs[case]
    ok = [r for r in rs if r]
    count = lambda what: sum(1 for r in ok if r["result"] == what)
    n_fail = len(rs) - len(ok)
    total += len(rs)
    failed += n_fail
    ended += count("win") + count("lose")
    both_sides += sum(1 for r in ok if r["result"] != "timeout" and min(r["shotsFired"]["playerSide"], r["shotsFired"]["enemySide"],
                                                                        r["hits"]["playerSide"], r["hits"]["enemySide"]) > 0)
    lengths += [r["simSeconds"] for r in ok]
    sim = sum(r["simSeconds"] for r in ok)
    wall = sum(r["battleWallSeconds"] for r in ok)
    sim_total += sim
    wall_total += wall
    shots = "%.0f/%.0f" % (med([r["shotsFired"]["playerSide"] for r in ok]), med([r["shotsFired"]["enemySide"] for r in ok]))
    hits = "%.0f/%.0f" % (med([r["hits"]["playerSide"] for r in ok]), med([r["hits"]["enemySide"] for r in ok]))
    cost = "%.3f" % (wall / sim) if sim > 0 else "-"
    print(f"| {case} | {count('win')} | {count('lose')} | {count('timeout')} | {n_fail} | {med([r['simSeconds'] for r in ok]):.1f} | {shots} | {hits} | {cost} |")
share = 100.0 * ended / total if total else 0.0
print()
both_share = 100.0 * both_sides / total if total else 0.0
print(f"runs: {total}, ended in a win or a loss: {ended} ({share:.1f} %), of them with shots and hits on both sides: "
      f"{both_sides} ({both_share:.1f} % of all runs), failed to run: {failed}")
print(f"median battle length: {med(lengths):.1f} simulated s")
if sim_total > 0:
    print(f"cost: {wall_total / sim_total * 1000:.1f} ms of one core per simulated second "
          f"({sim_total / wall_total:.1f}x real time per core); the sweep took {finished - started:.0f} s with {jobs} jobs")
print(f"runs' JSON: {out}/runs")
sys.exit(0 if share >= min_ended else 1)
EOF
