# SPDX-License-Identifier: MIT
# The built client as a screen reader and a keyboard meet it, in a desktop
# session of its own (desktop_session.py) with the accessibility bus. For the
# login screens, each section and each screen opened from one, it reads the
# AT-SPI tree and fails on a control without a name, with a name that says
# nothing or repeats a neighbour's, without its role's states, that Tab does
# not reach, that takes the focus off the window, or that a covering screen
# leaves exposed; a screen that closes must give the focus back to the
# control that opened it. It then signs in, connects, changes the location,
# flips a setting and signs out with the keyboard alone. It prints, per
# screen, the counts of interactive controls and of each kind of fault.
#
#   accessibility_audit.py --build BUILD_DIR --out FOLDER
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import accessibility_tree as tree  # noqa: E402
import screen_reader  # noqa: E402
from client_run import (DEMO_EMAIL, DEMO_PASSWORD, Client, accessible_app, client_environment,  # noqa: E402
                        end_run, start_server)
from desktop_session import DesktopSession, SessionError, temporary_folder, wait_for  # noqa: E402

SETTLE = 0.8
# A scroll bar's Increase moves it a tenth of the way.
SCROLL_STEPS = 12
KEY_PAUSE = 0.12
KINDS = ["unnamed", "badly named", "wrong role or state", "not reached by Tab", "exposed behind"]
SECTIONS = ["Servers", "Routes", "Account", "Settings"]


class Audit:
    def __init__(self, client):
        self.client = client
        self.env = client.env
        self.rows = []
        self.failures = []

    # -- the tree -------------------------------------------------------------

    def app(self):
        return accessible_app(self.client)

    def frame(self):
        app = self.app()
        frames = [n for n in tree.children(app) if tree.role(n) in ("frame", "window", "dialog")]
        return frames[0] if frames else app

    def controls(self):
        return [n for n in tree.visible_nodes(self.frame()) if tree.is_interactive(n)]

    def focused(self):
        found = None
        for node, states in tree.visible_nodes_with_states(self.frame()):
            if "focused" in states:
                found = node
        return found

    def scroll_bars(self):
        bars = []
        for node in tree.visible_nodes(self.frame()):
            if tree.role(node) == "scroll bar":
                _, _, width, height = tree.extents(node)
                if height > width:
                    bars.append(node)
        return bars

    def scroll(self, bar, action, steps):
        actions = tree.action_names(bar)
        if action not in actions:
            return
        for _ in range(steps):
            bar.queryAction().doAction(actions.index(action))
            time.sleep(0.03)

    def all_controls(self):
        """The screen's controls, scrolled into sight or not: scrolled out of
        sight, Qt reports a control neither showing nor visible."""
        found = {n.path: n for n in self.controls()}
        for bar in self.scroll_bars():
            self.scroll(bar, "Decrease", SCROLL_STEPS)
            for _ in range(SCROLL_STEPS):
                shown = self.controls()
                for node in shown:
                    found.setdefault(node.path, node)
                before = self.where(shown)
                self.scroll(bar, "Increase", 1)
                time.sleep(0.1)
                if self.where(self.controls()) == before:
                    break
            self.scroll(bar, "Decrease", SCROLL_STEPS)
        time.sleep(0.2)
        return list(found.values())

    @staticmethod
    def where(shown):
        """Where the controls in sight stand: the same after a scroll step
        when the view is at its end."""
        try:
            return [(n.path, tree.extents(n)[1]) for n in shown]
        except Exception:
            return None

    def control(self, label):
        """The control with that name, or the row that shows it."""
        controls = self.all_controls()
        for node in controls:
            if tree.name(node) == label:
                return node
        for node in controls:
            if any(tree.name(n) == label for n in tree.all_nodes(node)):
                return node
        return None

    def press(self, label):
        node = wait_for(f"the control {label!r}", lambda: self.control(label), timeout=10)
        actions = tree.action_names(node)
        if "Press" not in actions:
            raise SessionError(f"{label!r} ({tree.role(node)}) offers no Press action: {actions}")
        node.queryAction().doAction(actions.index("Press"))
        time.sleep(SETTLE)
        return node

    # -- the keyboard ---------------------------------------------------------

    def key(self, combination):
        screen_reader.key(combination, self.env)
        time.sleep(KEY_PAUSE)

    def activate_window(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.client.window()], env=self.env,
                       capture_output=True, timeout=10)

    def tab_to(self, what, wanted, limit=80):
        """Presses Tab until the focused control is the one wanted."""
        for _ in range(limit):
            self.key("Tab")
            node = self.focused()
            if node is not None and wanted(node):
                return node
        raise SessionError(f"Tab never reached {what}")

    def tab_walk(self, controls, beneath, frame):
        """Tabs round the screen: the controls reached, and findings for
        focus that went under a covering screen or out of sight."""
        reached, findings, order = set(), [], []
        limit = 2 * len(controls) + 8
        for _ in range(limit):
            self.key("Tab")
            node = self.focused()
            if node is None:
                continue
            path = node.path
            if order and path == order[0] and len(order) > 1:
                break
            if path in reached:
                continue
            reached.add(path)
            order.append(path)
            if path in beneath:
                findings.append(tree.Finding(node, "exposed behind", "Tab reached it under the screen"))
            elif not tree.inside(node, frame):
                findings.append(tree.Finding(node, "not reached by Tab", "focused out of sight"))
        for node in controls:
            if tree.is_enabled(node) and node.path not in reached:
                findings.append(tree.Finding(node, "not reached by Tab", "Tab never focuses it"))
        if len(order) > 2:
            findings.extend(self.shift_tab_goes_back(order))
        return findings

    def shift_tab_goes_back(self, order):
        # The walk stopped on order[0] (or past the end): Shift+Tab must go
        # back to the control reached last.
        node = self.focused()
        if node is None or node.path != order[0]:
            return []
        self.key("shift+Tab")
        back = self.focused()
        if back is not None and back.path == order[-1]:
            return []
        return [tree.Finding(back or node, "not reached by Tab", "Shift+Tab does not go back the way Tab came")]

    # -- one screen -------------------------------------------------------------

    def audit(self, screen, beneath=frozenset(), choices=()):
        time.sleep(SETTLE)
        frame = self.frame()
        everything = self.all_controls()
        findings = [tree.Finding(n, "exposed behind", "still showing under the screen")
                    for n in everything if n.path in beneath and "showing" in tree.state_names(n)]
        controls = [n for n in everything if n.path not in beneath]
        findings += tree.audit_controls(controls)
        for names, what in choices:
            findings += tree.expected_choices(controls, names, what)
        findings += self.tab_walk(controls, beneath, frame)
        self.record(screen, len(controls), findings)
        return controls

    def record(self, screen, interactive, findings):
        counts = {kind: sum(1 for f in findings if f.kind == kind) for kind in KINDS}
        self.rows.append((screen, interactive, counts))
        for finding in findings:
            self.failures.append(f"{screen}: {finding}")

    def open_screen(self, screen, label, choices=()):
        """Opens a screen from the control named label, audits it, closes it
        with Escape and checks the focus goes back to that control."""
        beneath = {n.path for n in self.all_controls()}
        opener = self.press(label)
        try:
            self.audit(screen, beneath, choices)
        finally:
            self.key("Escape")
            time.sleep(SETTLE)
        back = self.focused()
        if back is None or back.path != opener.path:
            self.failures.append(f"{screen}: closing it leaves the focus on "
                                 f"{'nothing' if back is None else repr(tree.name(back))}, not on {label!r}")
            self.rows[-1][2]["not reached by Tab"] += 1

    def table(self):
        width = max(len(r[0]) for r in self.rows) + 2
        lines = ["screen".ljust(width) + "interactive  " + "  ".join(KINDS)]
        for screen, interactive, counts in self.rows:
            cells = "  ".join(str(counts[k]).rjust(len(k)) for k in KINDS)
            lines.append(screen.ljust(width) + str(interactive).rjust(11) + "  " + cells)
        return "\n".join(lines)


LOGIN_CHOICES = [({"Sign in", "Sign up"}, "the sign-in/sign-up choice")]
RAIL_CHOICES = [(set(SECTIONS), "a section of the rail")]
ROUTES_CHOICES = RAIL_CHOICES + [({"Locations", "Policies", "Network"}, "a page of Routes")]


def usage_choices(audit):
    ranges = {tree.name(n) for n in audit.controls() if re.fullmatch(r"\d+\s*(d|days?)", tree.name(n))}
    return RAIL_CHOICES + [(ranges, "a period of the usage chart")]


def audit_login(audit):
    audit.activate_window()
    each(audit, "Login", lambda: audit.audit("Login", choices=LOGIN_CHOICES))
    for screen, label in (("QR sign-in", "Sign in via QR"), ("Passphrase sign-in", "Sign in with a passphrase")):
        each(audit, screen, lambda screen=screen, label=label: audit.open_screen(screen, label))


def sign_in_with_keyboard(audit):
    print("--- sign in with the keyboard")
    audit.activate_window()
    audit.tab_to("the e-mail field", lambda n: tree.role(n) in tree.TEXT_ROLES and tree.role(n) != "password text")
    screen_reader.type_text(DEMO_EMAIL, audit.env)
    audit.tab_to("the password field", lambda n: tree.role(n) == "password text")
    screen_reader.type_text(DEMO_PASSWORD, audit.env)
    audit.key("Return")
    wait_for("the signed-in client", lambda: audit.client.status().get("signed_in"), timeout=20)
    wait_for("a server to connect to", lambda: audit.client.status().get("server"), timeout=20)


def each(audit, screen, step):
    """Runs one screen's step; a screen that cannot be reached is a finding,
    not the end of the audit."""
    try:
        step()
    except SessionError as error:
        audit.failures.append(f"{screen}: {error}")
        audit.key("Escape")


def audit_sections(audit):
    each(audit, "Servers", lambda: (audit.press("Servers"), audit.audit("Servers", choices=RAIL_CHOICES)))
    for page in ("Locations", "Policies", "Network"):
        each(audit, f"Routes: {page}", lambda page=page: (audit.press("Routes"), audit.press(page),
                                                          audit.audit(f"Routes: {page}", choices=ROUTES_CHOICES)))
    each(audit, "Routes: Network: DNS", lambda: (audit.press("Routes"), audit.press("Network"),
                                                 audit.open_screen("Routes: Network: DNS", "DNS", ROUTES_CHOICES)))
    each(audit, "Account", lambda: (audit.press("Account"), audit.audit("Account", choices=RAIL_CHOICES)))
    for screen in ("Manage subscription", "Invite a friend", "Invite stats", "Usage", "My devices",
                   "Active sessions", "Support", "My tickets", "Manage sign-in methods"):
        def open_from_account(screen=screen):
            audit.press("Account")
            choices = usage_choices(audit) if screen == "Usage" else RAIL_CHOICES
            audit.open_screen(f"Account: {screen}", screen, choices)
        each(audit, f"Account: {screen}", open_from_account)
    each(audit, "Settings", lambda: (audit.press("Settings"), audit.audit("Settings", choices=RAIL_CHOICES)))
    for screen in ("App lock", "Theme", "Language", "TLS fingerprint", "Speed test", "Logs", "Licenses"):
        each(audit, f"Settings: {screen}", lambda screen=screen: (
            audit.press("Settings"), audit.open_screen(f"Settings: {screen}", screen, RAIL_CHOICES)))


def go_with_keyboard(audit, section):
    audit.tab_to(f"the {section} section", lambda n: tree.name(n) == section and tree.role(n) in tree.CHOICE_ROLES
                 | {"push button"})
    audit.key("Return")
    time.sleep(SETTLE)


def connect_with_keyboard(audit):
    print("--- connect with the keyboard")
    go_with_keyboard(audit, "Servers")
    audit.tab_to("the power button", lambda n: re.search(r"connect|power", tree.name(n), re.I) is not None
                 and tree.role(n) in ("push button", "toggle button", "check box"))
    audit.key("Return")
    wait_for("the tunnel", lambda: audit.client.status().get("state") == "connected", timeout=20)


def change_location_with_keyboard(audit):
    print("--- change the location with the keyboard")
    before = audit.client.status().get("country")
    go_with_keyboard(audit, "Routes")
    country = audit.tab_to("another country's row", lambda n: tree.role(n) in ("list item", "push button", "radio button")
                           and re.search(r"Germany|Германия", tree.name(n)) is not None)
    del country
    audit.key("Return")
    wait_for("the new location", lambda: audit.client.status().get("country") not in (None, "", before), timeout=20)
    print(f"    {before} -> {audit.client.status().get('country')}")


def flip_setting_with_keyboard(audit):
    print("--- flip a setting with the keyboard")
    go_with_keyboard(audit, "Settings")
    switch = audit.tab_to("the desktop notifications switch",
                          lambda n: tree.name(n) == "Desktop notifications" and tree.role(n) in tree.TOGGLE_ROLES)
    was = "checked" in tree.state_names(switch)
    audit.key("space")
    wait_for("the switch to flip", lambda: ("checked" in tree.state_names(audit.focused() or switch)) != was)
    audit.key("Return")
    wait_for("the switch to flip back", lambda: ("checked" in tree.state_names(audit.focused() or switch)) == was)


def sign_out_with_keyboard(audit):
    print("--- sign out with the keyboard")
    go_with_keyboard(audit, "Account")
    audit.tab_to("the sign-out row", lambda n: tree.name(n) == "Sign out")
    audit.key("Return")
    wait_for("the sign-out dialog", lambda: screen_reader.find(audit.app(), name="Sign out?"), timeout=10)
    audit.tab_to("the dialog's sign-out button", lambda n: tree.name(n) == "Sign out" and tree.role(n) == "push button",
                 limit=6)
    audit.key("Return")
    wait_for("the signed-out client", lambda: audit.client.status().get("signed_in") is False, timeout=15)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)

    work = temporary_folder()
    session = DesktopSession(work)
    server = client = None
    audit = None
    try:
        session.start()
        server = start_server(args.build, work)
        env = client_environment(session, work)
        env.pop("QML_IMPORT_TRACE", None)
        log = os.path.join(work, "logs", "client.log")
        client = Client(session, args.build, env, log)
        client.start()
        audit = Audit(client)
        audit_login(audit)
        # A fresh start for the keyboard's sign-in: the login screens above
        # may have been left open.
        client.kill()
        client = Client(session, args.build, env, log)
        client.start()
        audit.client = client
        steps = [sign_in_with_keyboard, audit_sections, connect_with_keyboard, change_location_with_keyboard,
                 flip_setting_with_keyboard, sign_out_with_keyboard]
        for step in steps:
            try:
                step(audit)
            except SessionError as error:
                audit.failures.append(f"{step.__name__}: {error}")
                if step is sign_in_with_keyboard:
                    raise
    except (SessionError, RuntimeError, subprocess.SubprocessError) as error:
        if audit is None:
            print(f"FAIL: {error}")
            return 1
        audit.failures.append(str(error))
    finally:
        end_run(session, work, args.out, client, server)
    if audit.rows:
        print(audit.table())
    for failure in audit.failures:
        print(f"FAIL: {failure}")
    if audit.failures:
        print(f"\n{len(audit.failures)} finding(s); logs in {args.out}")
        return 1
    print("every control named, stated and reached; the main flow done with the keyboard alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
