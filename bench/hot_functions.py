#!/usr/bin/env python3
"""Writes the functions that the plug-in's start-up commands and list run, for the link to lay out together.

The release build runs it on a first link of the plug-in (plugin/CMakeLists.txt).
Each command runs under valgrind's callgrind against a stand-in service; the
functions of the plug-in that it ran are listed once each, by their linker
names, the commands' functions first in the order of the commands.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_bench  # noqa: E402


def functions(argv, env, plugin):
    """Linker names of the plug-in's functions that argv ran, in the order callgrind lists them."""
    with tempfile.NamedTemporaryFile(prefix="nv-callgrind-") as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no",
                        "--callgrind-out-file=" + out.name] + argv, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        names, current = [], None
        with open(out.name) as f:
            for line in f:
                if line.startswith("ob="):
                    current = line[3:].strip()
                elif line.startswith("fn=") and current == plugin:
                    # callgrind marks recursion levels and unnamed code: neither is a linker name.
                    name = line[3:].strip().split("'")[0]
                    if not name.startswith("0x"):
                        names.append(name)
        return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plugin", required=True, help="the plug-in to run")
    parser.add_argument("--standin", required=True, help="the stand-in cloud")
    parser.add_argument("--skyrun", required=True, help="the stand-in host")
    parser.add_argument("--out", required=True, help="the list to write")
    args = parser.parse_args()

    plugin = os.path.abspath(args.plugin)
    work = tempfile.mkdtemp(prefix="nv-hot-")
    standin = None
    try:
        state = os.path.join(work, "state.json")
        run_bench.state_file(state)
        standin = run_bench.Standin(args.standin, state, os.path.join(work, "standin.log"))
        base = {"PATH": "/usr/bin:/bin", "HOME": work, "LANG": "C.UTF-8"}
        host = dict(base, SKYRUN_CONFIG_HOME=os.path.join(work, "config"), SKYRUN_CLI="skyrun",
                    IAM_ENDPOINT=standin.url, TARN_API_DROM_ENDPOINT=standin.url,
                    TARN_PLUGIN_REPO_ENDPOINT=standin.url, TARN_PLUGIN_REPO_STAGE_ENDPOINT=standin.url)
        subprocess.run([args.skyrun, "login", "--endpoint", standin.url], env=host,
                       stdout=subprocess.DEVNULL, check=True)
        top = dict(host, SKYRUN_PLUGIN_NAMESPACE="nv")
        config = dict(host, SKYRUN_PLUGIN_NAMESPACE="nv logging config")
        cluster = "bench-%d" % run_bench.CLUSTER_SIZES[0]
        # The first list fills the update-check cache, as before every measured run.
        subprocess.run([plugin, "list", "--cluster", cluster], env=config, stdout=subprocess.DEVNULL, check=True)
        commands = [
            ([plugin, "SendMetadata"], top),
            ([plugin, "help"], top),
            ([plugin, "list"], config),
            ([plugin, "metadata"], top),
            ([plugin, "list", "--cluster", cluster], config),
        ]
        seen, order = set(), []
        for argv, env in commands:
            for name in functions(argv, env, plugin):
                if name not in seen:
                    seen.add(name)
                    order.append(name)
    finally:
        if standin:
            standin.stop()
        shutil.rmtree(work, ignore_errors=True)
    if not order:
        run_bench.fail("callgrind reported no function of %s" % plugin)
    with open(args.out, "w") as f:
        f.write("".join(name + "\n" for name in order))


if __name__ == "__main__":
    main()
