# SPDX-License-Identifier: MIT
# One run of the built client in a desktop session (desktop_session.py),
# against the account server emulator on the client's built-in address.
import json
import os
import re
import shutil
import socket
import subprocess

import screen_reader
import tray_menu
from desktop_session import SessionError, wait_for

DEMO_EMAIL = "demo@halvex.test"
DEMO_PASSWORD = "demo-password-1"
# The client's built-in account server address.
SERVER_PORT = 8787


class Client:
    """One run of the built halvex executable."""

    def __init__(self, session, build, env, log_path):
        self.session = session
        self.binary = os.path.abspath(os.path.join(build, "bin", "halvex"))
        self.env = env
        self.log_path = log_path
        self.process = None

    def start(self):
        log = open(self.log_path, "a")
        self.process = subprocess.Popen([self.binary], stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                        cwd=os.path.dirname(os.path.dirname(self.log_path)))
        wait_for("the client's window", self.window, timeout=30)

    def window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                               capture_output=True, text=True, env=self.env)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def status(self):
        done = subprocess.run([self.binary, "--status"], capture_output=True, text=True, env=self.env, timeout=15)
        try:
            return json.loads(done.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            return {}

    def children(self):
        """Processes the client started that still run."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == self.process.pid and fields[0] != "Z":
                found.append(int(entry))
        return found

    def tray_item(self):
        return next((item for item in self.session.tray_items() if pid_of_bus_name(tray_menu.split_item(item)[0])
                     == self.process.pid), None)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)


def pid_of_bus_name(name):
    done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                           "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                           name], capture_output=True, text=True, timeout=10)
    found = re.search(r"uint32 (\d+)", done.stdout)
    return int(found.group(1)) if found else None


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f"{pid} " + f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return f"{pid} (gone)"


def port_free(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) != 0


def start_server(build, work):
    if not port_free(SERVER_PORT):
        raise SessionError(f"127.0.0.1:{SERVER_PORT}, the client's built-in server address, is taken "
                           "(a demo running?); stop it first")
    log = open(os.path.join(work, "logs", "devserver.log"), "w")
    server = subprocess.Popen([os.path.join(build, "bin", "halvex-devserver"), "--port", str(SERVER_PORT),
                               "--data", os.path.join(work, "devserver.json")], stdout=log, stderr=subprocess.STDOUT)
    wait_for("the account server", lambda: not port_free(SERVER_PORT), timeout=10)
    return server


def client_environment(session, work):
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    for folder in (home, runtime):
        os.makedirs(folder, exist_ok=True)
    os.chmod(runtime, 0o700)
    env = dict(session.env)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        # No graphics hardware: the client picks the software scene graph,
        # as it does on such machines.
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QML_IMPORT_TRACE": "1",
        "LANG": "C.UTF-8",
    })
    for name in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def accessible_app(client):
    return wait_for("the client in the accessibility tree", lambda: screen_reader.application("halvex"), timeout=20)


def end_run(session, work, out, client=None, server=None):
    """Stops the client, the server and the session, and keeps the run's
    logs in out; the run's folder goes unless HALVEX_SESSION_KEEP is set."""
    if client:
        client.kill()
    if server:
        server.terminate()
        server.wait(5)
    session.close()
    for name in os.listdir(os.path.join(work, "logs")):
        shutil.copy(os.path.join(work, "logs", name), out)
    if os.environ.get("HALVEX_SESSION_KEEP"):
        print(f"kept {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
