#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real front end through the accessibility bus and saves screenshots.

Runs inside a virtual display and a private session bus (see run_e2e.sh): starts the accessibility
bus and the front end, waits for the scanning page and then the home page of the first launch, opens
the settings, memory and all-tools pages in the overlay window and one area page, and saves a
screenshot of each state in the artifact folder.
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

BUNDLE, ARTIFACTS = sys.argv[1], sys.argv[2]
FRONT_END = os.path.join(BUNDLE, "Contents", "MacOS", "Kalu TAVI")
COMPANIONS = ["Kalu-Software.KaluSweepAgent", "Kalu-Software.OnlineCommunication",
              "Kalu-Software.KaluTAVIScheduleHelper", "Kalu-Software.KaluTAVI"]


def log(message):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = predicate()
        except Exception:  # the accessibility tree changes under our feet
            found = None
        if found:
            return found
        time.sleep(0.25)
    raise TimeoutError(f"timed out after {timeout} s waiting for {what}")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Kalu TAVI":
            return app
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(role, name=None, description=None, visible=True):
    """The first showing node of the role with that name, or with that description (text fields: their
    name is the text they show)."""
    app = application()
    if app is None:
        return None
    for node in walk(app):
        try:  # a node may vanish while the tree is read
            if node.getRoleName() != role or (visible and not showing(node)):
                continue
            if (name is not None and node.name == name) or (
                    description is not None and node.description == description):
                return node
        except Exception:
            continue
    return None


def press(role, name):
    node = wait_for(f"{role} '{name}'", lambda: find(role, name), 15)
    node.queryAction().doAction(0)
    log(f"pressed {name}")


def screenshot(name):
    time.sleep(0.8)  # let the last repaint reach the screen
    path = os.path.join(ARTIFACTS, name)
    subprocess.run(["import", "-window", "root", path], check=True)
    log(f"saved {path}")


def failed(error, picture):
    """Reports a failure with a screenshot of the moment; the exit status of a failed run."""
    log(f"FAILED: {error}")
    try:
        screenshot(picture)
    except Exception:
        pass
    return 1


def bus_pid(name):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          "string:" + name], capture_output=True, text=True)
    for word in out.stdout.split():
        if word.isdigit():
            return int(word)
    return None


def stop_companions():
    # The engine and the agents outlive the front end by design; end the ones this run started.
    for name in COMPANIONS:
        pid = bus_pid(name)
        subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=" + name, "/com/KaluTAVI/Application",
                        "com.KaluTAVI.Application.Terminate"], capture_output=True)
        if pid:
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and os.path.exists(f"/proc/{pid}"):
                time.sleep(0.1)
            if os.path.exists(f"/proc/{pid}"):
                os.kill(pid, signal.SIGKILL)


def main():
    os.makedirs(ARTIFACTS, exist_ok=True)
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    env.pop("QT_QPA_PLATFORM", None)
    front = None
    try:
        time.sleep(1.0)
        front = subprocess.Popen([FRONT_END], env=env)
        log(f"started the front end, pid {front.pid}")
        wait_for("the front end on the accessibility bus", application, 30)

        # A first launch starts with a scan.
        wait_for("the scanning page", lambda: find("label", description="Currently scanning"), 30)
        screenshot("scanning.png")

        # The engine answers and the home page follows; skipping ends a scan that takes too long.
        try:
            status = wait_for("the home page", lambda: find("label", description="Status"), 60)
        except TimeoutError:
            log("the scan did not finish in time; skipping it")
            press("push button", "Skip scan")
            status = wait_for("the home page", lambda: find("label", description="Status"), 20)
        texts = {"Do TAVI", "Scanning Completed - Fix Issues"}
        wait_for("the home page's status text", lambda: find("label", description="Status").name in texts, 20)
        log(f"status: {find('label', description='Status').name!r}")
        for field in ("Junk Files result", "Trash Files result", "Binary Cutter Files result"):
            node = find("label", description=field)
            if node is None:
                raise RuntimeError(f"home page without '{field}'")
            log(f"{field}: {node.name!r}")
        time.sleep(1.0)
        screenshot("home.png")

        # One overlay page: the settings.
        wait_for("the Settings button to be enabled",
                 lambda: (lambda b: b is not None and b.getState().contains(pyatspi.STATE_ENABLED))(
                     find("push button", "Settings")), 20)
        press("push button", "Settings")
        wait_for("the settings page", lambda: find("push button", "Apply"), 15)
        screenshot("overlay-settings.png")
        press("push button", "Automatic Maintenance")
        screenshot("overlay-settings-automatic.png")
        press("push button", "Close")
        wait_for("the overlay to close", lambda: find("push button", "Apply") is None, 15)

        press("push button", "System memory details")
        wait_for("the memory page", lambda: find("push button", "Optimize Memory"), 15)
        time.sleep(2.5)  # the page measures again every two seconds
        screenshot("overlay-memory.png")
        press("push button", "Close")
        wait_for("the overlay to close", lambda: find("push button", "Optimize Memory") is None, 15)

        press("push button", "All Tools")
        wait_for("the all-tools page", lambda: find("push button", "Go to Recover"), 15)
        screenshot("overlay-all-tools.png")
        press("push button", "Go to Recover")
        wait_for("the recover page", lambda: find("push button", "Recover Files"), 15)
        screenshot("recover.png")
        log("passed")
        return 0
    except Exception as error:  # report, keep what was captured, and fail
        return failed(error, "failure.png")
    finally:
        if front is not None and front.poll() is None:
            front.terminate()
            try:
                front.wait(10)
            except subprocess.TimeoutExpired:
                front.kill()
        stop_companions()
        bus.terminate()


if __name__ == "__main__":
    sys.exit(main())
