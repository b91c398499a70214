#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole user journeys with the real suite: real engine, real session bus, a virtual X display, driven
through the accessibility bus on a fixture home (see run_e2e.sh).

1. First launch: scan, with the no-status-area notice up; Return to dismiss it (and Return and Space after it)
   cleans nothing; Ctrl+1, Tab to "Clean internet issues" and Space opens its page with the keyboard on it,
   and Escape gives the keyboard back; the five recommendations are named by what they clean;
   the home counts equal the engine's own preview of the same home; Trash is unticked
   for one-click maintenance; Fix Issues removes the ticked categories and leaves the trash and the
   (unticked by default) browser data byte-identical; the window is closed (its alert answered) and
   brought back by starting the program again (a virtual display has no status area); Quit from the
   window's menu, opened and chosen through the accessibility bus, ends the window and every program of
   the suite it started. No file
   outside the data directory changed except what the clean was meant to remove.
2. A later launch: no scan of its own, the stored selection is restored; the user's scan counts the
   trash again, and it is cleaned from its own page.
Screenshots of every step go to the artifact folder as journey-*.png.
"""
import ctypes
import hashlib
import json
import os
import sqlite3
import subprocess
import sys
import time

import pyatspi

import e2e
from e2e import act, find, key, log, press, wait_for

HOME = os.environ["HOME"]
DATA_DIR = os.path.join(os.environ["XDG_DATA_HOME"], "Kalu Software", "Kalu TAVI")
ENGINE = os.path.join(e2e.BUNDLE, "Contents", "MacOS", "Kalu Sweep Agent.app", "Contents", "MacOS",
                      "Kalu Sweep Agent")
PROFILE = os.path.join(HOME, ".mozilla", "firefox", "journey.default-release")
BROWSER_FILES = [os.path.join(PROFILE, name) for name in ("places.sqlite", "cookies.sqlite")]
TRASH = os.path.join(os.environ["XDG_DATA_HOME"], "Trash")
XBEL = os.path.join(os.environ["XDG_DATA_HOME"], "recently-used.xbel")
APP_JUNK = os.path.join(os.environ["XDG_CONFIG_HOME"], "someeditor", "Cache")


def screenshot(name):
    e2e.screenshot("journey-" + name)


def make_fixture():
    """Junk in the cache, an application's own cache, three trash items, a recent document and a Firefox
    profile with history and cookies."""
    for path, count in ((os.path.join(os.environ["XDG_CACHE_HOME"], "thumbnails/normal"), 6),
                        (os.path.join(os.environ["XDG_CACHE_HOME"], "someapp"), 4), (APP_JUNK, 2)):
        os.makedirs(path)
        for i in range(count):
            with open(os.path.join(path, f"item{i}"), "wb") as f:
                f.write(os.urandom(3000))
    os.makedirs(os.path.join(TRASH, "files"))
    os.makedirs(os.path.join(TRASH, "info"))
    for i in range(3):
        with open(os.path.join(TRASH, "files", f"old{i}.txt"), "w") as f:
            f.write("deleted earlier\n" * 50)
        with open(os.path.join(TRASH, "info", f"old{i}.txt.trashinfo"), "w") as f:
            f.write(f"[Trash Info]\nPath={HOME}/old{i}.txt\nDeletionDate=2026-01-01T10:00:00\n")
    document = os.path.join(HOME, "Documents", "report.txt")
    os.makedirs(os.path.dirname(document))
    with open(document, "w") as f:
        f.write("a document\n")
    with open(XBEL, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"'
                ' xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">\n'
                f'<bookmark href="file://{document}" added="2026-01-01T10:00:00Z"'
                ' modified="2026-01-01T10:00:00Z" visited="2026-01-01T10:00:00Z"><info>'
                '<metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>'
                '<bookmark:applications><bookmark:application name="gedit" exec="&apos;gedit %u&apos;"'
                ' modified="2026-01-01T10:00:00Z" count="1"/></bookmark:applications></metadata></info>'
                '</bookmark>\n</xbel>\n')
    os.makedirs(PROFILE)
    with open(os.path.join(HOME, ".mozilla", "firefox", "profiles.ini"), "w") as f:
        f.write("[Profile0]\nName=default-release\nIsRelative=1\nPath=journey.default-release\n")
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "..", "..", "bench", "browser-fixture.py"),
                    "firefox", BROWSER_FILES[0], "20", "40", "2", "10"], check=True)
    db = sqlite3.connect(BROWSER_FILES[1])
    db.execute("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '',"
               " name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER,"
               " creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER)")
    db.executemany("INSERT INTO moz_cookies (name, value, host) VALUES (?, ?, ?)",
                   [("sid", "1", ".a.example"), ("pref", "2", ".b.example")])
    db.commit()
    db.close()


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def hashes():
    """Every file under the home, outside the data directory and the runtime folder."""
    found = {}
    for root, dirs, files in os.walk(HOME):
        dirs[:] = [d for d in dirs
                   if os.path.join(root, d) not in (DATA_DIR, os.environ["XDG_RUNTIME_DIR"])]
        for name in files:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                found[path] = digest(path)
    return found


def engine_preview():
    out = subprocess.run([ENGINE, "--preview", "--json"], capture_output=True, text=True)
    if out.returncode not in (0, 1):
        raise RuntimeError(f"engine preview failed: {out.stderr}")
    return json.loads(out.stdout)


def label(description, visible=True):
    node = find("label", description=description, visible=visible)
    return None if node is None else node.name


# Home row → the engine's key for it.
HOME_ROWS = {"Junk Files result": "Junk Files", "Internet Issues result": "Internet Issues Count",
             "System History result": "System History Count", "Trash Files result": "Trash Files Count",
             "Application Junk Files result": "Application Junks Count"}


def window_ids():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kalu TAVI$"],
                         capture_output=True, text=True)
    return [int(w) for w in out.stdout.split()]


def close_window(window):
    """What a window manager's close button does: WM_DELETE_WINDOW sent to the window."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay(display)


def suite_processes():
    """Processes running one of the suite's programs."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if exe.startswith(os.path.realpath(e2e.BUNDLE)) and state != "Z":
            found.append((int(pid), exe))
    return found


def return_at_the_notice_cleans_nothing(before):
    """A virtual display has no status area: the first start says so once, during its scan. Return to
    dismiss the notice, when the home page behind it already offers Fix Issues, and the Returns and Spaces
    after it, must clean nothing."""
    wait_for("the no-status-area notice", lambda: find("push button", "OK"), 30)
    screenshot("01-no-status-area-notice.png")
    wait_for_home(90)
    if label("Status") != "Scanning Completed - Fix Issues":
        raise RuntimeError(f"the home page offers no Fix Issues but {label('Status')!r}")
    screenshot("01b-home-behind-the-notice.png")
    key("Return")
    wait_for("Return to dismiss the notice", lambda: find("push button", "OK") is None, 10)
    for name in ("Return", "space", "KP_Enter"):
        key(name)
    time.sleep(5.0)  # a clean would have removed files by now
    after = hashes()
    changed = sorted(p for p in before if after.get(p) != before[p])
    if changed:
        raise RuntimeError(f"key presses nobody aimed at a control removed or changed {changed}")
    if os.path.exists(os.path.join(DATA_DIR, "cleanDetails.json")):
        raise RuntimeError("key presses nobody aimed at a control started a clean")
    log("Return and Space at the notice and after it cleaned nothing")


def wait_for_home(timeout):
    texts = {"Do TAVI", "Scanning Completed - Fix Issues"}
    wait_for("the home page", lambda: label("Status") in texts, timeout)


def start_front_end(env):
    front = subprocess.Popen([e2e.FRONT_END], env=env)
    log(f"started the front end, pid {front.pid}")
    return front


def checked(role, name):
    node = wait_for(f"{role} '{name}'", lambda: find(role, name), 15)
    return node.getState().contains(pyatspi.STATE_CHECKED)


def first_launch(env):
    make_fixture()
    before = hashes()
    expected = engine_preview()
    log("engine preview: " + ", ".join(f"{key}={expected[key]}" for key in HOME_ROWS.values()))
    if "0" in (expected["Junk Files Count"], expected["Trash Files Count"], expected["Application Junks Count"]):
        raise RuntimeError("the fixture has no junk, no trash or no application junk")

    front = start_front_end(env)
    wait_for("the front end on the accessibility bus", e2e.application, 30)
    return_at_the_notice_cleans_nothing(before)
    screenshot("02-home-after-scan.png")

    # The keyboard path to a row's page, as a keyboard user takes it; the page gives the keyboard back.
    wait_for("the main window to have the keyboard",
             lambda: (lambda w: w is not None and w.name == "Kalu TAVI")(e2e.active_window()), 10)
    key("ctrl+1")
    e2e.overlay_takes_the_keyboard("Clean internet issues", "Cookies")  # the cache, empty, is disabled

    # What was found: five recommendations, each named by what it cleans.
    press("push button", "Recommendations")
    page = wait_for("the recommendations page",
                    lambda: (lambda w: w if w is not None and w.name == "Recommendations" else None)(
                        e2e.active_window()), 15)
    offered = sorted(node.name for node in e2e.walk(page) if node.getRoleName() == "push button"
                     and e2e.showing(node) and node.name.startswith(("Clean ", "Scan ")))
    named = sorted(["Clean junk files", "Clean internet issues", "Clean system history", "Clean trash files",
                    "Clean application junk files"])
    if offered != named:
        raise RuntimeError(f"the recommendations offer {offered}")
    screenshot("02b-recommendations.png")
    press("push button", "Close")
    wait_for("the overlay to close", lambda: not e2e.showing(page), 15)
    for row, count in HOME_ROWS.items():
        shown = label(row)
        log(f"{row}: {shown!r} (engine {expected[count]!r})")
        if shown != expected[count]:
            raise RuntimeError(f"{row} shows {shown!r}, the engine counts {expected[count]!r}")

    # One-click selection: internet issues are unticked by default; untick the trash as well.
    wait_for("Settings enabled", lambda: find("push button", "Settings").getState().contains(
        pyatspi.STATE_ENABLED), 20)
    press("push button", "Settings")
    press("page tab", "One Click")
    if checked("check box", "Internet Issues"):
        raise RuntimeError("internet issues are ticked by default")
    find("check box", "Trash Files").queryAction().doAction(0)
    wait_for("Trash Files unticked", lambda: not checked("check box", "Trash Files"), 10)
    screenshot("03-one-click-selection.png")
    press("push button", "Apply")
    wait_for("the saved alert", lambda: find("push button", "OK"), 15)
    press("push button", "OK")
    wait_for("the overlay to close", lambda: find("push button", "Apply") is None, 15)

    press("push button", "Fix Issues")
    # The one-click page marks each ticked category "Cleaned" (and the window goes back home after it).
    statuses = ("Junk Files status", "System History status")
    wait_for("the run to finish", lambda: all(label(s, visible=False) == "Cleaned" for s in statuses), 60)
    screenshot("04-fix-issues-cleaned.png")
    for status in statuses + ("Trash Files status",):
        log(f"{status}: {label(status, visible=False)!r}")
    if label("Trash Files status", visible=False) == "Cleaned":
        raise RuntimeError("the unticked trash is shown cleaned")
    wait_for_home(30)
    screenshot("05-home-after-fix-issues.png")

    # On disk: the junk and the recent document are gone, the trash and the browser data are as they were.
    after = hashes()
    cache = os.environ["XDG_CACHE_HOME"]
    junk = {p for p in before if p.startswith((cache + "/", APP_JUNK + "/"))}
    left = sorted(p for p in junk if os.path.exists(p))
    if left:
        raise RuntimeError(f"junk left: {left}")
    with open(XBEL) as f:
        if "report.txt" in f.read():
            raise RuntimeError("the recent document is still listed")
    for path in BROWSER_FILES:
        if after.get(path) != before[path]:
            raise RuntimeError(f"{path} changed though internet issues were unticked")
    if len(os.listdir(os.path.join(TRASH, "files"))) != 3:
        raise RuntimeError("the unticked trash was emptied")
    meant = junk | {XBEL}
    changed = sorted(p for p in before if p not in meant and after.get(p) != before[p])
    if changed:
        raise RuntimeError(f"files outside the data directory changed: {changed}")
    created = sorted(p for p in after if p not in before)
    log("created outside the data directory: " + ", ".join(os.path.relpath(p, HOME) for p in created))

    # Closing the window keeps the program running and says so.
    windows = window_ids()
    if not windows:
        raise RuntimeError("no visible main window")
    close_window(windows[0])
    alert = wait_for("the close alert", lambda: find("push button", "OK"), 15)
    screenshot("06-close-alert.png")
    alert.queryAction().doAction(0)
    wait_for("the window to hide", lambda: not window_ids(), 15)
    if front.poll() is not None:
        raise RuntimeError("closing the window ended the program")
    screenshot("07-window-closed.png")

    # No status area here: starting the program again brings the running window back.
    second = start_front_end(env)
    if second.wait(15) != 0:
        raise RuntimeError("the second start failed")
    wait_for("the window to come back", window_ids, 15)
    wait_for_home(15)
    screenshot("08-reopened.png")

    # Quit from the window's menu, as an assistive tool chooses it.
    act(wait_for("the main menu button", lambda: find("push button", "Main menu"), 10), "Press")
    item = wait_for("the menu item Quit Kalu TAVI", lambda: find("menu item", "Quit Kalu TAVI"), 10)
    screenshot("09-main-menu.png")
    act(item, "Press")
    front.wait(15)
    log(f"the front end exited with {front.returncode}")
    # The window started the engine, the online agent and (at Apply) the schedule helper: Quit ends them.
    try:
        wait_for("every program the window started to end with it", lambda: not suite_processes(), 15)
    except TimeoutError:
        raise RuntimeError(f"Quit left running: {suite_processes()}")
    log("every process of the suite ended with the window")
    final = hashes()
    changed = sorted(p for p in before if p not in meant and final.get(p) != before[p])
    if changed:
        raise RuntimeError(f"files outside the data directory changed by the end: {changed}")


def later_launch(env):
    trash = os.path.join(TRASH, "files")
    front = start_front_end(env)
    wait_for("the front end on the accessibility bus", e2e.application, 30)
    # No scan of its own: the home page comes straight up with the last scan's figures, waiting for the user.
    wait_for("the home page of a later launch", lambda: label("Status") == "Do TAVI", 30)
    time.sleep(3.0)  # a scan would show its page by now
    if find("label", description="Currently scanning") is not None:
        raise RuntimeError("a later launch scanned on its own")
    if len(os.listdir(trash)) != 3:
        raise RuntimeError("the trash changed without a request")
    when = label("When the last scan ran")
    log(f"later launch: {when!r}, trash {label('Trash Files result')!r}, junk {label('Junk Files result')!r}")
    if not when.startswith("Results of the last scan, ") or label("Trash Files result") != "3":
        raise RuntimeError("a later launch does not show the last scan's figures with its time")
    if label("Junk Files result") != "0":
        raise RuntimeError("the junk the first launch cleaned is shown again")
    screenshot("09-later-launch-home.png")

    press("push button", "Settings")
    press("page tab", "One Click")
    restored = {name: checked("check box", name) for name in
                ("Junk Files", "Internet Issues", "System History", "Trash Files", "Application Junk Files")}
    log(f"restored selection: {restored}")
    if restored["Trash Files"] or restored["Internet Issues"] or not restored["Junk Files"]:
        raise RuntimeError(f"the stored selection was not restored: {restored}")
    screenshot("10-selection-restored.png")
    press("push button", "Close")
    wait_for("the overlay to close", lambda: find("push button", "Apply") is None, 15)

    # With nothing counted yet, the maintenance button scans; then the trash is cleaned from its own page.
    press("push button", "One Click Maintenance")
    wait_for("the scanning page", lambda: find("label", description="Currently scanning"), 15)
    wait_for_home(60)
    if label("Trash Files result") != "3":
        raise RuntimeError(f"the scan counts {label('Trash Files result')!r} trash items, not 3")
    screenshot("11-later-scan.png")
    press("push button", "Clean trash files")
    clean = wait_for("the trash page", lambda: find("push button", "Clean"), 15)
    screenshot("12-trash-page.png")
    clean.queryAction().doAction(0)
    wait_for("the trash to be emptied", lambda: not os.listdir(trash), 30)
    wait_for("the trash page to report the clean", lambda: find("push button", "Cancel") is None, 30)
    log(f"trash page after the clean: {label('Trash Files clean status', visible=False)!r}, count {label('Trash files count', visible=False)!r}")
    screenshot("13-trash-cleaned.png")
    for path in BROWSER_FILES:
        if not os.path.exists(path):
            raise RuntimeError(f"{path} went with the trash")
    front.terminate()
    front.wait(15)
    e2e.stop_companions()


def main():
    os.makedirs(e2e.ARTIFACTS, exist_ok=True)
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    env.pop("QT_QPA_PLATFORM", None)
    try:
        wait_for("the accessibility bus", lambda: pyatspi.Registry.getDesktop(0) is not None, 10)
        log("journey 1: first launch")
        first_launch(env)
        log("journey 2: a later launch")
        later_launch(env)
        log("passed")
        return 0
    except Exception as error:
        return e2e.failed(error, "journey-failure.png")
    finally:
        for pid, _ in suite_processes():
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        e2e.stop_companions()
        bus.terminate()


if __name__ == "__main__":
    sys.exit(main())
