#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""qmllint over every QML module of a configured build, findings compared
with the reviewed exceptions in .qmllint-exceptions.

Usage: scripts/check-qml.py [BUILD_DIR]   (default: build)

Each exception names the findings it covers (a file regex and a message
regex) and how many: a number, exactly that many, or "any" for a pattern the
code uses on purpose. Fails on a warning (or an unused import) that no
exception covers, and on an exception that covers fewer findings than it
says, so the list only shrinks. qmllint
itself runs through the *_qmllint_json targets Qt generates for each module,
with the import paths and resources the build knows.
"""
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXCEPTIONS = ROOT / ".qmllint-exceptions"


def load_exceptions():
    """Entries are "file regex<TAB>message regex<TAB>count"; the comment
    lines above an entry give its reason, and an entry without one is
    refused."""
    entries, reason = [], []
    for number, line in enumerate(EXCEPTIONS.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("#"):
            reason.append(line[1:].strip())
        elif not line.strip():
            reason = []
        else:
            parts = line.split("\t")
            if len(parts) != 3 or not (parts[2] == "any" or parts[2].isdigit()) or not "".join(reason):
                sys.exit(f"{EXCEPTIONS.name}:{number}: want 'file regex<TAB>message regex<TAB>count or any' "
                         "below a '# reason' line")
            count = None if parts[2] == "any" else int(parts[2])
            entries.append({"line": number, "file": re.compile(parts[0]), "message": re.compile(parts[1]),
                            "count": count, "used": 0})
    return entries


def lint_targets(build):
    listing = subprocess.run(["cmake", "--build", str(build), "--target", "help"],
                             capture_output=True, text=True, check=True).stdout
    return sorted(set(re.findall(r"\b(\w+_qmllint_json)\b", listing)) - {"all_qmllint_json"})


def findings(build):
    out = []
    for target in lint_targets(build):
        report = build / (target[: -len("_qmllint_json")] + "_qmllint.json")
        report.unlink(missing_ok=True)
        # qmllint exits non-zero on any warning; the report says which.
        subprocess.run(["cmake", "--build", str(build), "--target", target], capture_output=True, text=True)
        if not report.exists():
            sys.exit(f"{target} wrote no {report}")
        for entry in json.loads(report.read_text(encoding="utf-8"))["files"]:
            name = pathlib.Path(entry["filename"]).resolve().relative_to(ROOT).as_posix()
            for warning in entry["warnings"]:
                if warning["type"] == "info" and not warning["message"].startswith("Unused import"):
                    continue
                message = re.sub(r" at /\S+$", "", warning["message"])
                out.append((name, warning.get("line", 0), message))
    return out


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
    exceptions = load_exceptions()
    unexplained = []
    all_findings = findings(build)
    for name, line, message in all_findings:
        match = next((e for e in exceptions if e["file"].search(name) and e["message"].search(message)
                      and (e["count"] is None or e["used"] < e["count"])), None)
        if match:
            match["used"] += 1
        else:
            unexplained.append(f"{name}:{line}: {message}")
    stale = [f"{EXCEPTIONS.name}:{e['line']}: covers {e['used']} findings, not {e['count'] or 'some'}: lower it"
             for e in exceptions if e["used"] == 0 or (e["count"] is not None and e["used"] < e["count"])]
    for text in unexplained + stale:
        print(text)
    print(f"qmllint: {len(all_findings)} findings, {len(all_findings) - len(unexplained)} under "
          f"{len(exceptions)} reviewed exceptions, {len(unexplained)} new, {len(stale)} stale exceptions")
    return 1 if unexplained or stale else 0


if __name__ == "__main__":
    sys.exit(main())
