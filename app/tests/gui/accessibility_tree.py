"""The accessibility tree of the programs on the session's accessibility bus,
read with gdbus (no Python bindings needed): the windows of an application,
a window's widgets with their roles and names, and a widget's first action.
"""
import re
import subprocess


def _call(address, dest, path, method, *args):
    out = subprocess.run(["gdbus", "call", "--address", address, "--dest", dest, "--object-path", path,
                          "--method", method, *args], capture_output=True, text=True, timeout=20)
    return out.stdout.strip()


def bus_address():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                          "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                         capture_output=True, text=True, timeout=20).stdout
    found = re.search(r"'([^']*)'", out)
    return found.group(1) if found else None


class Node:
    def __init__(self, address, dest, path):
        self.address, self.dest, self.path = address, dest, path

    def children(self):
        out = _call(self.address, self.dest, self.path, "org.a11y.atspi.Accessible.GetChildren")
        # GVariant's text names the type of the first object path only.
        return [Node(self.address, d, p)
                for d, p in re.findall(r"\('([^']*)', (?:objectpath )?'([^']*)'\)", out)]

    def role(self):
        found = re.search(r"'(.*)'", _call(self.address, self.dest, self.path,
                                            "org.a11y.atspi.Accessible.GetRoleName"))
        return found.group(1) if found else ""

    def name(self):
        out = _call(self.address, self.dest, self.path, "org.freedesktop.DBus.Properties.Get",
                    "org.a11y.atspi.Accessible", "Name")
        found = re.search(r"<'(.*)'>", out)
        return found.group(1) if found else ""

    def descendants(self):
        """Every widget below, depth first, in the tree's order."""
        out, stack = [], list(reversed(self.children()))
        while stack:
            node = stack.pop()
            out.append(node)
            stack.extend(reversed(node.children()))
        return out

    def press(self):
        _call(self.address, self.dest, self.path, "org.a11y.atspi.Action.DoAction", "0")


def windows(application_name):
    """The top-level windows of the running application of that name."""
    address = bus_address()
    if not address:
        return []
    root = Node(address, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    return [w for app in root.children() if app.name() == application_name for w in app.children()]
