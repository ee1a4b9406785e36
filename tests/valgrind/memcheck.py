#!/usr/bin/env python3
"""Runs a handful of end-to-end scripts through the real launcher of a plain build under Valgrind's
memcheck: a window, an HTTP request, a WebSocket echo and an engine worker. The plain build is the
shipped one (each library and the launcher with a private copy of the C++ run time), which the
sanitizer builds never run. A script passes when it prints what it should and memcheck finds no
error and no block that nothing points to any more.

  memcheck.py --bin build/bin [--only window,http] [--out DIR]

Exits with 77 (ctest's "skipped") when valgrind is not installed.
"""

import argparse
import concurrent.futures
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "scripts")
SKIPPED = 77

# Each case: the start script, the files it needs beside it, and the line it must print.
CASES = {
    "window": ("window.js", ["layout"], "memcheck: clicked 2 at 40"),
    "http": ("http.js", [], "memcheck: 200 hello from the test server"),
    "websocket": ("websocket.js", [], "memcheck: hello 1,2,3"),
    "worker": ("worker.js", ["worker_child.js"], "memcheck: answer 42"),
}

MEMCHECK = [
    "--tool=memcheck",
    "--error-exitcode=97",
    "--leak-check=full",
    "--show-leak-kinds=definite,indirect",
    "--errors-for-leak-kinds=definite,indirect",
    "--num-callers=40",
    "--suppressions=" + os.path.join(HERE, "memcheck.supp"),
]


class Hello(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"hello from the test server" if self.path == "/hello" else b"no such page"
        self.send_response(200 if self.path == "/hello" else 404)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def run_case(name, args, port, out_root):
    script, extras, want = CASES[name]
    work = tempfile.mkdtemp(prefix=name + "-", dir=out_root)
    for extra in extras:
        src = os.path.join(SCRIPTS, extra)
        (shutil.copytree if os.path.isdir(src) else shutil.copy)(src, os.path.join(work, extra))
    with open(os.path.join(SCRIPTS, script)) as f:
        text = f.read().replace("@PORT@", str(port)).replace("@BIN@", args.bin)
    with open(os.path.join(work, "main.js"), "w") as f:
        f.write(text)
    report = os.path.join(work, "memcheck.txt")
    cmd = [args.valgrind] + MEMCHECK + ["--log-file=" + report, os.path.join(args.bin, "kuvo4js-host"), work]
    env = dict(os.environ)
    for proxy in ("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(proxy, None)
    try:
        proc = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, errors="replace",
                              timeout=args.timeout)
        rc, out, err = proc.returncode, proc.stdout, proc.stderr
    except subprocess.TimeoutExpired as e:
        rc, out, err = "timed out", e.stdout or "", e.stderr or ""
        out = out.decode(errors="replace") if isinstance(out, bytes) else out
        err = err.decode(errors="replace") if isinstance(err, bytes) else err
    memcheck = ""
    if os.path.exists(report):
        with open(report, errors="replace") as f:
            memcheck = f.read()
    problems = []
    if rc != 0:
        problems.append("exit code %s (97: memcheck found errors)" % rc)
    if want not in out.splitlines():
        problems.append("the script did not print %r" % want)
    m = re.search(r"ERROR SUMMARY: (\d+) errors", memcheck)
    if not m or m.group(1) != "0":
        problems.append("memcheck: " + (m.group(0) if m else "no summary"))
    return name, problems, out, err, memcheck, work


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", required=True, help="the plain build's output folder")
    p.add_argument("--only", default=",".join(CASES), help="cases to run, comma-separated")
    p.add_argument("--out", help="where the working folders go (default: a temporary folder, removed)")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--timeout", type=int, default=400, help="seconds a run may take before it counts as hung")
    args = p.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.valgrind = shutil.which("valgrind")
    if not args.valgrind:
        print("memcheck: valgrind is not installed (scripts/setup.sh installs it): check skipped")
        return SKIPPED
    names = [n for n in args.only.split(",") if n]
    unknown = [n for n in names if n not in CASES]
    if unknown:
        p.error("no such case: " + ", ".join(unknown))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Hello)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    out_root = args.out or tempfile.mkdtemp(prefix="kuvo4js-memcheck-")
    os.makedirs(out_root, exist_ok=True)
    failed = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            runs = [pool.submit(run_case, n, args, server.server_address[1], out_root) for n in names]
            for run in runs:
                name, problems, out, err, memcheck, work = run.result()
                if not problems:
                    print("memcheck: %s clean" % name)
                    continue
                failed += 1
                print("memcheck: %s FAILED: %s" % (name, "; ".join(problems)))
                print("---- standard output\n%s---- standard error (last lines)\n%s---- memcheck\n%s" %
                      (out, "\n".join(err.splitlines()[-40:]), memcheck))
    finally:
        server.shutdown()
        if not args.out and not failed:
            shutil.rmtree(out_root, ignore_errors=True)
        elif failed:
            print("memcheck: working folders kept in " + out_root)
    print("memcheck: %d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
