# SPDX-License-Identifier: MIT
# The client's window as the accessibility tree (AT-SPI) shows it, and the
# mouse and keyboard of the session's display, to find things by what they
# say and press them as a user would.
import subprocess

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and (app.name or "").lower() == name.lower():
            return app
    return None


def _showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def descendants(root):
    """Every node under root that is showing, depth first."""
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        for child in reversed(children):
            if child is not None and _showing(child):
                yield child
                stack.append(child)


def find(root, name=None, roles=None):
    """The first showing node with that name (and one of those roles)."""
    for node in descendants(root):
        try:
            if name is not None and (node.name or "") != name:
                continue
            if roles is not None and node.getRoleName() not in roles:
                continue
        except Exception:
            continue
        return node
    return None


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def click(node, env):
    x, y = centre(node)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env=env, check=True, timeout=10)


def type_text(text, env):
    subprocess.run(["xdotool", "type", "--delay", "20", text], env=env, check=True, timeout=60)


def key(combination, env, window=None):
    argv = ["xdotool", "key"]
    if window:
        argv += ["--window", window]
    subprocess.run(argv + [combination], env=env, check=True, timeout=10)


def outline(root):
    """The showing nodes' roles and names, one per line, for a failure's log."""
    lines = []
    for node in descendants(root):
        try:
            lines.append(f"{node.getRoleName()}: {node.name!r}")
        except Exception:
            continue
    return "\n".join(lines)
