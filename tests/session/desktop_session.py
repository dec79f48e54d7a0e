# SPDX-License-Identifier: MIT
# A desktop session of the test's own, as a user's machine has one: a
# virtual display with a window manager, a session keyring, a
# StatusNotifierItem watcher and host (the tray), a notification daemon and
# the accessibility bus. It lives inside the D-Bus session the test was
# started in (dbus-run-session) and goes with it.
import json
import os
import re
import shutil
import subprocess
import tempfile
import time


class SessionError(Exception):
    pass


def wait_for(what, check, timeout=10.0, interval=0.1):
    """Polls check until it returns something true; raises after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise SessionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def bus_has(name):
    done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                           "--object-path", "/org/freedesktop/DBus", "--method",
                           "org.freedesktop.DBus.NameHasOwner", name],
                          capture_output=True, text=True, timeout=10)
    return "true" in done.stdout


class DesktopSession:
    def __init__(self, work):
        self.work = work
        self.processes = {}
        self.logs = os.path.join(work, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.env = dict(os.environ)

    # -- the pieces ---------------------------------------------------------

    def _start(self, name, argv, env=None):
        log = open(os.path.join(self.logs, name + ".log"), "w")
        process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, env=env or self.env,
                                   start_new_session=True)
        self.processes[name] = process
        return process

    def stop(self, name):
        process = self.processes.pop(name, None)
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)

    def start_display(self):
        read_end, write_end = os.pipe()
        self.processes["xvfb"] = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise SessionError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        # Services the bus starts on demand (the accessibility bus, say)
        # draw on this display, as a desktop session's login sets it up,
        # and keep their sockets in the session's own runtime folder: under
        # the home folder they are named by the display's number alone, which
        # another session on the machine may have too.
        runtime = os.path.join(self.work, "session-runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env["XDG_RUNTIME_DIR"] = runtime
        subprocess.run(["dbus-update-activation-environment", "DISPLAY=" + self.env["DISPLAY"],
                        "XDG_RUNTIME_DIR=" + runtime], check=True, timeout=10, env=self.env)

    def start_window_manager(self):
        self._start("openbox", ["openbox", "--sm-disable"])
        wait_for("the window manager", lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
            env=self.env).stdout.count("window id") > 0, timeout=10)

    def start_keyring(self):
        keyring_home = os.path.join(self.work, "keyring")
        os.makedirs(keyring_home, exist_ok=True)
        env = dict(self.env, XDG_DATA_HOME=keyring_home)
        subprocess.run(["gnome-keyring-daemon", "--replace", "--unlock", "--components=secrets"],
                       input=b"halvex-session", env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=20)
        wait_for("the Secret Service", lambda: bus_has("org.freedesktop.secrets"), timeout=10)

    def start_tray(self):
        self._start("status-notifier-watcher", ["status-notifier-watcher"])
        wait_for("the StatusNotifierItem watcher", lambda: bus_has("org.kde.StatusNotifierWatcher"))
        self._start("gtk-sni-tray-standalone", ["gtk-sni-tray-standalone"])
        wait_for("the tray host", self.tray_host_registered)

    def restart_tray(self, host=True, watcher=True):
        """Stops and starts again the tray host, its watcher or both, as a
        panel that crashes or is restarted does."""
        if host:
            self.stop("gtk-sni-tray-standalone")
        if watcher:
            self.stop("status-notifier-watcher")
            wait_for("the watcher to leave", lambda: not bus_has("org.kde.StatusNotifierWatcher"))
            self._start("status-notifier-watcher", ["status-notifier-watcher"])
            wait_for("the StatusNotifierItem watcher", lambda: bus_has("org.kde.StatusNotifierWatcher"))
        if host:
            self._start("gtk-sni-tray-standalone", ["gtk-sni-tray-standalone"])
        wait_for("the tray host", self.tray_host_registered)

    def start_notifications(self):
        config = os.path.join(self.work, "dunstrc")
        with open(config, "w") as f:
            # Notifications stay in the history, where the test reads them.
            f.write("[global]\n    history_length = 100\n    sticky_history = yes\n")
        self._start("dunst", ["dunst", "-config", config])
        wait_for("the notification daemon", lambda: bus_has("org.freedesktop.Notifications"))

    def start(self):
        for tool in ("Xvfb", "openbox", "xprop", "xdotool", "gnome-keyring-daemon", "status-notifier-watcher",
                     "gtk-sni-tray-standalone", "dunst", "dunstctl", "gdbus"):
            if not shutil.which(tool):
                raise SessionError(f"{tool} is needed (scripts/setup.sh installs it)")
        self.start_display()
        self.start_window_manager()
        self.start_keyring()
        self.start_tray()
        self.start_notifications()

    def close(self):
        for name in reversed(list(self.processes)):
            self.stop(name)

    # -- what the session shows ---------------------------------------------

    def _watcher_property(self, name):
        done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                               "--object-path", "/StatusNotifierWatcher", "--method",
                               "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher", name],
                              capture_output=True, text=True, timeout=10)
        return done.stdout if done.returncode == 0 else ""

    def tray_host_registered(self):
        return "true" in self._watcher_property("IsStatusNotifierHostRegistered")

    def tray_items(self):
        """The registered items, as the watcher lists them ("service/path")."""
        return re.findall(r"'([^']+)'", self._watcher_property("RegisteredStatusNotifierItems"))

    def notifications(self):
        """Summaries and bodies of every notification dunst has shown."""
        done = subprocess.run(["dunstctl", "history"], capture_output=True, text=True, env=self.env, timeout=10)
        if done.returncode != 0:
            return []
        shown = []
        for group in json.loads(done.stdout).get("data", []):
            for entry in group:
                shown.append((entry.get("summary", {}).get("data", ""), entry.get("body", {}).get("data", "")))
        return shown


def temporary_folder():
    return tempfile.mkdtemp(prefix="halvex-session-")
