# SPDX-License-Identifier: MIT
# The built client in a desktop session as a user meets it (see
# desktop_session.py): signs in through its window, connects from the tray
# menu and is told so by a notification, gets its tray icon back when the
# tray restarts, opens and confirms a dialog, and quits from the tray menu
# and with Ctrl+Q while closing the window keeps it in the tray. Quitting
# must end the process within 5 s and leave none of its child processes
# running. The QML modules it imported on the way are then checked against
# the packages scripts/setup.sh installs.
#
#   real_session.py --build BUILD_DIR --setup scripts/setup.sh --out FOLDER
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qml_imports  # noqa: E402
import screen_reader  # noqa: E402
import tray_menu  # noqa: E402
from client_run import (DEMO_EMAIL, DEMO_PASSWORD, Client, accessible_app, alive, client_environment,  # noqa: E402
                        command_line, end_run, start_server)
from desktop_session import DesktopSession, SessionError, temporary_folder, wait_for  # noqa: E402

QUIT_LIMIT = 5.0
TRAY_BACK_LIMIT = 10.0


class Check:
    def __init__(self):
        self.failures = []

    def step(self, text):
        print(f"--- {text}", flush=True)

    def fail(self, text):
        print(f"FAIL: {text}", flush=True)
        self.failures.append(text)


def sign_in(client, check):
    check.step("sign in through the window")
    app = accessible_app(client)
    email = wait_for("the e-mail field", lambda: screen_reader.find(app, roles={"text", "entry"}), timeout=20)
    screen_reader.click(email, client.env)
    screen_reader.type_text(DEMO_EMAIL, client.env)
    password = wait_for("the password field", lambda: screen_reader.find(app, roles={"password text"}))
    screen_reader.click(password, client.env)
    screen_reader.type_text(DEMO_PASSWORD, client.env)
    submit = wait_for("the sign-in button", lambda: screen_reader.find(app, name="Sign in", roles={"push button"}))
    screen_reader.click(submit, client.env)
    wait_for("the signed-in client", lambda: client.status().get("signed_in"), timeout=20)
    wait_for("a server to connect to", lambda: client.status().get("server"), timeout=20)


def connect_from_tray(client, check):
    check.step("close the window to the tray and connect from the tray menu")
    # The window manager's close (openbox: Alt+F4), as a user closes it.
    subprocess.run(["xdotool", "windowactivate", "--sync", client.window()], env=client.env, capture_output=True,
                   timeout=10)
    screen_reader.key("alt+F4", client.env)
    wait_for("the window to go to the tray", lambda: not client.window(), timeout=10)
    if client.process.poll() is not None:
        check.fail("closing the window ended the client, though it keeps running in the tray by default")
        return
    try:
        item = wait_for("the client's tray item", client.tray_item, timeout=10)
    except SessionError as error:
        raise SessionError(f"{error}; the watcher lists {SESSION.tray_items()!r}")
    tray_menu.click(item, "Connect")
    wait_for("the tunnel", lambda: client.status().get("state") == "connected", timeout=20)
    try:
        shown = wait_for("the connected notification",
                         lambda: [n for n in SESSION.notifications() if n[1].startswith("Connected")], timeout=10)
        print(f"    notification: {shown[0]}")
    except SessionError as error:
        check.fail(f"{error}; dunst shows {SESSION.notifications()}")


def tray_comes_back(client, check):
    check.step("restart the tray: the icon comes back each time")
    # The host alone, then the host with its watcher, three times (this
    # host does not register again with a watcher that restarts alone).
    for round_number, (host, watcher) in enumerate([(True, False), (True, True), (True, True), (True, True)], 1):
        started = time.monotonic()
        SESSION.restart_tray(host=host, watcher=watcher)
        try:
            wait_for("the tray icon", client.tray_item, timeout=TRAY_BACK_LIMIT)
            print(f"    round {round_number}: back after {time.monotonic() - started:.1f} s")
        except SessionError:
            check.fail(f"round {round_number}: the tray icon did not come back within {TRAY_BACK_LIMIT:.0f} s "
                       f"(the watcher lists {SESSION.tray_items()})")


def expect_exit(client, check, how):
    children = client.children()
    started = time.monotonic()
    try:
        client.process.wait(QUIT_LIMIT)
        print(f"    exited after {time.monotonic() - started:.1f} s with {client.process.returncode}")
    except subprocess.TimeoutExpired:
        check.fail(f"{how}: the client still runs {QUIT_LIMIT:.0f} s after quitting")
        client.kill()
        return
    time.sleep(0.2)
    left = [pid for pid in children if alive(pid)]
    if left:
        check.fail(f"{how}: child processes outlived the client: {[command_line(pid) for pid in left]}")


def quit_from_tray(client, check):
    check.step("quit from the tray menu")
    item = client.tray_item()
    if not item:
        check.fail("no tray item to quit from")
        client.kill()
        return
    tray_menu.click(item, "Quit")
    expect_exit(client, check, "tray menu Quit")


def sign_out_through_dialog(client, check):
    check.step("open Account, confirm the sign-out dialog")
    app = accessible_app(client)
    account = wait_for("the Account section", lambda: screen_reader.find(app, name="Account"), timeout=20)
    screen_reader.click(account, client.env)
    # The row is at the end of the section: scroll to it with the wheel.
    # A row reads as one control named by its title (its labels are not in
    # the tree).
    heading = wait_for("the section's rows",
                       lambda: screen_reader.find(app, name="Usage", roles={"list item", "push button"}), timeout=10)
    x, y = screen_reader.centre(heading)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", "10", "5"],
                   env=client.env, check=True, timeout=20)
    try:
        row = wait_for("the sign-out row", lambda: screen_reader.find(app, name="Sign out"), timeout=10)
    except SessionError:
        print(screen_reader.outline(app))
        raise
    screen_reader.click(row, client.env)
    dialog = wait_for("the sign-out dialog", lambda: screen_reader.find(app, name="Sign out?"), timeout=10)
    del dialog
    confirm = wait_for("the dialog's sign-out button",
                       lambda: [n for n in screen_reader.descendants(app)
                                if n.name == "Sign out" and n.getRoleName() == "push button"], timeout=10)
    screen_reader.click(confirm[-1], client.env)
    wait_for("the signed-out client", lambda: client.status().get("signed_in") is False, timeout=15)


def choose_image_in_the_scanner(client, check):
    check.step("open the QR scanner and its file dialog, then close both")
    app = accessible_app(client)
    scan = wait_for("the scan button", lambda: screen_reader.find(app, name="Scan QR Code", roles={"push button"}),
                    timeout=20)
    screen_reader.click(scan, client.env)
    choose = wait_for("the scanner's Choose image button",
                      lambda: screen_reader.find(app, name="Choose image…", roles={"push button"}), timeout=15)
    screen_reader.click(choose, client.env)
    try:
        wait_for("the file dialog", lambda: screen_reader.find(app, roles={"file chooser"})
                 or screen_reader.find(app, name="Choose image…", roles={"dialog", "frame", "window"}), timeout=10)
    except SessionError as error:
        check.fail(f"{error}: {'the client ended' if client.process.poll() is not None else 'nothing opened'}")
        if client.process.poll() is not None:
            raise
    screen_reader.key("Escape", client.env)
    time.sleep(0.5)
    screen_reader.key("Escape", client.env)
    wait_for("the scanner to close", lambda: not screen_reader.find(app, name="Choose image…", roles={"push button"}),
             timeout=10)


def quit_with_ctrl_q(client, check):
    check.step("quit with Ctrl+Q")
    window = client.window()
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=client.env, capture_output=True, timeout=10)
    screen_reader.key("ctrl+q", client.env)
    expect_exit(client, check, "Ctrl+Q")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--setup", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)

    global SESSION
    work = temporary_folder()
    SESSION = DesktopSession(work)
    check = Check()
    server = None
    client = None
    try:
        SESSION.start()
        server = start_server(args.build, work)
        env = client_environment(SESSION, work)
        log = os.path.join(work, "logs", "client.log")

        client = Client(SESSION, args.build, env, log)
        client.start()
        sign_in(client, check)
        connect_from_tray(client, check)
        tray_comes_back(client, check)
        quit_from_tray(client, check)

        client = Client(SESSION, args.build, env, log)
        client.start()
        wait_for("the session kept in the keyring", lambda: client.status().get("signed_in"), timeout=20)
        choose_image_in_the_scanner(client, check)
        sign_out_through_dialog(client, check)
        quit_with_ctrl_q(client, check)

        check.step("the QML modules the client imported come from packages scripts/setup.sh installs")
        with open(log, errors="replace") as f:
            problems = qml_imports.unlisted_modules(f.read(), args.setup, args.build)
        for problem in problems:
            check.fail(problem)
    except (SessionError, RuntimeError, subprocess.SubprocessError) as error:
        check.fail(str(error))
    finally:
        end_run(SESSION, work, args.out, client, server)
    if check.failures:
        print(f"\n{len(check.failures)} failure(s); logs in {args.out}")
        return 1
    print("every step passed")
    return 0


SESSION = None

if __name__ == "__main__":
    sys.exit(main())
