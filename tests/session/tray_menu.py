# SPDX-License-Identifier: MIT
# The client's tray item as a StatusNotifierItem host sees it: the item a
# watcher lists, its menu (com.canonical.dbusmenu) and the click a host
# sends when the user picks an entry.
import re
import subprocess
import time


def _gdbus(*args):
    done = subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        raise RuntimeError(f"gdbus {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def split_item(item):
    """":1.42/StatusNotifierItem" -> (":1.42", "/StatusNotifierItem"); an
    item registered by its bus name alone lives at the usual path."""
    slash = item.find("/")
    if slash < 0:
        return item, "/StatusNotifierItem"
    return item[:slash], item[slash:]


def menu_path(item):
    service, path = split_item(item)
    text = _gdbus("--dest", service, "--object-path", path, "--method", "org.freedesktop.DBus.Properties.Get",
                  "org.kde.StatusNotifierItem", "Menu")
    found = re.search(r"objectpath '([^']+)'", text)
    if not found:
        raise RuntimeError(f"the tray item has no menu: {text.strip()}")
    return service, found.group(1)


def entries(item):
    """(id, label, enabled, visible) of each entry of the item's menu."""
    service, path = menu_path(item)
    _gdbus("--dest", service, "--object-path", path, "--method", "com.canonical.dbusmenu.AboutToShow", "0")
    layout = _gdbus("--dest", service, "--object-path", path, "--method", "com.canonical.dbusmenu.GetLayout",
                    "--", "0", "-1", "[]")
    found = []
    for match in re.finditer(r"\((\d+), \{([^{}]*)\}", layout):
        props = match.group(2)
        label = re.search(r"'label': <'([^']*)'>", props)
        enabled = "'enabled': <false>" not in props
        visible = "'visible': <false>" not in props
        found.append((int(match.group(1)), label.group(1).replace("_", "") if label else "", enabled, visible))
    return found


def click(item, label):
    """Picks the entry called label, as a host does on a click."""
    service, path = menu_path(item)
    for entry_id, entry_label, enabled, visible in entries(item):
        if entry_label == label and enabled and visible:
            _gdbus("--dest", service, "--object-path", path, "--method", "com.canonical.dbusmenu.Event",
                   str(entry_id), "clicked", "<0>", str(int(time.time())))
            return
    raise RuntimeError(f"no enabled entry {label!r} in the tray menu: {entries(item)}")
