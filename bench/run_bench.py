#!/usr/bin/env python3
"""Runs the plug-in's process benchmarks and prints one table of medians.

Every round starts each command once, in a shuffled order, so that a change of
load on a shared machine touches all commands alike and the ratios stay
steady. Wall time is measured around spawn and wait; peak resident memory
comes from GNU time in a pass of its own. Start-up commands are compared with
/bin/true, the list command with curl sending the same GET with the same
headers to the same stand-in service.

The access and refresh tokens reach curl through a configuration file in a
private temporary directory, never through its command line or our output.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

# Sizes of the stand-in service's clusters: the two the targets name, and a
# larger one that shows whether the cost per configuration stays the same.
CLUSTER_SIZES = (2, 1000, 5000)
MIB = 1024 * 1024


def fail(message):
    sys.stderr.write("bench: %s\n" % message)
    sys.exit(1)


def state_file(path):
    """A stand-in state with one cluster per size, each holding that many logging configurations."""
    clusters = {}
    for size in CLUSTER_SIZES:
        configs = []
        for i in range(size):
            instance_id = "%08x-0b7d-4e5f-9a8b-%012d" % (size, i)
            configs.append({
                "namespace": "nv-observe",
                "instanceName": "bench-logdna-%d" % i,
                "instanceId": instance_id,
                "crn": "crn:tamsor:logdna:tm-east:standin:%s" % instance_id,
                "agentKey": "%016x" % i,
                "daemonsetName": "logdna-agent",
                "agentNamespace": "" if i % 3 == 0 else "nv-observe",
                "privateEndpoint": i % 2 == 0,
                "discoveredAgent": i % 5 == 0,
                "keyFingerprint": "%064x" % i,
            })
        clusters["bench-%d" % size] = {"logging": configs, "monitoring": []}
    with open(path, "w") as f:
        json.dump({"version": 1, "clusters": clusters}, f)


class Standin:
    def __init__(self, binary, state, log):
        self.log = open(log, "w")
        self.process = subprocess.Popen([binary, "--port", "0", "--state", state, "--quiet"],
                                        stdout=subprocess.PIPE, stderr=self.log, stdin=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        match = re.match(r"listening on (http://\S+)", line)
        if not match:
            self.stop()
            fail("standin-cloud did not start: %r; see %s" % (line, log))
        self.url = match.group(1)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def spawn(argv, env, devnull):
    """Runs argv to its end, without input or output; returns (seconds, exit status)."""
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e9
    return elapsed, os.waitstatus_to_exitcode(status)


def peak_memory(argv, env, devnull, work, runs=5):
    """The largest resident set of a few runs, in bytes, as GNU time reports it.

    A child's ru_maxrss counts the memory of the process it was forked from
    until it execs, so it is measured from GNU time, whose own is about 1 MiB,
    and not from this interpreter.
    """
    report = os.path.join(work, "time.out")
    peak = 0
    for _ in range(runs):
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, env=env, stdin=devnull, stdout=devnull,
                       stderr=devnull)
        with open(report) as f:
            peak = max(peak, int(f.read().split()[-1]) * 1024)
    return peak


class Command:
    def __init__(self, key, label, argv, env, status=0, floor=None):
        self.key, self.label, self.argv, self.env, self.status, self.floor = key, label, argv, env, status, floor
        self.times, self.peak, self.instructions = [], 0, None

    def median(self):
        return statistics.median(self.times)


def curl_config(path, url, host_config):
    """The plug-in's request headers, taken from the host configuration it reads."""
    with open(host_config) as f:
        config = json.load(f)
    headers = [
        "Accept: application/json",
        "Authorization: " + config["IAMToken"],
        "Content-Type: application/json",
        "X-Auth-Refresh-Token: " + config["IAMRefreshToken"],
        "X-Auth-Resource-Account: " + config["Account"]["GUID"],
        "X-Region: " + config["Region"],
        "X-Request-Id: " + str(uuid.uuid4()),
        "User-Agent:",  # the plug-in sends none
    ]
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write('url = "%s"\nsilent\nfail\n' % url)
        for header in headers:
            if '"' in header or "\\" in header or "\n" in header:
                fail("a header value cannot be written to curl's configuration")
            f.write('header = "%s"\n' % header)


def count_instructions(command, devnull):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command.argv,
                         env=command.env, stdout=devnull, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Collected : (\d+)", out.stderr)
    return int(match.group(1)) if match else None


def micro_benchmarks(bindir, repetitions):
    """Median CPU time of the Google Benchmark cases the table shows, in seconds."""
    cases = [
        ("terminal_bench", "BM_TableToSink/rows:10000/colour:0$", "table, 10,000 rows, rendered"),
        ("terminal_bench", "BM_TableToSink/rows:10000/colour:1$", "table, 10,000 rows, rendered, colour"),
        ("terminal_bench", "BM_TableToDevNull/rows:10000$", "table, 10,000 rows, written to /dev/null"),
        ("configuration_bench", "BM_FirstLoad/1048576$", "host configuration of 1 MB, first load"),
    ]
    rows = []
    for binary, pattern, label in cases:
        out = subprocess.run([os.path.join(bindir, binary), "--benchmark_filter=" + pattern,
                              "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
                              "--benchmark_format=json"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if out.returncode != 0:
            fail("%s failed" % binary)
        result = json.loads(out.stdout)
        medians = [b for b in result["benchmarks"] if b.get("aggregate_name") == "median"]
        if not medians:
            fail("%s: no median for %s" % (binary, pattern))
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[medians[0]["time_unit"]]
        rows.append((label, medians[0]["cpu_time"] * scale))
    return rows


def ms(seconds):
    return "%.2f ms" % (seconds * 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="directory of the built executables")
    parser.add_argument("--rounds", type=int, default=150, help="runs of every command (default 150)")
    parser.add_argument("--repetitions", type=int, default=15, help="repetitions of each micro-benchmark")
    parser.add_argument("--instructions", action="store_true", help="add instruction counts (valgrind callgrind)")
    args = parser.parse_args()

    bindir = os.path.abspath(args.bin)
    plugin = os.path.join(bindir, "norvane-service")
    curl = shutil.which("curl")
    true = "/bin/true"
    for path in (plugin, os.path.join(bindir, "standin-cloud"), os.path.join(bindir, "skyrun"), curl,
                 "/usr/bin/time"):
        if not path or not os.access(path, os.X_OK):
            fail("missing executable: %s" % path)

    work = tempfile.mkdtemp(prefix="nv-bench-")
    os.chmod(work, 0o700)
    standin = None
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        state = os.path.join(work, "state.json")
        state_file(state)
        standin = Standin(os.path.join(bindir, "standin-cloud"), state, os.path.join(work, "standin.log"))
        config_home = os.path.join(work, "config")

        # A clean environment: nothing of the caller's host, trace or colour settings.
        base = {"PATH": "/usr/bin:/bin", "HOME": work, "LANG": "C.UTF-8"}
        host = dict(base, SKYRUN_CONFIG_HOME=config_home, SKYRUN_CLI="skyrun", IAM_ENDPOINT=standin.url,
                    TARN_API_DROM_ENDPOINT=standin.url, TARN_PLUGIN_REPO_ENDPOINT=standin.url,
                    TARN_PLUGIN_REPO_STAGE_ENDPOINT=standin.url)
        login = subprocess.run([os.path.join(bindir, "skyrun"), "login", "--endpoint", standin.url], env=host,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if login.returncode != 0:
            fail("skyrun login failed: %s" % login.stderr.strip())

        top = dict(host, SKYRUN_PLUGIN_NAMESPACE="nv")
        config = dict(host, SKYRUN_PLUGIN_NAMESPACE="nv logging config")
        commands = [
            Command("true", "/bin/true", [true], base),
            Command("send", "SendMetadata", [plugin, "SendMetadata"], top, floor="true"),
            Command("meta", "metadata", [plugin, "metadata"], top, floor="true"),
            Command("help", "help (nv help)", [plugin, "help"], top, floor="true"),
            Command("usage", "usage error (list without --cluster)", [plugin, "list"], config, status=2,
                    floor="true"),
        ]
        for size in CLUSTER_SIZES:
            cluster = "bench-%d" % size
            conf = os.path.join(work, "curl-%d.conf" % size)
            curl_config(conf, "%s/global/v2/norvane/logging/getConfigs?cluster=%s" % (standin.url, cluster),
                        os.path.join(config_home, "config.json"))
            commands.append(Command("curl%d" % size, "curl GET, %d configurations" % size, [curl, "-K", conf], base))
            commands.append(Command("list%d" % size, "nv logging config list, %d configurations" % size,
                                    [plugin, "list", "--cluster", cluster], config, floor="curl%d" % size))
        by_key = {c.key: c for c in commands}

        # The first list also fills the update-check cache, so no run after it
        # asks the plug-in repository.
        for command in commands:
            run = subprocess.run(command.argv, env=command.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if run.returncode != command.status:
                fail("%s ended with %d, expected %d: %s" % (command.label, run.returncode, command.status,
                                                           run.stderr.decode(errors="replace").strip()))
            if command.key.startswith("list"):
                rows = run.stdout.count(b"bench-logdna-")
                size = int(command.key[4:])
                if rows != size:
                    fail("%s printed %d configurations" % (command.label, rows))

        order = list(commands)
        shuffle = random.Random(9)
        for _ in range(args.rounds):
            shuffle.shuffle(order)
            for command in order:
                seconds, status = spawn(command.argv, command.env, devnull)
                if status != command.status:
                    fail("%s ended with %d" % (command.label, status))
                command.times.append(seconds)

        for command in commands:
            command.peak = peak_memory(command.argv, command.env, devnull, work)

        if args.instructions:
            for command in commands:
                command.instructions = count_instructions(command, devnull)

        stripped = os.path.join(work, "norvane-service.stripped")
        subprocess.run(["strip", "-o", stripped, plugin], check=True)
        stripped_size = os.path.getsize(stripped)
        micro = micro_benchmarks(bindir, args.repetitions)
    finally:
        if standin:
            standin.stop()
        os.close(devnull)
        shutil.rmtree(work, ignore_errors=True)

    load = os.getloadavg()
    print("norvane-service benchmarks: %d rounds, %d CPUs, load %.2f %.2f %.2f" %
          ((args.rounds, os.cpu_count()) + load))
    print()
    header = ["command", "median", "vs", "ratio", "peak RSS"]
    if args.instructions:
        header.append("instructions")
    rows = []
    for command in commands:
        row = [command.label, ms(command.median())]
        if command.floor:
            floor = by_key[command.floor]
            row += [floor.label if floor.key != "true" else "/bin/true", "%.2fx" % (command.median() / floor.median())]
        else:
            row += ["", ""]
        row.append("%.1f MiB" % (command.peak / MIB))
        if args.instructions:
            row.append("{:,}".format(command.instructions) if command.instructions else "?")
        rows.append(row)
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(cell).ljust(w) if i == 0 else str(cell).rjust(w) for i, (cell, w) in
                        enumerate(zip(r, widths))).rstrip())

    print()
    small, large = by_key["list%d" % CLUSTER_SIZES[0]], by_key["list%d" % CLUSTER_SIZES[1]]
    largest = by_key["list%d" % CLUSTER_SIZES[-1]]
    per_config = (large.median() - small.median()) / (CLUSTER_SIZES[1] - CLUSTER_SIZES[0])
    per_config_more = (largest.median() - large.median()) / (CLUSTER_SIZES[-1] - CLUSTER_SIZES[1])
    print("list, cost per configuration: %.1f us from %d to %d, %.1f us from %d to %d" %
          (per_config * 1e6, CLUSTER_SIZES[0], CLUSTER_SIZES[1], per_config_more * 1e6, CLUSTER_SIZES[1],
           CLUSTER_SIZES[-1]))
    if args.instructions and small.instructions and large.instructions and largest.instructions:
        print("list, instructions per configuration: %.0f from %d to %d, %.0f from %d to %d" %
              ((large.instructions - small.instructions) / (CLUSTER_SIZES[1] - CLUSTER_SIZES[0]), CLUSTER_SIZES[0],
               CLUSTER_SIZES[1], (largest.instructions - large.instructions) / (CLUSTER_SIZES[-1] - CLUSTER_SIZES[1]),
               CLUSTER_SIZES[1], CLUSTER_SIZES[-1]))
    print("stripped norvane-service: %.2f MiB (%d bytes)" % (stripped_size / MIB, stripped_size))
    print()
    print("micro-benchmarks (Google Benchmark, median CPU time of %d repetitions)" % args.repetitions)
    width = max(len(label) for label, _ in micro)
    for label, seconds in micro:
        print("  %s  %s" % (label.ljust(width), ms(seconds).rjust(10)))


if __name__ == "__main__":
    main()
