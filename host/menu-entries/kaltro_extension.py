@MARKER@
# Offers "Kaltro..." in GNOME Files, Nemo, Caja and Thunar through their
# Python bindings (python3-nautilus, nemo-python, python3-caja,
# thunarx-python). The selection reaches kaltro through a pipe, each path
# ended by a NUL byte, in the file manager's order: no argument limit can
# cut it short.
import os
import subprocess
import sys

from gi.repository import GLib, GObject

KALTRO = @KALTRO@

# The binding that loads this file has imported its own module before.
_BINDINGS = ("Nautilus", "Nemo", "Caja", "Thunarx")


def _loading_binding():
    for name in _BINDINGS:
        module = sys.modules.get("gi.repository." + name)
        if module is not None:
            return name, module
    raise ImportError("kaltro: loaded by none of " + ", ".join(_BINDINGS))


_NAME, _MODULE = _loading_binding()


def _path(file_info):
    location = file_info.get_location()
    return None if location is None else location.get_path()


def _reaped(pid, status, process):
    # GLib has waited for it: subprocess must not wait for that pid again.
    process.returncode = status


def _hand_over(fd, listing):
    # Written from the file manager's main loop as the pipe takes it. A
    # thread would starve: the bindings hold Python's lock while the file
    # manager runs, so a thread runs only when the file manager calls Python.
    unsent = memoryview(listing)

    def write(unused_fd, unused_condition):
        nonlocal unsent
        try:
            while unsent:
                unsent = unsent[os.write(fd, unsent):]
        except BlockingIOError:
            return GLib.SOURCE_CONTINUE
        except OSError:
            pass  # kaltro ended early and says why itself
        os.close(fd)
        return GLib.SOURCE_REMOVE

    GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, fd,
                          GLib.IOCondition.OUT | GLib.IOCondition.ERR | GLib.IOCondition.HUP, write)


def _start(paths):
    listing = b"".join(os.fsencode(path) + b"\0" for path in paths)
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen([KALTRO, "--from-file", "-"], stdin=read_end,
                                   close_fds=True, start_new_session=True)
    except OSError as error:
        os.close(write_end)
        print("kaltro: cannot start %s: %s" % (KALTRO, error), file=sys.stderr)
        return
    finally:
        os.close(read_end)
    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, process.pid, _reaped, process)
    # The file manager goes on while kaltro reads.
    os.set_blocking(write_end, False)
    _hand_over(write_end, listing)


def _item(paths, name):
    tip = "tooltip" if _NAME == "Thunarx" else "tip"
    item = _MODULE.MenuItem(**{"name": "Kaltro::" + name, "label": "Kaltro...",
                               tip: "Turn the selected files into a shell script",
                               "icon": "text-x-script"})
    item.connect("activate", lambda *unused: _start(paths))
    return item


def _file_items(files):
    paths = [_path(file_info) for file_info in files]
    # kaltro takes files of this machine only.
    if not paths or None in paths:
        return []
    return [_item(paths, "Selection")]


def _folder_items(folder):
    # The background menu of a folder: the folder itself is the selection,
    # as with Thunar's custom actions.
    path = None if folder is None else _path(folder)
    return [] if path is None else [_item([path], "Folder")]


class KaltroMenuProvider(GObject.GObject, _MODULE.MenuProvider):
    # GNOME Files 43 passes (files), Nemo and Caja (window, files).
    def get_file_items(self, *arguments):
        return _file_items(arguments[-1])

    def get_background_items(self, *arguments):
        return _folder_items(arguments[-1])

    # Thunar's names for the same two menus.
    def get_file_menu_items(self, window, files):
        return _file_items(files)

    def get_folder_menu_items(self, window, folder):
        return _folder_items(folder)
