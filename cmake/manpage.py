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


EXIT_STATUSES = [
    (0, "The command did what it was asked."),
    (1, "It failed: FAILED and the cause on standard error."),
    (2, "A usage error: FAILED, the cause and the command's help."),
]

# What docs/settings.md lists, each with what it does.
ENVIRONMENT = [
    ("TARN_API_DROM_ENDPOINT", "[api-drom-endpoint] The configuration service's base URL; by default "
                               "https://containers.tamsor.example, or https://containers.test.tamsor.example "
                               "for a host logged in to the test environment. A command's --host stands in for "
                               "the default."),
    ("TARN_API_VERSION", "[api-version] The version in the service's paths; v2."),
    ("TARN_REGION", "[region] The region sent with every request; by default the one the host targets."),
    ("TARN_PLUGIN_REPO_ENDPOINT", "[plugin-repo-endpoint] The plug-in repository the update check reads; "
                                  "https://plugins.tamsor.example."),
    ("TARN_PLUGIN_REPO_STAGE_ENDPOINT", "[plugin-repo-stage-endpoint] The staging repository; "
                                        "https://plugins.stage.tamsor.example."),
    ("TARN_STAGING_API_HOST", "[staging-api-host] The host's API endpoint that marks staging."),
    ("TARN_TEST_ENV_DOMAIN", "[test-env-domain] The domain that marks the test environment."),
    ("TARN_IAM_CLIENT_ID, TARN_IAM_CLIENT_SECRET", "The client a token refresh presents to the identity "
                                                   "provider."),
    ("IAM_ENDPOINT", "The identity provider a token refresh asks; by default the host file's."),
    ("ZEPHRA_DROM_TIMEOUT", "Seconds each wait of a service request may last (30); 0 means none."),
    ("SKYRUN_TRACE", "true traces to standard error, a path appends to that file, false is silent; tokens "
                     "and keys are hidden."),
    ("SKYRUN_COLOR", "true or false; without it, colour follows NO_COLOR, TERM and whether the output is a "
                     "console."),
    ("SKYRUN_CONFIG_HOME, SKYRUN_HOME", "Where the host's configuration lives: $SKYRUN_CONFIG_HOME, else "
                                        ".skyrun in $SKYRUN_HOME or the home directory."),
    ("LC_ALL, LC_MESSAGES, LANG", "The language when the host file names none."),
    ("https_proxy, http_proxy, all_proxy, no_proxy", "Proxies, in lower or upper case."),
    ("SSL_CERT_FILE, SSL_CERT_DIR", "The certificates HTTPS is checked against, instead of the system's."),
]


def namespace_order(meta):
    """A sort key that keeps the metadata's order of namespaces but puts each
    before its own sub-namespaces ("nv logging config" before "... enable")."""
    names = [ns["Name"] for ns in meta["Namespaces"]]

    def first(prefix):
        return min(i for i, n in enumerate(names) if n == prefix or n.startswith(prefix + " "))

    def key(command):
        words = command["Namespace"].split()
        return [first(" ".join(words[:i + 1])) for i in range(len(words))]
    return key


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
    for command in sorted(meta["Commands"], key=namespace_order(meta)):
        if command["Hidden"] or command["Name"] == "help":
            continue
        if command["Namespace"] != current:
            current = command["Namespace"]
            lines += [".SS " + roff("skyrun " + current), roff(descriptions.get(current, ""))]
        lines += [".TP", ".B " + roff(command["Usage"]), roff(command["Description"])]
        if command.get("Aliases"):
            lines += [".br", "Also: " + ", ".join("\\fB%s\\fR" % roff(a) for a in command["Aliases"]) + "."]
        flags = [flag for flag in command["Flags"] if not flag["Hidden"]]
        if flags:
            lines += [".RS"]
            for flag in flags:
                names = ", ".join(("\\-" if len(n.strip()) == 1 else "\\-\\-") + roff(n.strip())
                                  for n in flag["Name"].split(","))
                value = " \\fIvalue\\fR" if flag["HasValue"] else ""
                lines += [".TP", "\\fB%s\\fR%s" % (names, value), roff(flag["Description"])]
            lines += [".RE"]
    lines += [".SH EXIT STATUS"]
    for status, meaning in EXIT_STATUSES:
        lines += [".TP", ".B %d" % status, roff(meaning)]
    lines += [".SH ENVIRONMENT",
              "A plug\\-in setting is read from its \\fBTARN_\\fR variable, then from the plug\\-in's store",
              "(the key in brackets), then from its default. The host's variables are read under their",
              "\\fBSKYRUN_\\fR name, then under the older \\fBZEPHRA_\\fR one."]
    for name, meaning in ENVIRONMENT:
        lines += [".TP", ".B " + roff(name), roff(meaning)]
    lines += [
        ".SH FILES",
        ".TP",
        ".I ~/.skyrun/config.json",
        "The host's configuration: login tokens, region, locale. The plug\\-in writes only refreshed",
        "tokens into it. A host of the older name keeps it in \\fI~/.zephra/\\fR, which is read when",
        "\\fI~/.skyrun/\\fR is not there.",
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
