#!/usr/bin/env bash
# Lighthouse 12 on the built site, as a phone sees it (its simulated slow 4G and 4x slower
# CPU), in portrait (its own phone, 412 x 823) and in landscape (915 x 412), with the
# machine's Chromium. Its performance score moves with how busy the machine is (the
# simulation scales the page's own long tasks), so each view runs three times and the
# median run counts, as Lighthouse's own advice on variance has it. Fails when a category
# scores below its floor. Lighthouse is
# installed once into the build tree (build-web/lighthouse/, not in git) and kept.
#
# usage: lighthouse.sh SITE_FOLDER [REPORT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/../.."
site=${1:-build-web/site}
reports=${2:-build-web/lighthouse/reports}
tool_dir=build-web/lighthouse
cli=$tool_dir/node_modules/lighthouse/cli/index.js
if [ ! -e "$cli" ]; then
    mkdir -p "$tool_dir"
    npm i -E --no-audit --no-fund --prefix "$tool_dir" lighthouse@12.2.3 >/dev/null
fi
CHROME_PATH=${CHROME_PATH:-$(command -v chromium || command -v chromium-browser || command -v google-chrome)}
export CHROME_PATH
mkdir -p "$reports"

# The site on a port of its own, stopped on the way out.
fifo=$(mktemp -u)
mkfifo "$fifo"
python3 scripts/web/serve.py "$site" >"$fifo" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$fifo"' EXIT
read -r url <"$fifo"

run() {  # run NAME EXTRA-FLAGS...
    local name=$1
    shift
    # A profile of its own each time: a first visit, no service worker from a run before.
    node "$cli" "$url" --quiet --output=json --output-path="$reports/$name.json" \
        --form-factor=mobile --only-categories=performance,accessibility,best-practices,seo \
        --chrome-flags="--headless=new --no-sandbox --disable-gpu" "$@"
}
runs=${LUMA_LIGHTHOUSE_RUNS:-3}
for i in $(seq "$runs"); do
    run "portrait-$i"
    run "landscape-$i" --screenEmulation.mobile --screenEmulation.width=915 --screenEmulation.height=412 \
        --screenEmulation.deviceScaleFactor=2.625
done

python3 - "$reports" "$runs" <<'PY'
import json, sys
floors = {"performance": 0.95, "accessibility": 1.0, "best-practices": 1.0, "seo": 1.0}
failed = False
for name in ("portrait", "landscape"):
    reports = []
    for i in range(1, int(sys.argv[2]) + 1):
        with open(f"{sys.argv[1]}/{name}-{i}.json") as f:
            reports.append(json.load(f))
    perf = lambda r: r["categories"]["performance"]["score"] or 0  # noqa: E731
    runs = sorted(reports, key=perf)
    report = runs[len(runs) // 2]  # the median run by performance
    print(f"lighthouse {name}: performance of the {len(runs)} runs " + ", ".join(f"{perf(r):.2f}" for r in runs))
    scores = {k: report["categories"][k]["score"] for k in floors}
    line = ", ".join(f"{k} {'none' if v is None else f'{v:.2f}'}" for k, v in scores.items())
    audits = report["audits"]
    timing = ", ".join(f"{a} {audits[a]['displayValue']}" for a in
                       ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "speed-index")
                       if audits.get(a, {}).get("displayValue"))
    print(f"lighthouse {name}: {line} ({timing})")
    for k, floor in floors.items():
        if scores[k] is None or scores[k] < floor:
            failed = True
            below = [a["title"] for a in report["audits"].values()
                     if a["id"] in {r["id"] for r in report["categories"][k]["auditRefs"] if r["weight"] > 0}
                     and a.get("score") is not None and a["score"] < 1]
            print(f"  {k} below {floor}: {below}")
sys.exit(1 if failed else 0)
PY
