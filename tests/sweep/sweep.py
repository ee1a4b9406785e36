#!/usr/bin/env python3
"""Runs tests/sweep/sweep.js through the real launcher, one family of the script surface per run,
and judges each run: a sanitizer report, a crash, a hang or a run that did not finish is a fault,
named by the last calls of the run's call log. So is a world that could not be made whole (a
"sweep: cannot make ..." line of the script), a row of the Holders family or a read-back of the
EventFields family that answered wrong (a "sweep: row ..." line) and, with --floor, a run that
covered less than its family's floor (the ctest registrations in CMakeLists.txt hold each family's
floors).

  sweep.py --bin build-asan/bin                       every family, in parallel
  sweep.py --bin build-asan/bin --family Windows      one family (a comma list for several)
  sweep.py --bin build-asan/bin --family Xml --all    the calls of open faults too (OPEN_FAULTS)
  sweep.py --bin build-asan/bin --family Menus --floor objects=6,prototypes=3,calls=20000
  sweep.py --bin build-asan/bin --family Holders --leaks   with the leak checker (lsan.supp: leaks by design)

Each run works in its own folder under --out (the call log is `calls.log` there) and writes files
only there, its counts among them (`counts.txt`, which test.sh prints after each build's tests).
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SWEEP_JS = os.path.join(HERE, "sweep.js")
sys.path.insert(0, os.path.join(ROOT, "tests", "fuzz"))
import fuzz  # noqa: E402  (the fuzzer's run environment, launcher run, report reader and image)

DONE = "sweep: done"
COVERAGE_KINDS = ("world made in part", "below floor", "no counts")  # a run that covered less
COUNTS = re.compile(r"^sweep: counts (\{.*\})$", re.M)
CANNOT = re.compile(r"^sweep: cannot make .*$", re.M)
WRONG = re.compile(r"^sweep: row .*$", re.M)  # a row or read-back that answered wrong
# The counts a floor can name, in the order a summary shows them.
COUNT_NAMES = ["objects", "prototypes", "functions", "constructors", "methods", "setters", "getters", "readers",
               "attributes", "calls"]
FAMILIES = ["Module", "App", "Windows", "Controls", "Adapters", "Animation", "Values", "Xml", "Menus",
            "Events", "Layouts", "WebSocket", "Engine", "Holders", "EventFields"]


# ---- the working folder -------------------------------------------------------------------------------

# A host holding every control tag the stand-in makes (its class tables: platform/kuvo4/src/ctrls/
# SCtrlFactory.cpp and SWindowFactory.cpp), each named c_<tag>, with what makes it do something:
# items, templates, pages, a buddy.
ALL_LAYOUT = """<host title="all" width="640" height="480"><root>
<div name="c_div" pos="0,0,40,40"><button pos="0,0,10,10"/></div>
<scrollview name="c_scrollview" pos="40,0,80,40" viewSize="400,400"><window pos="0,0,300,300"/></scrollview>
<osrPanel name="c_osrPanel" pos="80,0,120,40"/>
<ItemPanel name="c_ItemPanel" pos="120,0,160,40" skin="sk"/>
<img name="c_img" pos="160,0,200,40" skin="sk"/>
<animateimg name="c_animateimg" pos="200,0,240,40" autoStart="1"/>
<progress name="c_progress" pos="240,0,280,40" min="0" max="100" value="5"/>
<icon name="c_icon" pos="280,0,320,40"/>
<stack name="c_stack" pos="320,0,360,40" curSel="0"><window name="s0"/><window name="s1"/></stack>
<listbox name="c_listbox" pos="0,40,80,120" itemHeight="20"><items><item text="a" data="7"/><item text="b"/></items></listbox>
<combobox name="c_combobox" pos="80,40,160,60"><items><item text="a"/><item text="b"/></items></combobox>
<comboview name="c_comboview" pos="160,40,240,60"/>
<treectrl name="c_treectrl" pos="240,40,320,120" indent="16" checkBox="1"/>
<listview name="c_listview" pos="0,120,160,240" itemHeight="20"><template><text name="t" pos="0,0,-0,-0"/></template></listview>
<mclistview name="c_mclistview" pos="160,120,320,240" headerHeight="20"><template><text name="t" pos="0,0,-0,-0"/></template></mclistview>
<tileview name="c_tileview" pos="320,120,480,240" itemHeight="40" itemWidth="40"><template><text name="t"/></template></tileview>
<treeview name="c_treeview" pos="480,120,640,240" itemHeight="20"><template><text name="t"/></template></treeview>
<header name="c_header" pos="0,240,160,260"><items><item width="40">a</item><item weight="1">b</item></items></header>
<edit name="c_edit" pos="160,240,240,260" cueText="c">e</edit>
<richedit name="c_richedit" pos="240,240,320,300" multiLines="1">r</richedit>
<hotkey name="c_hotkey" pos="320,240,400,260"/>
<dateTimePicker name="c_dateTimePicker" pos="400,240,480,260" time="2024-05-06 07:08:09"/>
<text name="c_buddy" pos="480,240,520,260"/>
<spinButton name="c_spinButton" pos="520,240,540,260" min="0" max="9" buddy="c_buddy"/>
<tabctrl name="c_tabctrl" pos="0,300,200,400" tabWidth="40"><page name="c_page" title="a"><button pos="0,0,9,9"/></page><page title="b"/></tabctrl>
<button name="c_button" id="11" pos="200,300,260,330" text="b"/>
<check name="c_check" pos="260,300,320,330"/>
<radio name="c_radio" pos="320,300,380,330"/>
<text name="c_text" pos="380,300,440,330" text="t"/>
<window name="c_window" pos="440,300,500,330"/>
</root></host>"""

DLG_LAYOUT = """<host title="d" width="320" height="120"><root><text id="10" pos="10,10,-10,40" text="t"/>
<button id="1" pos="10,60,150,100" text="ok"/><button id="2" pos="160,60,-10,100" text="cancel"/>
<edit name="name" pos="10,40,100,55"/></root></host>"""

MENU = """<menu><item id="10" text="Open" check="1"/><sep/><item text="Recent"><item id="20">a.txt</item></item>
<item id="2" text="Quit"/></menu>"""

# A host of a parent holding a button: the fresh windows of the Holders family, and its probe.
PAIR_LAYOUT = """<host title="pair" width="100" height="80"><root><div name="parent" pos="0,0,60,60">
<button name="w" pos="0,0,20,20"/></div></root></host>"""

# The stage of the EventFields family: each window that raises an event with a field that takes an
# object, in a parent of its own, with the layout's named handler for that event; and a second spin
# button, whose event lends the text that some rounds set into the first one's.
FIELDS_LAYOUT = """<host title="fields" width="400" height="300"><root>
<div name="p_lender" pos="300,0,400,40"><spinButton name="lender" pos="0,0,20,40" min="0" max="10" value="3"/></div>
<div name="p_spin" pos="0,0,100,40"><text name="buddy" pos="0,0,40,20"/>
<spinButton name="spin" pos="50,0,70,40" min="0" max="10" value="3" buddy="buddy"
 on_spin_valuetostring="sweepFieldByAttribute"/></div>
<div name="p_anim" pos="100,0,160,40"><window name="anim" pos="0,0,40,40" on_animation_start="sweepFieldByAttribute"
 on_animation_repeat="sweepFieldByAttribute" on_animation_stop="sweepFieldByAttribute"/></div>
<div name="p_group" pos="160,0,260,40"><radiogroup name="group" pos="0,0,100,40"
 on_radiogroup_check_changed="sweepFieldByAttribute">
<radio name="r1" pos="0,0,40,20"/><radio name="r2" pos="50,0,90,20"/></radiogroup></div>
<div name="p_listview" pos="0,40,100,140"><listview name="listview" pos="0,0,-0,-0" itemHeight="20"
 on_event_of_panel="sweepFieldByAttribute"><template><text name="t" pos="0,0,-0,-0"/></template></listview></div>
<div name="p_treeview" pos="100,40,200,140"><treeview name="treeview" pos="0,0,-0,-0" itemHeight="20"
 on_event_of_panel="sweepFieldByAttribute"><template><text name="t"/></template></treeview></div>
<div name="p_tileview" pos="200,40,300,140"><tileview name="tileview" pos="0,0,-0,-0" itemHeight="40" itemWidth="40"
 on_event_of_panel="sweepFieldByAttribute"><template><text name="t"/></template></tileview></div>
<div name="p_mclistview" pos="0,140,160,240"><mclistview name="mclistview" pos="0,0,-0,-0" headerHeight="20"
 on_event_of_panel="sweepFieldByAttribute"><template><text name="t" pos="0,0,-0,-0"/></template></mclistview></div>
</root></host>"""

SKIN = """<imglist states="2" src="png:x" width="1" height="2"/>"""


def make_fixtures(work):
    png = fuzz.tiny_png()
    files = {
        "layout/all": ALL_LAYOUT, "layout/dlg": DLG_LAYOUT, "layout/pair": PAIR_LAYOUT, "menu/main": MENU,
        "animator/short": "<IntAnimator duration='10' from='0' to='10' interpolator='accelerate'/>",
        "animator/loop": "<FloatAnimator duration='5' from='0' to='1' repeatCount='-1' repeatMode='reverse'/>",
        "anim/fade": "<alpha duration='10' fromAlpha='1' toAlpha='0'/>",
        "anim/twice": "<alpha duration='10' fromAlpha='1' toAlpha='0' repeatCount='1'/>",
        "layout/fields": FIELDS_LAYOUT,
        "skin/sk": SKIN, "main.xml": DLG_LAYOUT,
    }
    for name, text in files.items():
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    for name in ("png/x", "x.png"):
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)
    with zipfile.ZipFile(os.path.join(work, "res.zip"), "w") as z:
        z.writestr("png/x", png)
        z.writestr("layout/dlg", DLG_LAYOUT)


# ---- one run -----------------------------------------------------------------------------------------------

class Result:
    def __init__(self, family, kind, text, summary, counts, seconds, work):
        self.family = family
        self.kind = kind  # "ok", or what went wrong
        self.text = text  # the report and the last calls
        self.summary = summary  # the script's summary lines
        self.counts = counts  # the line of counts against the floors
        self.seconds = seconds
        self.work = work


def tail_lines(path, n):
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        size = f.tell()
        f.seek(max(0, size - 64 * 1024))
        return f.read().decode("utf-8", "replace").splitlines()[-n:]


def run_family(args, family):
    work = os.path.join(args.out, family)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    make_fixtures(work)
    shutil.copy(SWEEP_JS, os.path.join(work, "sweep.js"))
    log = os.path.join(work, "calls.log")
    env = fuzz.run_env(args, {"KUVO_SWEEP_FAMILY": family, "KUVO_SWEEP_LOG": log,
                              "KUVO_SWEEP_SKIP": "none" if args.all else "known",
                              "KUVO_SWEEP_ONLY": args.only, "KUVO_SWEEP_PAIRS": "0" if args.no_pairs else "1"})
    if args.leaks and "LSAN_OPTIONS" not in env:
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(HERE, "lsan.supp")
    if "TSAN_OPTIONS" not in env:
        env["TSAN_OPTIONS"] = "halt_on_error=1:second_deadlock_stack=1:suppressions=" + \
            os.path.join(ROOT, "tests", "tsan.supp")
    started = time.time()
    stdout, stderr, rc, timed_out = fuzz.run_launcher(args, work, "sweep.js", env, args.timeout)
    seconds = time.time() - started
    summary = [l for l in stdout.splitlines() if l.startswith("sweep: done") or l.startswith("  ")]
    kind, report = judge(stderr, stdout, rc, timed_out)
    counts = COUNTS.search(stdout)
    counts = json.loads(counts.group(1)) if counts else None
    floors = {} if args.only else args.floor
    if kind == "ok":
        kind, report = judge_counts(counts, floors)
    counts_line = "%s: %s" % (family, show_counts(counts, floors))
    with open(os.path.join(work, "counts.txt"), "w") as f:
        f.write("sweep counts " + counts_line + "\n")
    text = ""
    if kind in COVERAGE_KINDS:
        text = report
    elif kind != "ok":
        last = tail_lines(log, args.last)
        text = report + "\n  last calls (the fault is in the last one):\n" + "\n".join("    " + l[:300] for l in last)
    return Result(family, kind, text, summary, counts_line, seconds, work)


def judge(stderr, stdout, rc, timed_out):
    """("ok", "") or (what went wrong, the start of its report)."""
    tsan = re.search(r"WARNING: ThreadSanitizer: .*", stderr)
    if tsan and not timed_out:
        return "tsan " + tsan.group(0)[len("WARNING: ThreadSanitizer: "):], head(stderr[tsan.start():])
    outcome = fuzz.classify(stderr, stdout, rc, timed_out, DONE)
    wrong = WRONG.findall(stderr)
    if wrong and outcome.kind in ("ok", "exit"):
        return "wrong answer", "\n".join("  " + l[:300] for l in wrong)
    cannot = CANNOT.findall(stderr)
    # a world made in part: its lines say more than the exit they may have led to
    if cannot and outcome.kind in ("ok", "exit"):
        report = "\n".join("  " + l[:300] for l in cannot)
        if outcome.kind == "exit":
            rest = "\n".join(l for l in outcome.report.splitlines() if not CANNOT.match(l))
            report += "\n  and then %s:\n%s" % (outcome.signature, head(rest, 10))
        return "world made in part", report
    if outcome.kind == "ok":
        return "ok", ""
    return outcome.signature, head(outcome.report)


def judge_counts(counts, floors):
    """("ok", "") or ("below floor", which counts are below their floors)."""
    if counts is None:
        return "no counts", "  the script printed no line of counts"
    below = ["  %s: %d, under its floor of %d" % (name, counts.get(name, 0), floor)
             for name, floor in floors.items() if counts.get(name, 0) < floor]
    if below:
        return "below floor", "\n".join(below)
    return "ok", ""


def show_counts(counts, floors):
    if counts is None:
        return "no counts"
    shown = []
    for name in COUNT_NAMES:
        if counts.get(name) or name in floors:
            shown.append("%d %s" % (counts.get(name, 0), name) +
                         (" (floor %d)" % floors[name] if name in floors else ""))
    return ", ".join(shown)


def head(report, n=40):
    return "\n".join("  " + l[:300] for l in report.splitlines()[:n])


# ---- main ------------------------------------------------------------------------------------------------

def parse_floors(text):
    """"objects=40,calls=125000" as a dict; argparse's type."""
    floors = {}
    for part in filter(None, text.split(",")):
        name, _, value = part.partition("=")
        if name not in COUNT_NAMES or not value.isdigit():
            raise argparse.ArgumentTypeError("a floor is NAME=N with NAME one of %s: %r" % (COUNT_NAMES, part))
        floors[name] = int(value)
    return floors


def main():
    default_bin = os.path.join(ROOT, "build-asan", "bin")
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", default=default_bin, help="the build's output folder (default: %(default)s)")
    p.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "kuvo4js-sweep"),
                   help="where runs go (default: %(default)s)")
    p.add_argument("--family", default="all", help="families to run: all, or a comma list of %s" % FAMILIES)
    p.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    p.add_argument("--timeout", type=float, default=900, help="seconds before a run counts as a hang")
    p.add_argument("--all", action="store_true", help="also make the calls of open faults (OPEN_FAULTS)")
    p.add_argument("--leaks", action="store_true", help="count leaks at exit as faults")
    p.add_argument("--only", default="", help="sweep only the callables whose label this regular expression finds")
    p.add_argument("--no-pairs", action="store_true", help="no pairs of positions at once (a third fewer calls)")
    p.add_argument("--last", type=int, default=3, help="calls of the log to show for a fault")
    p.add_argument("--floor", type=parse_floors, default={},
                   help="the least counts a run passes with, as objects=N,prototypes=N,calls=N (names: %s); "
                        "not held with --only" % ", ".join(COUNT_NAMES))
    args = p.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.out = os.path.abspath(args.out)
    families = FAMILIES if args.family == "all" else [f for f in args.family.split(",") if f]
    for f in families:
        if f not in FAMILIES:
            p.error("no family %s" % f)
    if args.floor and len(families) != 1:
        p.error("--floor is one family's: give one --family")
    if not os.path.exists(os.path.join(args.bin, "kuvo4js-host")):
        p.error("no kuvo4js-host in %s: build first" % args.bin)
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for r in pool.map(lambda f: run_family(args, f), families):
            verdict = "clean" if r.kind == "ok" else ("FAILED: " if r.kind in COVERAGE_KINDS else "FAULT ") + r.kind
            print("%s: %s in %.0f s" % (r.family, verdict, r.seconds), flush=True)
            for line in r.summary:
                print("  " + line.strip(), flush=True)
            print("  sweep counts " + r.counts, flush=True)
            if r.kind != "ok":
                failed += 1
                print(r.text, flush=True)
                print("  run folder: %s" % r.work, flush=True)
    print("%d passed, %d failed" % (len(families) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
