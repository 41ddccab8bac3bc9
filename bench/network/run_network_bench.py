#!/usr/bin/python3
"""Network benchmark: FTP upload speed and memory, and simulator capacity.

Usage: bench/network/run_network_bench.py BUILD_DIR [--size-mib N] [--rounds R]

1. Starts Debian's pyftpdlib on 127.0.0.1 and uploads one file of N MiB
   (default 1024) with curl -T and with our FtpClient (bin/ftp_upload_bench),
   alternately, R rounds each (default 2); prints the best throughput of
   each, their ratio (goal: ours >= 0.95 of curl) and the peak memory of each
   process. Our client runs once more with a file 16 times smaller: its peak
   memory must not grow with the file's size (goal: ratio below 1.10).
2. Starts rigwarden-sim with 1024 controllers, opens one connection to each
   of the 2048 ports (an HTTP status request, an FTP greeting) and prints its
   memory.
Exit 0 when every goal is met.
"""
import argparse
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tests", "tandem_qt", "network", "ftp_server.py")


def run_measured(command):
    """Runs a command; returns (seconds, peak RSS in MiB, stdout)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    out = process.stdout.read().decode()
    err = process.stderr.read().decode()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {err}")
    return seconds, usage.ru_maxrss / 1024.0, out


def make_file(path, mib):
    block = os.urandom(1024 * 1024)
    with open(path, "wb") as f:
        for _ in range(mib):
            f.write(block)


def ftp_bench(build, mib, rounds):
    work = tempfile.mkdtemp(prefix="rw-bench-")
    home = os.path.join(work, "home")
    os.mkdir(home)
    big = os.path.join(work, "big.bin")
    small = os.path.join(work, "small.bin")
    make_file(big, mib)
    make_file(small, max(1, mib // 16))
    server = subprocess.Popen(["/usr/bin/python3", SERVER, home], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    port = int(server.stdout.readline())
    ours_command = [os.path.join(build, "bin", "ftp_upload_bench"), "127.0.0.1", str(port),
                    "rigward", "secret"]
    curl_url = f"ftp://rigward:secret@127.0.0.1:{port}/"
    results = {"curl": [], "ours": []}
    try:
        for _ in range(rounds):
            seconds, rss, _ = run_measured(["curl", "-sS", "-T", big, curl_url + "curl.bin"])
            results["curl"].append((seconds, rss))
            os.remove(os.path.join(home, "curl.bin"))
            seconds, rss, out = run_measured(ours_command + [big, "ours.bin"])
            results["ours"].append((seconds, rss))
            if os.path.getsize(os.path.join(home, "ours.bin")) != mib * 1024 * 1024:
                sys.exit("our upload is incomplete")
            os.remove(os.path.join(home, "ours.bin"))
        _, small_rss, _ = run_measured(ours_command + [small, "small.bin"])
    finally:
        server.stdin.close()
        server.wait()
        for name in (big, small):
            os.remove(name)
    best = {name: min(runs) for name, runs in results.items()}
    throughput = {name: mib / run[0] for name, run in best.items()}
    ratio = throughput["ours"] / throughput["curl"]
    memory_ratio = max(r for _, r in results["ours"]) / small_rss
    print(f"upload of {mib} MiB to pyftpdlib, best of {rounds} (whole process run):")
    print(f"  curl -T       {throughput['curl']:8.1f} MiB/s  peak memory "
          f"{max(r for _, r in results['curl']):6.1f} MiB")
    print(f"  FtpClient     {throughput['ours']:8.1f} MiB/s  peak memory "
          f"{max(r for _, r in results['ours']):6.1f} MiB")
    print(f"  throughput ratio FtpClient/curl: {ratio:.3f} (goal >= 0.95)")
    print(f"  FtpClient peak memory, {mib} MiB vs {max(1, mib // 16)} MiB file: "
          f"{max(r for _, r in results['ours']):.1f} / {small_rss:.1f} MiB = "
          f"{memory_ratio:.3f} (goal < 1.10)")
    return ratio >= 0.95 and memory_ratio < 1.10


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def sim_bench(build):
    sim = subprocess.Popen([os.path.join(build, "bin", "rigwarden-sim"), "-n", "1024", "--json"],
                           stdout=subprocess.PIPE)
    try:
        start = time.perf_counter()
        listing = json.loads(sim.stdout.readline())
        started = time.perf_counter() - start
        controllers = listing["controllers"]
        idle_rss = rss_mib(sim.pid)
        answered = 0
        start = time.perf_counter()
        for controller in controllers:
            with socket.create_connection(("127.0.0.1", controller["http"]), timeout=10) as s:
                s.sendall(b"GET /query/system HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                answer = b""
                while chunk := s.recv(65536):
                    answer += chunk
                answered += b"<serialNumber>" in answer
            with socket.create_connection(("127.0.0.1", controller["ftp"]), timeout=10) as s:
                answered += s.recv(1024).startswith(b"220")
        seconds = time.perf_counter() - start
        busy_rss = rss_mib(sim.pid)
    finally:
        sim.terminate()
        sim.wait()
    print(f"rigwarden-sim with {len(controllers)} controllers: listening after {started:.2f} s, "
          f"{answered} of {2 * len(controllers)} ports answered in {seconds:.2f} s, "
          f"memory {idle_rss:.1f} MiB idle, {busy_rss:.1f} MiB after")
    return len(controllers) == 1024 and answered == 2048


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=2)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    ok = ftp_bench(build, options.size_mib, options.rounds)
    ok = sim_bench(build) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
