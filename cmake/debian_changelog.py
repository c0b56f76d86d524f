#!/usr/bin/env python3
"""Writes the Debian changelog of the source package from CHANGELOG.md.

Each "## VERSION-REVISION (YYYY-MM-DD)" entry becomes one changelog entry, its
"- " items (with their continuation lines) its bullets, newest first. Every
binary package of the source ships the same changelog, which names the source.
  debian_changelog.py CHANGELOG.md SOURCE "MAINTAINER <ADDRESS>" > changelog
"""

import datetime
import re
import sys
import textwrap


def entries(text):
    current = None
    for line in text.splitlines():
        heading = re.match(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\s*$", line)
        if heading:
            current = {"version": heading.group(1), "date": heading.group(2), "items": []}
            yield current
        elif current is not None and line.startswith("- "):
            current["items"].append(line[2:].strip())
        elif current is not None and line.startswith("  ") and current["items"]:
            current["items"][-1] += " " + line.strip()


def main():
    changelog, source, maintainer = sys.argv[1:4]
    with open(changelog, encoding="utf-8") as f:
        found = list(entries(f.read()))
    if not found:
        sys.exit("no '## VERSION-REVISION (YYYY-MM-DD)' entry in " + changelog)
    out = []
    for entry in found:
        day = datetime.datetime.strptime(entry["date"], "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        out.append("%s (%s) unstable; urgency=medium\n" % (source, entry["version"]))
        for item in entry["items"]:
            item = item.replace("`", "")
            out.append(textwrap.fill(item, width=78, initial_indent="  * ", subsequent_indent="    ",
                                     break_on_hyphens=False, break_long_words=False))
        out.append("\n -- %s  %s\n" % (maintainer, day.strftime("%a, %d %b %Y %H:%M:%S +0000")))
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
