#!/usr/bin/env bash
# Checks that the program of the working tree gives exactly the output of
# the program at a given git revision. Usage:
#   scripts/compare-outputs.sh [--depth N] [--samples N] [--jobs N] [--cases REGEX] <revision>
#
# Builds the revision (in a detached git worktree under build/compare/, kept
# for the next call) and the working tree as it is, uncommitted changes
# included, both as release builds of the program alone. Then runs both over
# four scenes: the bundled examples/scene and three written by make_example,
# a larger one (58,800 triangles), one seen by ten scans, and a sphere alone
# that its six scans see whole (a mesh of one part, every triangle seen). Every scene is
# coloured in the four builds (default, --double, --primal, --primal
# --double), on both integration paths (exact, --monteCarlo N) and in the
# three fit modes (gradient term alone, the default; --gWeight 0, value term
# alone; --vWeight 1, both terms), with --fullVerbose so that the solver's
# per-depth lines are compared as well; the bundled scene also runs
# --noSolver in the four builds.
#
# A case passes when both programs exit alike, print the same standard
# output and error (time and memory figures aside) and write the same output
# file byte for byte (again the times and memory figures in the header
# comments aside). The script names every case that differs, shows the
# start of the difference and exits with status 1; it exits 0 when every
# case agrees. Results are left in build/compare/results/ for inspection;
# `git worktree remove --force build/compare/rev-<sha>/src` (or removing
# build/compare and `git worktree prune`) drops the revision's worktree.
#
# --depth N runs every scene at depth N (by default 6 for the two small
# scenes and 7 for the larger one); --samples N sets the Monte-Carlo sample
# count (default 20000); --jobs N runs that many cases at once (default: the
# JOBS environment variable, else 4);
# --cases REGEX runs only the cases whose names match (grep -E), e.g.
# 'example-dual-float' or 'montecarlo-value$'.
set -euo pipefail

usage() {
  echo "Usage: $0 [--depth N] [--samples N] [--jobs N] [--cases REGEX] <revision>" >&2
  exit 2
}

depth=""
samples=20000
jobs="${JOBS:-4}"
pattern=""
revision=""
while [ $# -gt 0 ]; do
  case "$1" in
    --depth) [ $# -ge 2 ] || usage; depth="$2"; shift 2 ;;
    --samples) [ $# -ge 2 ] || usage; samples="$2"; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs="$2"; shift 2 ;;
    --cases) [ $# -ge 2 ] || usage; pattern="$2"; shift 2 ;;
    -*) usage ;;
    *) [ -z "$revision" ] || usage; revision="$1"; shift ;;
  esac
done
[ -n "$revision" ] || usage
for number in "$samples" "$jobs" ${depth:+"$depth"}; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || usage
done

root="$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)"
commit="$(git -C "$root" rev-parse --verify --quiet "${revision}^{commit}")" || {
  echo "Not a revision: $revision" >&2
  exit 2
}
compare="$root/build/compare"
mkdir -p "$compare"

# --- Builds ---------------------------------------------------------------
reference="$compare/rev-${commit:0:12}"
if [ ! -d "$reference/src" ]; then
  git -C "$root" worktree add --force --detach --quiet "$reference/src" "$commit"
fi
echo "Building $revision (${commit:0:12}) in $reference/build"
cmake -S "$reference/src" -B "$reference/build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF \
  -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$reference/build" -j "$jobs" --target velmora >/dev/null

current="$compare/current"
echo "Building the working tree in $current"
cmake -S "$root" -B "$current" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$current" -j "$jobs" --target velmora make_example >/dev/null

# --- Scenes ---------------------------------------------------------------
# The programs run in $scenes, where every list names its files relatively.
scenes="$compare/scenes"
mkdir -p "$scenes"
ln -sfn "$root/examples" "$scenes/examples"
makeScene() {  # folder, then make_example's six sizes
  local folder="$1"
  shift
  if [ ! -f "$scenes/$folder/grid-xforms.txt" ]; then
    mkdir -p "$scenes/$folder"
    (cd "$scenes" && "$current/tests/make_example" "$folder" "$@" >/dev/null)
  fi
}
makeScene large 4 256 192 200 100 40
makeScene scans 10 96 72 48 24 10
makeScene sphere 6 96 72 48 24 10 sphere

# --- Cases ----------------------------------------------------------------
# One line per case: name|scene folder|depth|options.
caseList() {
  local scene folder sceneDepth build path fit name
  for scene in example:examples/scene:6 large:large:7 scans:scans:6 sphere:sphere:6; do
    IFS=: read -r name folder sceneDepth <<<"$scene"
    sceneDepth="${depth:-$sceneDepth}"
    for build in "dual-float:" "dual-double:--double" "primal-float:--primal" "primal-double:--primal --double"; do
      for path in "exact:" "montecarlo:--monteCarlo $samples"; do
        for fit in "gradient:" "value:--gWeight 0" "both:--vWeight 1"; do
          echo "$name-${build%%:*}-${path%%:*}-${fit%%:*}|$folder|$sceneDepth|${build#*:} ${path#*:} ${fit#*:}"
        done
      done
    done
    if [ "$name" = example ]; then
      for build in "dual-float:" "dual-double:--double" "primal-float:--primal" "primal-double:--primal --double"; do
        echo "$name-${build%%:*}-nosolver|$folder|$sceneDepth|${build#*:} --noSolver"
      done
    fi
  done
}

results="$compare/results"
rm -rf "$results"
mkdir -p "$results/out"

# Replaces the time and memory figures of the run's report lines (standard
# output and the output's header comments) by fixed words.
maskFigures() {
  sed -E -e 's/ *-?[0-9]+(\.[0-9]+)? \(s\)/ T (s)/g' -e 's/ *-?[0-9]+(\.[0-9]+)? \(MB\)/ M (MB)/g' \
    -e 's/^((comment )?Solver Time \(vector set \/ matrix set \/ solve\):).*/\1 T/'
}

# Splits an output mesh into its header (masked) and its body.
splitOutput() {  # mesh, header file, body file
  local offset
  offset="$(grep -abo -m1 '^end_header' "$1" | head -n1 | cut -d: -f1 || true)"
  if [ -z "$offset" ]; then
    cp "$1" "$3"
    : >"$2"
    return
  fi
  offset=$((offset + 11))  # "end_header\n"
  head -c "$offset" "$1" | maskFigures >"$2"
  tail -c "+$((offset + 1))" "$1" >"$3"
}

# Runs one case with both programs and compares; prints one line.
runCase() {
  local line="$1" name folder caseDepth options side program status
  IFS='|' read -r name folder caseDepth options <<<"$line"
  local outName="$results/out/$name.ply"
  for side in reference current; do
    if [ "$side" = reference ]; then program="$reference/build/velmora"; else program="$current/velmora"; fi
    mkdir -p "$results/$side"
    rm -f "$outName"
    # shellcheck disable=SC2086
    if (cd "$scenes" && "$program" --in "$folder/mesh.ply" --scans "$folder/grids.txt" \
      --xForms "$folder/grid-xforms.txt" --out "$outName" --depth "$caseDepth" --fullVerbose $options \
      >"$results/$side/$name.stdout" 2>"$results/$side/$name.stderr"); then
      status=0
    else
      status=$?
    fi
    echo "$status" >"$results/$side/$name.status"
    maskFigures <"$results/$side/$name.stdout" >"$results/$side/$name.stdout.masked"
    if [ -f "$outName" ]; then
      mv "$outName" "$results/$side/$name.ply"
      splitOutput "$results/$side/$name.ply" "$results/$side/$name.header" "$results/$side/$name.body"
    fi
  done
  local differs=""
  local part
  for part in status stdout.masked stderr header body; do
    local a="$results/reference/$name.$part" b="$results/current/$name.$part"
    if [ -f "$a" ] || [ -f "$b" ]; then
      if ! cmp -s "$a" "$b"; then differs="$differs $part"; fi
    fi
  done
  if [ -z "$differs" ]; then
    echo "same    $name (exit $(cat "$results/current/$name.status"))"
  else
    echo "DIFFERS $name:$differs"
    for part in stdout.masked stderr header; do
      case " $differs " in
        *" $part "*)
          diff "$results/reference/$name.$part" "$results/current/$name.$part" | head -n 8 | sed 's/^/        /' ;;
      esac
    done
    case " $differs " in
      *" body "*) cmp "$results/reference/$name.body" "$results/current/$name.body" 2>&1 | sed 's/^/        /' ;;
    esac
  fi
}
export -f runCase maskFigures splitOutput
export reference current scenes results

selectedCases() { caseList | grep -E "^[^|]*(${pattern:-.})[^|]*[|]" || true; }
count="$(selectedCases | wc -l)"
[ "$count" -gt 0 ] || { echo "No case matches: $pattern" >&2; exit 2; }
echo "Running $count cases, $jobs at a time"
start=$SECONDS
# Each case prints its lines at once, so parallel cases do not interleave.
selectedCases | xargs -d '\n' -P "$jobs" -I{} bash -c 'report="$(runCase "$1")"; printf "%s\n" "$report"' _ {} | tee "$results/summary.txt"
failed="$(grep -c '^DIFFERS' "$results/summary.txt" || true)"
echo "$(grep -c '^same' "$results/summary.txt" || true) cases agree, $failed differ ($((SECONDS - start)) s)"
[ "$failed" = 0 ]
