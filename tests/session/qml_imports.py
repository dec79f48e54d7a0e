# SPDX-License-Identifier: MIT
# Which QML modules a run of the client imported (its QML_IMPORT_TRACE
# output), and whether each one comes from a Debian package that
# scripts/setup.sh installs: a module that only happens to be on the
# developer's machine is missing on a user's, where the screen that needs it
# fails to load or the client crashes.
import os
import re
import subprocess

QML_ROOT = "/usr/lib/x86_64-linux-gnu/qt6/qml"
# Modules the QML engine itself provides, with no qmldir anywhere.
ENGINE_MODULES = {"QML"}

_LOADED = re.compile(r'importExtension:.*? loaded "([^"]+)/qmldir"')
_RESOURCE_PREFIX = ":/qt-project.org/imports/"


def imported_modules(trace):
    """{module uri: the folder of the qmldir Qt loaded it from}."""
    found = {}
    for match in _LOADED.finditer(trace):
        folder = match.group(1)
        if folder.startswith(_RESOURCE_PREFIX):
            uri = folder[len(_RESOURCE_PREFIX):].replace("/", ".")
        elif folder.startswith(QML_ROOT + "/"):
            uri = folder[len(QML_ROOT) + 1:].replace("/", ".")
        elif folder.startswith(":/"):
            uri = folder[2:].replace("/", ".")
        else:
            uri = module_line(folder) or folder
        found.setdefault(uri, folder)
    return found


def module_line(folder):
    """The name a qmldir on disk gives its module."""
    try:
        with open(os.path.join(folder, "qmldir")) as f:
            for line in f:
                if line.startswith("module "):
                    return line.split()[1]
    except OSError:
        pass
    return None


def listed_packages(setup_script):
    with open(setup_script) as f:
        text = f.read()
    block = re.search(r'PACKAGES="(.*?)"', text, re.S)
    if not block:
        raise RuntimeError(f"{setup_script} has no PACKAGES list")
    return set(block.group(1).split())


def owning_package(path):
    done = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return done.stdout.split(":", 1)[0].strip()


def installed_qmldir(uri):
    path = os.path.join(QML_ROOT, *uri.split("."), "qmldir")
    return path if os.path.exists(path) else None


def unlisted_modules(trace, setup_script, build_dir):
    """A line for each imported module that no listed package provides;
    empty when all are provided. Raises when the trace shows no imports at
    all (the client ran without QML_IMPORT_TRACE)."""
    modules = imported_modules(trace)
    if not modules:
        raise RuntimeError("the client's log shows no QML imports (was QML_IMPORT_TRACE set?)")
    listed = listed_packages(setup_script)
    build = os.path.realpath(build_dir)
    problems = []
    for uri, folder in sorted(modules.items()):
        if uri in ENGINE_MODULES or uri == "Halvex" or uri.startswith("Halvex."):
            continue
        if os.path.realpath(folder).startswith(build + os.sep):
            continue
        qmldir = installed_qmldir(uri)
        if not qmldir:
            problems.append(f"QML module {uri} (from {folder}) is not installed by any package")
            continue
        package = owning_package(qmldir)
        if package is None:
            problems.append(f"QML module {uri}: {qmldir} belongs to no package")
        elif package not in listed:
            problems.append(f"QML module {uri} comes from package {package}, which scripts/setup.sh does not list")
    print(f"    {len(modules)} QML modules imported: {', '.join(sorted(modules))}")
    return problems
