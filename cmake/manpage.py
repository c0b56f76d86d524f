#!/usr/bin/env python3
"""Writes the manual page norvane-service(1) from the plug-in's own metadata.

The metadata (what the plug-in answers "SendMetadata" with) is made from the
same command tree that prints the help, so the page lists every command with
its usage line, description and flags as the help shows them.
  manpage.py --plugin PATH --changelog CHANGELOG.md --out norvane-service.1
"""

import argparse
import json
import os
import re
import subprocess
import tempfile


def roff(text):
    """Text safe in a roff line: backslashes and hyphens escaped, no leading dot."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def metadata(plugin):
    with tempfile.TemporaryDirectory(prefix="nv-man-") as home:
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "SKYRUN_CONFIG_HOME": os.path.join(home, "config"),
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        answer = subprocess.run([plugin, "SendMetadata"], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, check=True)
    return json.loads(answer.stdout)


def release_date(changelog):
    with open(changelog, encoding="utf-8") as f:
        found = re.search(r"^## \S+ \((\d{4}-\d{2}-\d{2})\)", f.read(), re.M)
    return found.group(1) if found else "1970-01-01"


def page(meta, date):
    version = "%d.%d.%d" % (meta["Version"]["Major"], meta["Version"]["Minor"], meta["Version"]["Build"])
    descriptions = {ns["Name"]: ns["Description"] for ns in meta["Namespaces"]}
    lines = [
        '.TH NORVANE\\-SERVICE 1 "%s" "norvane\\-service %s" "User Commands"' % (date, version),
        ".SH NAME",
        "norvane\\-service \\- skyrun plug\\-in for logging and monitoring agent configurations",
        ".SH SYNOPSIS",
        ".B skyrun nv logging",
        ".I group command",
        "[\\fIflags\\fR]",
        ".br",
        ".B skyrun nv monitoring",
        ".I group command",
        "[\\fIflags\\fR]",
        ".SH DESCRIPTION",
        "norvane\\-service is a plug\\-in of the \\fBskyrun\\fR command\\-line tool. Once the host",
        "has it registered, it adds the namespace \\fBnv\\fR: \\fBnv logging\\fR manages the LogDNA",
        "logging and \\fBnv monitoring\\fR the Sysdig monitoring agent configurations of Tamsor",
        "Cloud Kubernetes Service clusters through the configuration service of the region the",
        "host targets. The program itself is run by the host, never by hand.",
        ".PP",
        "A command that changes a configuration asks for confirmation unless \\fB\\-\\-force\\fR",
        "is given. \\fBlist\\fR and \\fBshow\\fR print JSON for scripts with \\fB\\-\\-output json\\fR.",
        "Every command answers \\fB\\-\\-help\\fR.",
        ".SH COMMANDS",
    ]
    current = None
    for command in meta["Commands"]:
        if command["Hidden"] or command["Name"] == "help":
            continue
        if command["Namespace"] != current:
            current = command["Namespace"]
            lines += [".SS " + roff("skyrun " + current), roff(descriptions.get(current, ""))]
        lines += [".TP", ".B " + roff(command["Usage"]), roff(command["Description"])]
        flags = [flag for flag in command["Flags"] if not flag["Hidden"]]
        if flags:
            lines += [".RS"]
            for flag in flags:
                names = ", ".join(("\\-" if len(n.strip()) == 1 else "\\-\\-") + roff(n.strip())
                                  for n in flag["Name"].split(","))
                value = " \\fIvalue\\fR" if flag["HasValue"] else ""
                lines += [".TP", "\\fB%s\\fR%s" % (names, value), roff(flag["Description"])]
            lines += [".RE"]
    lines += [
        ".SH EXIT STATUS",
        "0 on success, 1 when the command failed, 2 after a usage error.",
        ".SH ENVIRONMENT",
        "Settings are read from \\fBTARN_\\fR variables (\\fBTARN_REGION\\fR,",
        "\\fBTARN_API_DROM_ENDPOINT\\fR, ...), then the plug\\-in's store, then their defaults;",
        "\\fBSKYRUN_TRACE\\fR and \\fBSKYRUN_COLOR\\fR override the host's trace and colour settings.",
        "The full table is in \\fI/usr/share/doc/norvane\\-service/settings.md\\fR.",
        ".SH FILES",
        ".TP",
        ".I ~/.skyrun/config.json",
        "The host's configuration: login tokens, region, locale. The plug\\-in writes only refreshed",
        "tokens into it.",
        ".TP",
        ".I ~/.skyrun/plugins/norvane\\-service/config.json",
        "The plug\\-in's own store (the update check's results).",
        ".SH SEE ALSO",
        "\\fBnorvane\\-standins\\fR(1), and the pages in \\fI/usr/share/doc/norvane\\-service/\\fR.",
    ]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--changelog", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    text = page(metadata(args.plugin), release_date(args.changelog))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
