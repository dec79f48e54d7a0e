# SPDX-License-Identifier: MIT
# The client's controls as a screen reader meets them on AT-SPI: which nodes
# a user can act on, and what is wrong with each (no name, a name that says
# nothing or only repeats a neighbour's, a role without its states).
import re

import pyatspi

TEXT_ROLES = {"text", "password text", "entry"}
TOGGLE_ROLES = {"check box", "toggle button", "radio button", "check menu item", "radio menu item"}
INTERACTIVE_ROLES = TEXT_ROLES | TOGGLE_ROLES | {
    "push button", "page tab", "list item", "menu item", "combo box", "spin button", "slider", "link",
}
# Choices of one among several: a name may repeat a button's (a tab
# "Sign in" beside the button that signs in), the role tells them apart.
CHOICE_ROLES = {"page tab", "radio button"}


def state_names(node):
    try:
        return {pyatspi.stateToString(s) for s in node.getState().getStates()}
    except Exception:
        return set()


def action_names(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name(node):
    try:
        return (node.name or "").strip()
    except Exception:
        return ""


def children(node):
    try:
        return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]
    except Exception:
        return []


def all_nodes(root):
    """Every node under root, shown or not."""
    found = []
    stack = list(reversed(children(root)))
    while stack:
        node = stack.pop()
        found.append(node)
        stack.extend(reversed(children(node)))
    return found


def visible_nodes(root):
    """Every node under root that is visible, in or out of its view's
    scrolled area, in document order."""
    return [node for node, _ in visible_nodes_with_states(root)]


def visible_nodes_with_states(root):
    """visible_nodes, each with its states (read once: every read is a call
    over the bus)."""
    found = []
    stack = list(reversed(children(root)))
    while stack:
        node = stack.pop()
        states = state_names(node)
        if "visible" not in states:
            continue
        found.append((node, states))
        stack.extend(reversed(children(node)))
    return found


def is_interactive(node):
    kind = role(node)
    if kind not in INTERACTIVE_ROLES:
        return False
    if kind in TEXT_ROLES:
        return "editable" in state_names(node) or kind == "password text"
    acts = [a for a in action_names(node) if a != "SetFocus"]
    # A page (a screen of a stack) is a page tab with nothing to do.
    if kind == "page tab":
        return bool(acts) or "selectable" in state_names(node)
    if kind == "list item":
        return bool(acts) or "focusable" in state_names(node)
    return True


def is_enabled(node):
    return "enabled" in state_names(node) and "sensitive" in state_names(node)


def labelled(node):
    try:
        return any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in node.getRelationSet())
    except Exception:
        return False


def says_something(text):
    return re.search(r"\w", text, re.UNICODE) is not None


class Finding:
    def __init__(self, node, kind, why):
        self.node = node
        self.kind = kind
        self.why = why

    def __str__(self):
        return f"{self.kind}: {role(self.node)} {name(self.node)!r}: {self.why}"


def audit_controls(controls):
    """Findings for one screen's interactive nodes."""
    findings = []
    by_name = {}
    for node in controls:
        text = name(node)
        if text:
            by_name.setdefault(text, []).append(node)
    for node in controls:
        kind = role(node)
        text = name(node)
        states = state_names(node)
        if not text and not labelled(node):
            findings.append(Finding(node, "unnamed", "has no name"))
        elif text and not says_something(text):
            findings.append(Finding(node, "badly named", "the name says nothing in words"))
        elif text:
            twins = [n for n in by_name[text] if n != node]
            if twins and not (kind in CHOICE_ROLES or any(role(t) in CHOICE_ROLES for t in twins)):
                findings.append(Finding(node, "badly named", f"{len(twins)} other control(s) have the same name"))
        findings.extend(missing_states(node, kind, states))
    findings.extend(unselected_choices(controls))
    return findings


def missing_states(node, kind, states):
    # A check box's role says it can be checked: Qt 6.4's bridge never sends
    # the checkable state, for any role.
    if kind in CHOICE_ROLES and "selectable" not in states and "checkable" not in states:
        return [Finding(node, "wrong role or state", "a choice that does not say it is selectable")]
    if kind == "list item" and "Press" not in action_names(node) and "selectable" not in states:
        return [Finding(node, "wrong role or state", "a row with nothing to do")]
    return []


def unselected_choices(controls):
    """Tabs of one bar of which none says it is the one selected."""
    groups = {}
    for node in controls:
        if role(node) == "page tab":
            try:
                groups.setdefault(node.parent.path, []).append(node)
            except Exception:
                continue
    findings = []
    for tabs in groups.values():
        if len(tabs) > 1 and not any("selected" in state_names(t) for t in tabs):
            findings.append(Finding(tabs[0], "wrong role or state", f"none of {len(tabs)} tabs is selected"))
    return findings


def expected_choices(controls, names, what):
    """Findings for controls with these names, standing together (two or
    more under one parent), that are not choices."""
    groups = {}
    for node in controls:
        if name(node) in names:
            try:
                groups.setdefault(node.parent.path, []).append(node)
            except Exception:
                continue
    findings = []
    for group in groups.values():
        if len({name(n) for n in group}) < 2:
            continue
        for node in group:
            if role(node) not in CHOICE_ROLES:
                findings.append(Finding(node, "wrong role or state", f"{what} read as a {role(node)}, not a tab"))
    return findings


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def inside(node, frame):
    try:
        x, y, w, h = extents(node)
        fx, fy, fw, fh = extents(frame)
    except Exception:
        return False
    return w > 0 and h > 0 and x >= fx - 1 and y >= fy - 1 and x + w <= fx + fw + 1 and y + h <= fy + fh + 1
