#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real front end through the accessibility bus and saves screenshots.

Runs inside a virtual display and a private session bus (see run_e2e.sh): starts the accessibility
bus and the front end, waits for the scanning page and then the home page of the first launch, opens
the settings, memory and all-tools pages in the overlay window and one area page, and saves a
screenshot of each state in the artifact folder. On the way it checks what keyboard and assistive-tool
users get: an overlay page opened from the keyboard takes it and gives it back, the settings tabs say
which is selected, the automatic-maintenance switch and the schedule choices act on a tool's press as on a
click, the main menu opens on a tool's press with its items in the tree, the recommendation buttons say
what they do, and the home headers' tool tips read right.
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


def act(node, action):
    """An assistive tool's action on a control, by the action's name ("Press", "Toggle")."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise RuntimeError(f"{node.getRoleName()} '{node.name}' offers {names}, not {action}")
    actions.doAction(names.index(action))
    log(f"{action} on {node.name}")


def has(node, state):
    return node.getState().contains(state)


def key(name):
    """A key press as the keyboard gives it, to whatever window has the keyboard."""
    subprocess.run(["xdotool", "key", name], check=True)


def window_of(node):
    """The window (a child of the application) a node is in."""
    while node is not None:
        parent = node.parent
        if parent is not None and parent.getRole() == pyatspi.ROLE_APPLICATION:
            return node
        node = parent
    return None


def active_window():
    app = application()
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and has(window, pyatspi.STATE_ACTIVE):
            return window
    return None


def focused():
    """The control with the keyboard focus, in the window that has the keyboard."""
    window = active_window()
    for node in walk(window):
        try:
            if node is not window and has(node, pyatspi.STATE_FOCUSED) and showing(node):
                return node
        except Exception:
            continue
    return None


def find_in(root, role, name):
    for node in walk(root):
        try:
            if node.getRoleName() == role and node.name == name and showing(node):
                return node
        except Exception:
            continue
    return None


def describe(node):
    return "nothing" if node is None else f"{node.getRoleName()} '{node.name}'"


def next_focus(previous, where):
    key("Tab")
    return wait_for(f"Tab from {describe(previous)} {where}",
                    lambda: (lambda f: f if f is not None and f != previous else None)(focused()), 10)


def tab_to(name):
    """Tab through the active window until the control of that name has the focus."""
    node = focused()
    for _ in range(60):
        if node is not None and node.name == name:
            return node
        node = next_focus(node, f"towards '{name}'")
    raise RuntimeError(f"Tab never reached '{name}'")


def overlay_takes_the_keyboard(opener, first):
    """Space on the opener: the overlay page has the keyboard on its first control (named first), Tab goes
    round the overlay's own controls, and Escape closes it with the focus back on the opener."""
    tab_to(opener)
    main_window = active_window()
    key("space")
    overlay = wait_for(f"the page '{opener}' opens to take the keyboard",
                       lambda: (lambda w: w if w is not None and w != main_window else None)(active_window()), 10)
    if overlay.getRoleName() != "dialog":
        raise RuntimeError(f"the overlay is a {overlay.getRoleName()} to assistive tools, not a dialog")
    start = wait_for("the overlay's first control to have the focus", focused, 10)
    if start.name != first:
        raise RuntimeError(f"the overlay opened from '{opener}' has the focus on {describe(start)}, not '{first}'")
    node, stops = start, 1
    while True:
        node = next_focus(node, "in the overlay")
        if window_of(node) != overlay:
            raise RuntimeError(f"Tab left the overlay for {describe(node)}")
        if node == start:
            break
        stops += 1
        if stops > 60:
            raise RuntimeError("Tab never came round to the overlay's first control")
    log(f"'{overlay.name}' took the keyboard on '{first}'; Tab goes round its {stops} controls")
    screenshot(f"keyboard-{overlay.name.lower().replace(' ', '-')}.png")
    key("Escape")
    wait_for("Escape to close the overlay", lambda: not showing(overlay), 10)
    back = wait_for(f"the focus back on '{opener}'",
                    lambda: (lambda f: f if f is not None and f.name == opener else None)(focused()), 10)
    if window_of(back) != main_window:
        raise RuntimeError(f"the focus went back to {describe(back)} outside the main window")
    log(f"Escape closed it; the focus is back on '{opener}'")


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
        # A header's tool tip is what a screen reader gives as its description.
        for header in ("Junk Files", "Internet Issues", "System History", "Trash Files",
                       "Application Junk Files", "Binary Cutter Files", "Extension Issues"):
            tip = find("label", header).description
            if tip != header:
                raise RuntimeError(f"the header '{header}' has the tool tip {tip!r}")
        time.sleep(1.0)
        screenshot("home.png")

        # The first launch's notice (no status area here) gives the keyboard back to the window.
        press("push button", "OK")
        wait_for("the notice to go", lambda: find("push button", "OK") is None, 10)
        wait_for("the Settings button to be enabled",
                 lambda: (lambda b: b is not None and b.getState().contains(pyatspi.STATE_ENABLED))(
                     find("push button", "Settings")), 20)
        wait_for("the main window to have the keyboard",
                 lambda: (lambda w: w is not None and w.name == "Kalu TAVI")(active_window()), 10)
        key("ctrl+1")
        overlay_takes_the_keyboard("Settings", "General")
        overlay_takes_the_keyboard("All Tools", "One Click Maintenance")

        # One overlay page: the settings. Its tabs are page tabs, the one shown selected.
        press("push button", "Settings")
        wait_for("the settings page", lambda: find("push button", "Apply"), 15)
        screenshot("overlay-settings.png")
        tabs = ("General", "One Click", "Automatic Maintenance", "Never Clean")
        selected = lambda: [t for t in tabs if has(find("page tab", t), pyatspi.STATE_SELECTED)]
        if selected() != ["General"]:
            raise RuntimeError(f"selected settings tabs: {selected()}")
        press("page tab", "Automatic Maintenance")
        wait_for("the Automatic Maintenance tab to be the selected one",
                 lambda: selected() == ["Automatic Maintenance"], 10)
        screenshot("overlay-settings-automatic.png")
        # A tool's press on the switch and its toggle of "On a schedule" do what a click does.
        switch = wait_for("the automatic-maintenance switch", lambda: find("check box", "Automatic maintenance"), 10)
        act(switch, "Press")
        wait_for("the switch on", lambda: has(find("check box", "Automatic maintenance"), pyatspi.STATE_CHECKED), 10)
        schedule = wait_for("the mode 'On a schedule'", lambda: find("radio button", "On a schedule"), 10)
        act(schedule, "Toggle")
        for kind in ("Daily", "Once", "Weekly"):
            wait_for(f"the schedule type {kind}", lambda: find("radio button", kind), 10)
        act(find("radio button", "Daily"), "Toggle")
        wait_for("the daily time", lambda: find("spin button", "Daily time"), 10)
        screenshot("overlay-settings-schedule.png")
        act(find("check box", "Automatic maintenance"), "Press")
        wait_for("the schedule choices to go with the switch off",
                 lambda: find("radio button", "On a schedule") is None and find("radio button", "Daily") is None, 10)
        press("push button", "Close")
        wait_for("the overlay to close", lambda: find("push button", "Apply") is None, 15)

        # A tool's press on "Main menu" opens it, and its items are in the tree while it is open.
        act(find("push button", "Main menu"), "Press")
        for item in ("Scan Now", "Help", "Quit Kalu TAVI"):
            wait_for(f"the menu item {item}", lambda: find("menu item", item), 10)
        screenshot("main-menu.png")
        key("Escape")
        wait_for("the menu to close", lambda: find("menu item", "Quit Kalu TAVI") is None, 10)

        # Before anything was found, each recommendation says it scans, and for what.
        press("push button", "Recommendations")
        page = wait_for("the recommendations page",
                        lambda: (lambda w: w if w is not None and w.name == "Recommendations" else None)(
                            active_window()), 15)
        for name in ("Scan for junk files", "Scan for internet issues", "Scan for system history",
                     "Scan for trash files", "Scan for application junk files", "Scan for binary cutter files",
                     "Scan for extension issues"):
            if find_in(page, "push button", name) is None:
                raise RuntimeError(f"no recommendation button named '{name}'")
        screenshot("overlay-recommendations.png")
        press("push button", "Close")
        wait_for("the overlay to close", lambda: not showing(page), 15)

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
