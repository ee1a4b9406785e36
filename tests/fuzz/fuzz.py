#!/usr/bin/env python3
"""Runs tests/fuzz/fuzz.js through the real launcher for many seeds in parallel, sorts out the runs
that crash, hang or print a sanitizer report, and shrinks each distinct failure into a small
reproducer script by deleting trace lines.

  fuzz.py --ci --seeds 1-6 --steps 300             fixed seeds, known faults skipped; exit 1 on a failure
  fuzz.py --minutes 60 --jobs 4                    long run with new seeds; failures minimized at the end
  fuzz.py --replay FILE [--minimize]               runs a trace or reproducer again (and shrinks it)

Use the sanitizer build (--bin build-asan/bin, the default when it exists) to find memory faults.
Everything a run writes stays in its own temporary working folder under --out.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FUZZ_JS = os.path.join(HERE, "fuzz.js")

DONE_FUZZ = "fuzz: done"
DONE_REPRO = "repro: done"

# A port that refuses connections: HTTP calls of the fuzzer go to this proxy and never leave the
# machine, whatever host a text names.
DEAD_PROXY = "http://127.0.0.1:9"


# ---- one run -------------------------------------------------------------------------------------

class Outcome:
    def __init__(self, kind, signature, rc, frames, report):
        self.kind = kind  # "ok", "hang", "asan", "ubsan", "lsan", "assert", "signal", "exit", "fuzzer"
        self.signature = signature
        self.rc = rc
        self.frames = frames  # the first frames of the report
        self.report = report  # the report's text (sanitizer output, or the tail of stderr)

    @property
    def failed(self):
        return self.kind != "ok"


def run_env(args, extra):
    env = dict(os.environ)
    for name in ("NO_PROXY", "no_proxy", "QUICKJS_DEBUG_ADDRESS"):
        env.pop(name, None)
    for name in ("ALL_PROXY", "all_proxy", "http_proxy", "https_proxy", "HTTPS_PROXY"):
        env[name] = DEAD_PROXY
    # allocator_may_return_null: a malloc the system cannot serve returns null as in a release
    # build (a huge size from script must be refused, not crash); operator new still reports.
    env["ASAN_OPTIONS"] = ":".join([
        "detect_leaks=%d" % (1 if args.leaks else 0),
        "abort_on_error=0", "halt_on_error=1", "handle_abort=1", "symbolize=1",
        "allocator_may_return_null=1", "detect_stack_use_after_return=0",
    ])
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    # The leaks that are the design (the factory's strings) are the sweep's too.
    if args.leaks and "LSAN_OPTIONS" not in env:
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(ROOT, "tests", "sweep", "lsan.supp")
    env.update(extra)
    return env


FRAME = re.compile(r"^\s*#(\d+) 0x[0-9a-f]+ in (.+)$")
LOCATION = re.compile(r"^(.*) (\S+:\d+(?::\d+)?|\(\S+\))$")
NOISE = re.compile(r"^(__interceptor_|__asan|__sanitizer|__ubsan|__lsan|operator new|operator delete|malloc|calloc|"
                   r"realloc|free|abort|raise|gsignal|__pthread_kill|pthread_kill|__GI_|__libc_|__assert|std::__|"
                   r"void std::|std::_|__gnu_cxx::|_start|start_thread|clone)")


def frames_of(text):
    """(function, location) of each frame of the first stack in `text`."""
    out = []
    for line in text.splitlines():
        m = FRAME.match(line)
        if m:
            where = LOCATION.match(m.group(2))
            out.append((where.group(1), where.group(2)) if where else (m.group(2), ""))
        elif out and not line.strip():
            break
    return out


_demangled = {}


def demangle(name):
    if not name.startswith("_Z") or not shutil.which("c++filt"):
        return name
    if name not in _demangled:
        r = subprocess.run(["c++filt", name], capture_output=True, text=True)
        _demangled[name] = r.stdout.strip() or name
    return _demangled[name]


def short_func(name):
    """A function's name without return type, parameters and namespaces, templates kept short:
    `int qjsbind::detail::InvokeMember<KUVO::IXmlNode, int>(...)` gives `InvokeMember<IXmlNode,int>`."""
    name = demangle(name).replace("(anonymous namespace)::", "")
    depth, cut, start = 0, len(name), 0
    for i, ch in enumerate(name):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0 and i > 0:
            cut = i
            break
        elif ch == " " and depth == 0:
            start = i + 1
    name = re.sub(r"\b\w+::", "", name[start:cut]).replace(" ", "")
    name = re.sub(r"<([^<>]{40})[^<>]+>", r"<\1...>", name)
    return name if len(name) <= 60 else name[:57] + "..."


def own_code(location):
    """A frame in the project's sources (the system's or the stand-in's), not the engine's or the
    system libraries'."""
    return location.startswith("/") and not location.startswith("/usr/") and "/quickjs-src/" not in location


def interesting_frame(frames):
    """Where a report happened: the top frame that is not the allocator or libc, and the first frame
    of the project's own code below it when that is another one."""
    top = next((short_func(f) for f, _ in frames if not NOISE.match(f)), "?")
    own = next((short_func(f) for f, loc in frames if own_code(loc) and not NOISE.match(f)), None)
    return top if own is None or own == top else "%s<%s" % (top, own)


def report_at(text, needle, size=6000):
    at = text.index(needle)
    return text[at:at + size]


def classify(stderr, stdout, rc, timed_out, marker):
    tail = "\n".join(stderr.splitlines()[-30:])
    asan = re.search(r"ERROR: AddressSanitizer: ([\w-]+)", stderr)
    if timed_out:
        # the sanitizer's report of the SIGABRT sent at the time-out says where the loop was
        if asan:
            report = report_at(stderr, asan.group(0))
            frames = frames_of(report)
            return Outcome("hang", "hang@%s" % interesting_frame(frames), rc, frames, report)
        return Outcome("hang", "hang", rc, [], tail)
    m = re.search(r"^(.*?): runtime error: (.*)$", stderr, re.M)
    if m:
        report = report_at(stderr, m.group(0))
        frames = frames_of(report)
        what = re.sub(r"(0x)?[0-9a-f]{6,}|-?\d+", "N", m.group(2))[:60]
        return Outcome("ubsan", "ubsan %s@%s" % (what, interesting_frame(frames)), rc, frames, report)
    m = re.search(r"Assertion [`'](.*)' failed", stderr)
    if m:
        report = report_at(stderr, m.group(0))
        frames = frames_of(report)
        return Outcome("assert", "assert %s@%s" % (m.group(1)[:60], interesting_frame(frames)), rc, frames, report)
    if asan:
        report = report_at(stderr, asan.group(0))
        frames = frames_of(report)
        return Outcome("asan", "%s@%s" % (asan.group(1), interesting_frame(frames)), rc, frames, report)
    m = re.search(r"ERROR: LeakSanitizer: detected memory leaks", stderr)
    if m:
        report = report_at(stderr, m.group(0))
        frames = frames_of(report[report.find("Direct leak"):]) if "Direct leak" in report else frames_of(report)
        return Outcome("lsan", "leak@%s" % interesting_frame(frames), rc, frames, report)
    if rc is not None and rc < 0:
        try:
            name = signal.Signals(-rc).name
        except ValueError:
            name = str(-rc)
        return Outcome("signal", "signal %s" % name, rc, [], tail)
    if rc != 0 or marker not in stdout:
        return Outcome("exit", "exit %s" % rc, rc, [], tail)
    return Outcome("ok", "", rc, [], "")


def run_launcher(args, work, script, env, timeout):
    """Runs `script` of the folder `work` through the launcher, its output into stdout.txt and
    stderr.txt there, and ends it after `timeout` seconds. (stdout, stderr, exit code, timed out)."""
    host = os.path.join(args.bin, "kuvo4js-host")
    with open(os.path.join(work, "stdout.txt"), "wb") as out, open(os.path.join(work, "stderr.txt"), "wb") as err:
        proc = subprocess.Popen([host, work, script], cwd=work, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                env=env, start_new_session=True)
        timed_out = False
        try:
            rc = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            # SIGABRT first: the sanitizer runtime prints where every thread of a hang is.
            try:
                os.killpg(proc.pid, signal.SIGABRT)
                rc = proc.wait(timeout=20)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                rc = proc.wait()
    with open(os.path.join(work, "stderr.txt"), "rb") as f:
        stderr = f.read().decode("utf-8", "replace")
    with open(os.path.join(work, "stdout.txt"), "rb") as f:
        stdout = f.read().decode("utf-8", "replace")
    return stdout, stderr, rc, timed_out


def run_program(args, work, script, extra_env, timeout, marker):
    stdout, stderr, rc, timed_out = run_launcher(args, work, script, run_env(args, extra_env), timeout)
    return classify(stderr, stdout, rc, timed_out, marker)


def tiny_png():
    """A 2x2 RGBA image."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([255, 0, 0, 255, 0, 255, 0, 128]) for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_fixtures(work):
    """Files in the working folder that texts of the fuzzer name (W + "/x.png", "res.zip", ...), so
    loads and extractions can succeed: an image, an XML document (a layout with item views, for the
    adapters), a dialog's layout, a layout of the controls whose events carry objects (every one
    naming the global handler fzFieldsNamed for its event), two animators, two view animations (one
    repeats) and a zip of the image and the first layout."""
    png = tiny_png()
    xml = (b'<host title="t" width="100" height="210"><root><button id="1" text="ok" pos="0,0,10,10"/>'
           b'<header id="2" pos="0,10,100,20"><items><item width="30">a</item><item weight="1">b</item></items></header>'
           b'<edit id="3" pos="0,20,50,30" cueText="c"/><richedit id="4" pos="50,20,100,60" multiLines="1">r</richedit>'
           b'<hotkey id="5" pos="0,60,50,70"/>'
           b'<listview name="lv" pos="0,70,50,140"><template kind="row"><text pos="0,0,-0,-0"/></template></listview>'
           b'<mclistview name="mc" pos="50,70,100,140"/>'
           b'<treeview name="tv" pos="0,140,100,210" itemHeight="20"><template><text name="t"/></template></treeview>'
           b'</root></host>')
    # a dialog's layout: buttons with the ids that end it (1 and 2)
    dlg = (b'<host title="d" width="320" height="120"><root><text id="10" pos="10,10,-10,40" text="t"/>'
           b'<button id="1" pos="10,60,150,100" text="ok"/><button id="2" pos="160,60,-10,100" text="cancel"/>'
           b'<check id="3" pos="10,40,50,55"/></root></host>')
    # the windows whose events carry objects in their fields: a spin button with its buddy, a window
    # that plays view animations, a radio group and a list view, each under a parent of its own
    fields = (b'<host title="f" width="300" height="200"><root><window name="parent" pos="0,0,300,60">'
              b'<spinButton name="spin" pos="60,0,80,40" min="0" max="10" value="3" buddy="buddy"'
              b' on_spin_valuetostring="fzFieldsNamed"/><text name="buddy" pos="100,0,150,20"/>'
              b'<button name="played" pos="160,0,180,20" on_animation_start="fzFieldsNamed"'
              b' on_animation_stop="fzFieldsNamed" on_animation_repeat="fzFieldsNamed"/>'
              b'<radiogroup name="group" pos="200,0,300,60" on_radiogroup_check_changed="fzFieldsNamed">'
              b'<radio name="r1" pos="0,0,20,20"/><radio name="r2" pos="0,30,20,50"/></radiogroup></window>'
              b'<window name="viewParent" pos="0,70,200,130"><listview name="lv" pos="0,0,200,60" itemHeight="10"'
              b' on_event_of_panel="fzFieldsNamed"><template><text pos="0,0,-0,-0"/></template></listview>'
              b'</window></root></host>')
    short = b"<IntAnimator duration='10' from='0' to='10'/>"
    loop = b"<FloatAnimator duration='5' from='0' to='1' repeatCount='-1' repeatMode='reverse'/>"
    fade = b'<alpha duration="10" fromAlpha="0" toAlpha="1"/>'
    twice = b'<alpha duration="5" fromAlpha="1" toAlpha="0" repeatCount="2" repeatMode="reverse"/>'
    for folder in ("png", "layout", "animator", "anim"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    for name, data in (("x.png", png), ("png/x.png", png), ("main.xml", xml), ("layout/main", xml),
                       ("layout/dlg", dlg), ("layout/fields", fields), ("animator/short", short),
                       ("animator/loop", loop), ("anim/fade", fade), ("anim/twice", twice)):
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    with zipfile.ZipFile(os.path.join(work, "res.zip"), "w") as z:
        z.writestr("png/x.png", png)
        z.writestr("layout/main", xml)


def fuzz_run(args, seed, steps, work):
    os.makedirs(work, exist_ok=True)
    make_fixtures(work)
    shutil.copy(FUZZ_JS, os.path.join(work, "fuzz.js"))
    extra = {
        "KUVO_FUZZ_SEED": str(seed),
        "KUVO_FUZZ_STEPS": str(steps),
        "KUVO_FUZZ_TRACE": os.path.join(work, "trace.js"),
        "KUVO_FUZZ_SKIP": "none" if args.all else args.skip,
        "KUVO_FUZZ_MODULES": ",".join(args.module_list),
    }
    outcome = run_program(args, work, "fuzz.js", extra, args.timeout, DONE_FUZZ)
    if not outcome.failed:
        # A fuzzer that stops reaching the surface (a renamed function, a broken discovery) would
        # pass every run: too few calls count as a failure.
        with open(os.path.join(work, "stdout.txt"), errors="replace") as f:
            m = re.search(r"fuzz: done seed \d+: (\d+) calls", f.read())
        if not m or int(m.group(1)) < steps // 4:
            outcome = Outcome("fuzzer", "fuzzer made too few calls", outcome.rc, [],
                              m.group(0) if m else "no summary line")
    return outcome


# ---- reproducers -----------------------------------------------------------------------------------

# The globals that fuzz.js sets up for its lines: a reproducer recreates them.
PRELUDE = """import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";
globalThis.k = k;
globalThis.os = os;
globalThis.std = std;
globalThis.v = [];
globalThis.P = [];
globalThis.M = {};
"""


def trace_lines(text):
    """The statements of a trace or of a reproducer's main."""
    lines = text.splitlines()
    if "globalThis.main = function" in text:
        body = lines[lines.index(next(l for l in lines if l.startswith("globalThis.main = function"))) + 1:]
        out = []
        for line in body:
            s = line.strip()
            if s in ("};", "") or s.startswith("globalThis.W = ") or s.startswith("std.out.puts(\"repro: done") or \
                    s.startswith("return 0;"):
                continue
            m = re.match(r"^try \{ (.*) \} catch \(e\) \{\}$", s)
            out.append(("wrapped", m.group(1)) if m else ("bare", s))
        return out
    return [("wrapped", l) for l in lines if l.strip() and not l.startswith("//") and
            not l.startswith("globalThis.W = ")]


def compose(lines, header):
    body = []
    for how, stmt in lines:
        body.append("  try { %s } catch (e) {}" % stmt if how == "wrapped" else "  " + stmt)
    return ("// %s\n" % header + PRELUDE + "globalThis.main = function (hInstance, workDir, args) {\n"
            "  globalThis.W = workDir;\n" + "\n".join(body) + "\n  std.out.puts(\"repro: done\\n\");\n  return 0;\n};\n")


def call_arguments(stmt):
    """Spans (start, end) of the arguments of every call in a statement, innermost lists included;
    each span covers one argument with the comma that joins it to its list."""
    spans = []
    stack = []  # per open bracket: [is_call, start of the current argument, [argument spans]]
    quote = None
    i = 0
    while i < len(stmt):
        ch = stmt[i]
        if quote:
            if ch == "\\":
                i += 1
            elif ch == quote:
                quote = None
        elif ch in "\"'`":
            quote = ch
        elif ch in "([{":
            before = stmt[:i].rstrip()
            word = re.search(r"[\w$]*$", before).group(0)
            is_call = ch == "(" and bool(before) and (before[-1].isalnum() or before[-1] in "_$])") and \
                word not in ("catch", "if", "for", "while", "switch", "function")
            stack.append([is_call, i + 1, []])
        elif ch in ")]}" and stack:
            is_call, start, args = stack.pop()
            if is_call and stmt[start:i].strip():
                args.append((start, i))
                # an argument with the comma before it, or after it for the first one
                for n, (a, b) in enumerate(args):
                    if n > 0:
                        spans.append((args[n - 1][1], b))
                    elif len(args) > 1:
                        spans.append((a, args[1][0]))
                    else:
                        spans.append((a, b))
        elif ch == "," and stack:
            top = stack[-1]
            top[2].append((top[1], i))
            top[1] = i + 1
        i += 1
    return spans


def replay(args, lines, work, timeout, header="reproducer"):
    os.makedirs(work, exist_ok=True)
    make_fixtures(work)
    with open(os.path.join(work, "repro.js"), "w") as f:
        f.write(compose(lines, header))
    return run_program(args, work, "repro.js", {}, timeout, DONE_REPRO)


def renumber(lines):
    names = {}

    def sub(kind):
        return lambda m: "%s[%d]" % (kind, names.setdefault((kind, m.group(1)), sum(1 for k in names if k[0] == kind)))

    out = []
    for how, stmt in lines:
        stmt = re.sub(r"\bv\[(\d+)\]", sub("v"), stmt)
        stmt = re.sub(r"\bP\[(\d+)\]", sub("P"), stmt)
        out.append((how, stmt))
    return out


class Minimizer:
    def __init__(self, args, signature, scratch, timeout):
        self.args = args
        self.signature = signature
        self.scratch = scratch
        self.timeout = timeout
        self.count = 0
        self.lock = threading.Lock()

    def fails(self, lines):
        with self.lock:
            self.count += 1
            n = self.count
        work = os.path.join(self.scratch, "t%d" % n)
        try:
            return replay(self.args, lines, work, self.timeout).signature == self.signature
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def first_failing(self, candidates, pool):
        for i in range(0, len(candidates), self.args.jobs):
            batch = candidates[i:i + self.args.jobs]
            for cand, bad in zip(batch, pool.map(self.fails, batch)):
                if bad:
                    return cand
        return None

    def run(self, lines, deadline):
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.args.jobs) as pool:
            # delta debugging over the lines: drop ever smaller chunks while the failure stays
            n = 2
            while len(lines) >= 2 and time.time() < deadline:
                size = (len(lines) + n - 1) // n
                cands = [lines[:i] + lines[i + size:] for i in range(0, len(lines), size)]
                found = self.first_failing(cands, pool)
                if found is not None:
                    lines = found
                    n = max(n - 1, 2)
                elif n >= len(lines):
                    break
                else:
                    n = min(n * 2, len(lines))
            # then fewer call arguments, from the last line up
            for i in reversed(range(len(lines))):
                tried = set()
                while time.time() < deadline:
                    how, stmt = lines[i]
                    cands = []
                    for a, b in sorted(call_arguments(stmt), key=lambda span: -span[0]):
                        shorter = (stmt[:a] + stmt[b:]).replace("( ", "(")
                        if shorter not in tried:
                            tried.add(shorter)
                            cands.append(lines[:i] + [(how, shorter)] + lines[i + 1:])
                    found = self.first_failing(cands, pool)
                    if found is None:
                        break
                    lines = found
            # results that nothing reads need no slot
            for i in range(len(lines)):
                how, stmt = lines[i]
                m = re.match(r"^(v\[\d+\]) = (.*)$", stmt)
                if m and time.time() < deadline and not any(m.group(1) in l for _, l in lines[i + 1:]):
                    cand = lines[:i] + [(how, m.group(2))] + lines[i + 1:]
                    if self.fails(cand):
                        lines = cand
            # then lines without their try/catch where the failure stays
            for i in range(len(lines)):
                if time.time() >= deadline:
                    break
                if lines[i][0] == "wrapped":
                    cand = lines[:i] + [("bare", lines[i][1])] + lines[i + 1:]
                    if self.fails(cand):
                        lines = cand
            # slots numbered from 0 in the order they appear
            renamed = renumber(lines)
            if renamed != lines and self.fails(renamed):
                lines = renamed
        return lines


# ---- reports ------------------------------------------------------------------------------------------

def slug(signature):
    """A folder name: the start of what happened and where."""
    what, _, where = signature.partition("@")
    clean = lambda t: re.sub(r"[^A-Za-z0-9_.]+", "-", t).strip("-")
    return "-".join(p for p in (clean(what)[:40], clean(where)[-50:]) if p) or "failure"


def write_finding(args, outcome, lines, source, seed):
    d = os.path.join(args.out, "findings", slug(outcome.signature))
    os.makedirs(d, exist_ok=True)
    header = "%s (from %s)" % (outcome.signature, source)
    with open(os.path.join(d, "repro.js"), "w") as f:
        f.write(compose(lines, header))
    with open(os.path.join(d, "report.txt"), "w") as f:
        f.write("signature: %s\nfound by: %s\nseed: %s\n\n" % (outcome.signature, source, seed))
        f.write("first frames:\n")
        for func, loc in outcome.frames[:8]:
            f.write("  %s %s\n" % (func, loc))
        f.write("\n%s\n" % outcome.report)
    return d


def describe(outcome, work):
    text = ["  %s (rc %s)" % (outcome.signature, outcome.rc)]
    for func, loc in outcome.frames[:6]:
        text.append("    %s %s" % (func, loc))
    trace = os.path.join(work, "trace.js")
    if os.path.exists(trace):
        with open(trace) as f:
            tail = f.read().splitlines()[-5:]
        text.append("    last trace lines:")
        text.extend("      " + l[:200] for l in tail)
    text.append("    run folder: %s" % work)
    return "\n".join(text)


# ---- commands -----------------------------------------------------------------------------------------

def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            seeds.extend(range(int(a), int(b) + 1))
        elif part:
            seeds.append(int(part))
    return seeds


def native_modules(bin_dir):
    """Native modules beside the launcher: shared libraries that export js_init_module."""
    found = []
    nm = shutil.which("nm")
    if not nm:
        return found
    for name in sorted(os.listdir(bin_dir)):
        path = os.path.join(bin_dir, name)
        if not name.endswith(".so") or name == "libkuvo4js.so":
            continue
        r = subprocess.run([nm, "-D", "--defined-only", path], capture_output=True, text=True)
        if re.search(r"\bT js_init_module$", r.stdout, re.M):
            found.append(path)
    return found


def minimize_and_report(args, failures):
    """One reproducer per distinct signature, from the failure with the shortest trace."""
    best = {}
    for seed, outcome, work in failures:
        trace = os.path.join(work, "trace.js")
        n = sum(1 for _ in open(trace)) if os.path.exists(trace) else 1 << 30
        if outcome.signature not in best or n < best[outcome.signature][0]:
            best[outcome.signature] = (n, seed, outcome, work)
    written = []
    for sig, (n, seed, outcome, work) in sorted(best.items()):
        trace = os.path.join(work, "trace.js")
        if not os.path.exists(trace):
            continue
        lines = trace_lines(open(trace).read())
        print("minimizing %s (seed %s, %d lines)" % (sig, seed, len(lines)), flush=True)
        timeout = min(args.timeout, 20 if outcome.kind == "hang" else args.timeout)
        scratch = tempfile.mkdtemp(prefix="min-", dir=args.out)
        m = Minimizer(args, sig, scratch, timeout)
        again = None
        for _ in range(3):
            again = replay(args, lines, os.path.join(scratch, "check"), timeout)
            if again.signature == sig:
                break
        if again.signature != sig:
            print("  not reproduced from the trace alone (got %s); kept as is" % (again.signature or "ok"))
        else:
            lines = m.run(lines, time.time() + args.min_minutes * 60)
            print("  %d lines after %d trials" % (len(lines), m.count), flush=True)
        written.append(write_finding(args, outcome, lines, "seed %s" % seed, seed))
        shutil.rmtree(scratch, ignore_errors=True)
    return written


def cmd_fuzz(args):
    os.makedirs(args.out, exist_ok=True)
    runs = os.path.join(args.out, "runs")
    os.makedirs(runs, exist_ok=True)
    if args.seeds:
        seeds = iter(parse_seeds(args.seeds))
    else:
        base = args.seed_base if args.seed_base is not None else random.randrange(1, 1 << 30)
        seeds = iter(range(base, base + (1 << 31)))
        print("seeds from %d" % base, flush=True)
    deadline = time.time() + args.minutes * 60 if args.minutes else None
    failures = []
    signatures = {}
    done = 0
    started = time.time()

    def one(seed):
        work = os.path.join(runs, "seed-%d" % seed)
        shutil.rmtree(work, ignore_errors=True)
        outcome = fuzz_run(args, seed, args.steps, work)
        if not outcome.failed and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return seed, outcome, work

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = set()
        while True:
            while len(pending) < args.jobs and (deadline is None or time.time() < deadline):
                seed = next(seeds, None)
                if seed is None:
                    break
                pending.add(pool.submit(one, seed))
            if not pending:
                break
            finished, pending = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for fut in finished:
                seed, outcome, work = fut.result()
                done += 1
                if outcome.failed:
                    failures.append((seed, outcome, work))
                    new = outcome.signature not in signatures
                    signatures.setdefault(outcome.signature, []).append(seed)
                    print("seed %d: %s%s" % (seed, outcome.signature, " (new)" if new else ""), flush=True)
                    if args.ci:
                        print(describe(outcome, work), flush=True)
    elapsed = time.time() - started
    print("%d runs in %.0f s, %d failed, %d distinct" % (done, elapsed, len(failures), len(signatures)))
    for sig, seeds_of in sorted(signatures.items()):
        print("  %-70s seeds %s" % (sig, ",".join(map(str, seeds_of[:8]))))
    if failures and args.minimize:
        for d in minimize_and_report(args, failures):
            print("finding: %s" % d)
    if failures and args.ci:
        print("\nReproduce and shrink one: %s --bin %s --seeds N --steps %d --minimize%s" %
              (os.path.relpath(__file__), args.bin, args.steps, " --all" if args.all else ""))
    return 1 if failures else 0


def cmd_replay(args):
    os.makedirs(args.out, exist_ok=True)
    lines = trace_lines(open(args.replay).read())
    work = tempfile.mkdtemp(prefix="replay-", dir=args.out)
    outcome = replay(args, lines, work, args.timeout)
    print("%s: %s" % (args.replay, outcome.signature or "ok"))
    if outcome.failed:
        print(describe(outcome, work))
        if args.minimize:
            m = Minimizer(args, outcome.signature, work, min(args.timeout, 20 if outcome.kind == "hang" else 60))
            lines = m.run(lines, time.time() + args.min_minutes * 60)
            print("%d lines after %d trials" % (len(lines), m.count))
            print("finding: %s" % write_finding(args, outcome, lines, os.path.basename(args.replay), "-"))
    return 1 if outcome.failed else 0


def main():
    default_bin = os.path.join(ROOT, "build-asan", "bin")
    if not os.path.isdir(default_bin):
        default_bin = os.path.join(ROOT, "build", "bin")
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", default=default_bin, help="the build's output folder (default: %(default)s)")
    p.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "kuvo4js-fuzz"),
                   help="where runs and findings go (default: %(default)s)")
    p.add_argument("--seeds", help="seeds to run, e.g. 1-8 or 3,5,9 (default: new seeds until --minutes ends)")
    p.add_argument("--seed-base", type=int, help="first seed when --seeds is not given (default: random)")
    p.add_argument("--minutes", type=float, default=0, help="run new seeds for this long")
    p.add_argument("--steps", type=int, default=600, help="fuzz steps per run (default: %(default)s)")
    p.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    p.add_argument("--timeout", type=float, default=120, help="seconds before a run counts as a hang")
    p.add_argument("--all", action="store_true", help="also make the calls of the known-fault families")
    p.add_argument("--skip", default="all",
                   help="known-fault families to leave out: all (default), or a comma list of their ids")
    p.add_argument("--leaks", action="store_true", help="count leaks at exit as failures")
    p.add_argument("--keep", action="store_true", help="keep the folders of runs that passed")
    p.add_argument("--minimize", action="store_true", help="shrink each distinct failure into a reproducer")
    p.add_argument("--min-minutes", type=float, default=10, help="time limit of one shrinking (default: %(default)s)")
    p.add_argument("--modules", default="auto",
                   help="native modules to fuzz beside kuvo4: auto (every one beside the launcher), none, "
                        "or a comma list of paths")
    p.add_argument("--ci", action="store_true", help="report each failure in full; exit 1 on any")
    p.add_argument("--replay", help="run a trace or reproducer file instead of fuzzing")
    args = p.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.out = os.path.abspath(args.out)
    if not os.path.exists(os.path.join(args.bin, "kuvo4js-host")):
        p.error("no kuvo4js-host in %s: build first" % args.bin)
    if args.modules == "auto":
        args.module_list = native_modules(args.bin)
    elif args.modules == "none":
        args.module_list = []
    else:
        args.module_list = [os.path.abspath(m) for m in args.modules.split(",") if m]
    if not args.seeds and not args.minutes and not args.replay:
        p.error("give --seeds, --minutes or --replay")
    sys.exit(cmd_replay(args) if args.replay else cmd_fuzz(args))


if __name__ == "__main__":
    main()
