#!/usr/bin/env python3
"""Sets each RATIO line of a `make bench` log against its goal in goals.txt.

usage: goals.py GOALS LOG [--strict]
Prints one line per ratio (within, OVER, or no goal), then the goals with no ratio in the log.
Exits 1 with --strict when a ratio is over its goal or missing, else 0.
"""
import re
import sys


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    goals = {}
    with open(argv[1], encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) == 2:
                goals[fields[0]] = None if fields[1] == "-" else float(fields[1])
    seen, over, within = set(), [], 0
    with open(argv[2], encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"RATIO (\S+) ours_over_peer=([0-9.]+)", line)
            if not m:
                continue
            name, value = m.group(1), float(m.group(2))
            seen.add(name)
            goal = goals.get(name)
            if goal is None:
                verdict = "no goal"
            elif value <= goal:
                verdict = f"within <= {goal:g}"
                within += 1
            else:
                verdict = f"OVER   <= {goal:g}"
                over.append(name)
            print(f"{name:40} {value:7.3f}  {verdict}")
    missing = [n for n in goals if n not in seen]
    for name in missing:
        print(f"{name:40}     ---  no RATIO line in the log")
    print(f"GOALS within={within} over={len(over)} missing={len(missing)} "
          f"no_goal={len(seen) - within - len(over)}")
    return 1 if "--strict" in argv and (over or missing) else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError) as e:
        print(f"goals.py: {e}", file=sys.stderr)
        sys.exit(2)
