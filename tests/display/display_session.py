"""A private X display with a window manager, and optionally a private D-Bus session with
the accessibility bus, for driving the real programs as a person would.

Everything the session starts is remembered by its process id and ended by that id when the
session closes, together with whatever those processes started in turn (the buses start
their services themselves). A deadline bounds the whole run: past it every wait fails.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


# What ties a process to the caller's desktop; the session makes its own.
_DESKTOP_VARIABLES = {
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_RUNTIME_DIR", "SESSION_MANAGER",
    "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_ACCESSIBILITY",
    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_IM_MODULE", "XMODIFIERS", "GTK_IM_MODULE",
    "LANGUAGE", "LC_MESSAGES",
}


class Failure(Exception):
    pass


def skip(reason):
    print("SKIP: " + reason, flush=True)
    sys.exit(SKIP)


def need_programs(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        skip("not installed: " + ", ".join(missing))


def _children_of(pids):
    """Every live descendant of the given processes, read from /proc."""
    parent_of = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read().decode("ascii", "replace")
        except OSError:
            continue
        # The command name is in parentheses and may hold blanks.
        fields = stat[stat.rfind(")") + 2:].split()
        parent_of[int(entry)] = int(fields[1])
    found = set()
    frontier = set(pids)
    while frontier:
        frontier = {p for p, pp in parent_of.items() if pp in frontier and p not in found}
        found |= frontier
    return found


def _xlib():
    import ctypes
    import ctypes.util
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def window_property(display, window, name, longs=1 << 20):
    """A window's property as a list of numbers (its 32-bit items; None when the window does
    not carry it), read through Xlib itself, so that no X utility package is needed. window
    None is the root window."""
    import ctypes
    xlib = _xlib()
    dpy = xlib.XOpenDisplay(display.encode())
    if not dpy:
        return None
    try:
        atom = xlib.XInternAtom(dpy, name.encode(), 1)
        if atom == 0:
            return None
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        target = xlib.XDefaultRootWindow(dpy) if window is None else window
        status = xlib.XGetWindowProperty(dpy, target, atom, 0, longs, 0, 0,
                                         ctypes.byref(kind), ctypes.byref(fmt),
                                         ctypes.byref(count), ctypes.byref(after),
                                         ctypes.byref(data))
        try:
            if status != 0 or kind.value == 0:
                return None
            if fmt.value != 32 or not data:
                return []
            # Xlib hands 32-bit items as C longs.
            items = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            return [items[i] & 0xFFFFFFFF for i in range(count.value)]
        finally:
            if data:
                xlib.XFree(data)
    finally:
        xlib.XCloseDisplay(dpy)


def root_has_property(display, name):
    """Whether the display's root window carries the property."""
    return window_property(display, None, name, longs=1) is not None


def _lock_owner(path):
    try:
        with open(path) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A zombie of ours is gone for every purpose but the reaping.
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read().decode("ascii", "replace")
        return stat[stat.rfind(")") + 2:].split()[0] != "Z"
    except OSError:
        return False


class Session:
    def __init__(self, name, seconds, a11y=False, build_dir=None):
        self.name = name
        self.deadline = time.monotonic() + seconds
        self.a11y = a11y
        self.procs = []
        self.home = tempfile.mkdtemp(prefix="morva-%s-" % name)
        self.build_dir = build_dir or os.getcwd()
        self.display = None
        self.env = None
        self.log_files = []

    # ----- lifetime

    def __enter__(self):
        # ctest ends a hung test with a signal: close everything on the way out.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
            signal.signal(sig, self._on_signal)
        # A call that blocks past the deadline is cut short too.
        signal.alarm(int(self.deadline - time.monotonic()) + 5)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _on_signal(self, signum, frame):
        raise Failure("ended by signal %d" % signum)

    def _start(self):
        env = {k: v for k, v in os.environ.items() if k not in _DESKTOP_VARIABLES}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ENABLE_HIGHDPI_SCALING": "0",
            "QT_SCALE_FACTOR": "1",
        })
        for d in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[d], mode=0o700, exist_ok=True)
        self.env = env
        self._start_x()
        self.spawn("openbox", ["openbox", "--sm-disable"])
        # A window manager names its check window on the root once it manages the screen.
        self.wait_for(lambda: root_has_property(self.env["DISPLAY"], "_NET_SUPPORTING_WM_CHECK"),
                      "the window manager", 20)
        if self.a11y:
            self._start_buses()

    def _start_x(self):
        # A display number nobody holds. Another test may take the same number at the same
        # moment: the server that loses exits, and the lock file names the one that won.
        for number in range(60, 100):
            lock = "/tmp/.X%d-lock" % number
            owner = _lock_owner(lock)
            # A lock left by a server that was killed is taken over by the next one.
            if owner is not None and _alive(owner):
                continue
            if owner is None and (os.path.exists(lock) or
                                  os.path.exists("/tmp/.X11-unix/X%d" % number)):
                continue
            proc = self.spawn("xvfb", ["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp", "-noreset"])
            self.env["DISPLAY"] = ":%d" % number
            started = time.monotonic()
            while time.monotonic() - started < 15 and proc.poll() is None:
                if _lock_owner(lock) == proc.pid and self._x_ok(["xdotool", "getdisplaygeometry"], ""):
                    self.display = number
                    return
                time.sleep(0.05)
            self._end([proc])
            self.procs.remove(proc)
        raise Failure("no free X display between :60 and :99")

    def _start_buses(self):
        proc = self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--print-address=1"], stdout=subprocess.PIPE)
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise Failure("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # Qt bridges to AT-SPI only when a screen reader asks, unless told to always.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.spawn("a11y-bus", [find_libexec("at-spi-bus-launcher"), "--launch-immediately"])
        # This process is the assistive client: it reaches the buses through the same session.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
            os.environ[key] = self.env[key]
        # Asked without activation: the launcher is ours, and the bus would start another.
        self.wait_for(lambda: self._x_ok(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], "boolean true"), "the accessibility bus", 20)

    def _x_ok(self, argv, needle):
        r = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return r.returncode == 0 and needle in r.stdout.decode("utf-8", "replace")

    def spawn(self, tag, argv, stdout=None):
        log = open(os.path.join(self.home, tag + ".log"), "wb")
        self.log_files.append((tag, log.name))
        proc = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=stdout if stdout is not None else log, stderr=log)
        proc.tag = tag
        self.procs.append(proc)
        return proc

    def _end(self, procs):
        pids = {p.pid for p in procs if p.poll() is None}
        pids |= _children_of({p.pid for p in procs})
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        limit = time.monotonic() + 3
        while time.monotonic() < limit and any(_alive(p) for p in pids):
            for p in procs:
                p.poll()
            time.sleep(0.05)
        for pid in pids:
            if _alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        for p in procs:
            try:
                p.wait(timeout=3)
            except subprocess.TimeoutExpired:
                pass
            if p.stdout is not None:
                p.stdout.close()

    def end(self, proc):
        """Ends one program and what it started."""
        self._end([proc])
        self.procs.remove(proc)

    def close(self):
        # The last started first: the programs before the buses, the buses before the server.
        signal.alarm(0)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
            signal.signal(sig, signal.SIG_IGN)
        for proc in reversed(list(self.procs)):
            self._end([proc])
        self.procs = []
        if os.environ.get("MORVA_KEEP_HOME") is None:
            shutil.rmtree(self.home, ignore_errors=True)

    def dump_logs(self):
        for tag, path in self.log_files:
            try:
                with open(path, "rb") as f:
                    text = f.read().decode("utf-8", "replace").strip()
            except OSError:
                continue
            if text:
                print("--- %s:\n%s" % (tag, text[-4000:]), flush=True)

    # ----- waiting

    def remaining(self):
        return self.deadline - time.monotonic()

    def wait_for(self, probe, what, seconds=15):
        """Polls probe until it returns something true, within seconds and the deadline."""
        limit = min(time.monotonic() + seconds, self.deadline)
        last = None
        while True:
            last = probe()
            if last:
                return last
            if time.monotonic() >= limit:
                raise Failure("timed out waiting for " + what)
            time.sleep(0.05)

    # ----- X, as a person sees and drives it

    def xdotool(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=15)
        return r.returncode, r.stdout.decode("utf-8", "replace").strip()

    def windows_named(self, pattern, pid=None):
        argv = ["search", "--onlyvisible"]
        if pid is not None:
            # Without --all a window matches either condition.
            argv += ["--all", "--pid", pid]
        code, out = self.xdotool(*(argv + ["--name", pattern]))
        return [int(w) for w in out.split()] if code == 0 and out else []

    def window_named(self, pattern, seconds=15, pid=None):
        """The one visible window whose title matches pattern (a regular expression)."""
        return self.wait_for(lambda: (self.windows_named(pattern, pid) or [None])[-1],
                             "a window named %r" % pattern, seconds)

    def window_gone(self, window, seconds=15):
        def gone():
            code, _ = self.xdotool("getwindowname", window)
            if code != 0:
                return True
            _, out = self.xdotool("search", "--onlyvisible", "--name", ".")
            return str(window) not in out.split()
        self.wait_for(gone, "window %d to close" % window, seconds)

    def title(self, window):
        code, out = self.xdotool("getwindowname", window)
        return out if code == 0 else None

    def activate(self, window):
        """Raises the window and gives it the keyboard focus, as a click on it would."""
        seen = []

        def focused():
            self.xdotool("windowactivate", window)
            code, out = self.xdotool("getwindowfocus", "-f")
            seen.append(out)
            return code == 0 and out == str(window)
        try:
            self.wait_for(focused, "focus", 10)
        except Failure:
            raise Failure("no focus on window %d %r; the focus is on %s %r" % (
                window, self.title(window), seen[-1], self.title(seen[-1]) if seen else None))

    def keys(self, window, *keys):
        self.activate(window)
        self.xdotool("key", "--clearmodifiers", "--delay", 40, *keys)

    def type_text(self, window, text):
        self.activate(window)
        self.xdotool("type", "--clearmodifiers", "--delay", 20, text)

    def click(self, window, x, y, button=1):
        """A click at x, y inside the window's client area."""
        self.activate(window)
        self.xdotool("mousemove", "--window", window, x, y)
        self.xdotool("click", button)

    def click_screen(self, window, at, button=1):
        """A click at a point of the screen, on the window that is shown there."""
        self.activate(window)
        self.xdotool("mousemove", at[0], at[1])
        self.xdotool("click", button)

    def geometry(self, window):
        """The window's client area on the screen: x, y, width, height."""
        code, out = self.xdotool("getwindowgeometry", "--shell", window)
        if code != 0:
            raise Failure("no geometry for window %d" % window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def icon_sizes(self, window):
        """The sizes of the window icon the window manager is handed (_NET_WM_ICON), in order;
        each is its width, its height, then its pixels."""
        numbers = window_property(self.env["DISPLAY"], window, "_NET_WM_ICON") or []
        sizes = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            sizes.append((width, height))
            numbers = numbers[2 + width * height:]
        return sizes

    def screenshot(self, name):
        path = os.path.join(self.build_dir, name)
        if shutil.which("import") is None:
            return "(none: ImageMagick's import is not installed)"
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        return path


def find_libexec(name):
    for folder in ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/x86_64-linux-gnu"):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    found = shutil.which(name)
    if found:
        return found
    skip(name + " is not installed")


def run(main):
    """Runs main(), turning a failure into exit status 1 with its reason."""
    started = time.monotonic()
    try:
        main()
    except Failure as e:
        # Where in the test it failed: the test scripts' own lines of the stack.
        import traceback
        for frame in traceback.extract_tb(e.__traceback__):
            if not frame.filename.endswith("display_session.py"):
                print("  at %s:%d %s" % (os.path.basename(frame.filename), frame.lineno,
                                         frame.line), flush=True)
        print("FAIL: %s" % e, flush=True)
        sys.exit(1)
    finally:
        print("time: %.1f s" % (time.monotonic() - started), flush=True)
    print("PASS", flush=True)


def a11y_available():
    """Whether this interpreter and system can read the programs over AT-SPI."""
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        return False
    if shutil.which("dbus-daemon") is None or shutil.which("dbus-send") is None:
        return False
    for folder in ("/usr/libexec", "/usr/lib/at-spi2-core"):
        if os.access(os.path.join(folder, "at-spi-bus-launcher"), os.X_OK):
            return True
    return False


# What every test drives: the problem file's header (no line end), the title window's Edit
# and New pictures in twips, and the status line.
HEADER = b"Shape,ShapeHeight,ShapeWidth,ShapeLeft,ShapeTop"
IMG_NEW = (120, 2280, 2220, 2220)
IMG_EDIT = (120, 4680, 2220, 2220)


def px(twips):
    return twips * 1.0 / 15


def centre(place, top=0.0):
    """The centre of a (left, top, width, height) place in twips, in pixels of its window."""
    return round(px(place[0] + place[2] / 2)), round(top + px(place[1] + place[3] / 2))


def status_text(n, count):
    return "現在のステップ：%d / 最大ステップ：%d" % (n, count)


def answer_file_dialog(s, dialog, path):
    """Types a full path over whatever the file-name box holds and presses Enter until the
    dialog closes (the first Enter may only take the completer's suggestion)."""
    s.keys(dialog, "ctrl+a")
    s.type_text(dialog, path)
    for _ in range(3):
        if s.title(dialog) is None:
            return
        s.keys(dialog, "Return")
        try:
            s.window_gone(dialog, 3)
            return
        except Failure:
            continue
    raise Failure("the file dialog did not take %s" % path)


def parse_arguments():
    """The programs under test and the folder for screenshots, as CMake passes them."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--maker", required=True)
    parser.add_argument("--editor", required=True)
    parser.add_argument("--out", default=os.getcwd())
    return parser.parse_args()


def run_in_session(name, seconds, body):
    """A test that reads over AT-SPI: skips where it cannot, runs body(session, arguments) in
    a session of its own, and leaves a screenshot and the logs when it fails."""
    args = parse_arguments()
    need_programs("Xvfb", "openbox", "xdotool")
    if not a11y_available():
        skip("python3-pyatspi, at-spi2-core or dbus-daemon is not installed")
    with Session(name, seconds, a11y=True, build_dir=args.out) as s:
        try:
            body(s, args)
        except BaseException:
            s.screenshot("display_%s_failed.png" % name)
            s.dump_logs()
            raise


class Reader:
    """Reads what an assistive client sees of one program, polling until it shows."""

    def __init__(self, session):
        import pyatspi
        self.pyatspi = pyatspi
        self.session = session

    def _fresh(self, acc):
        # The client library caches names and states; a fresh read asks the program itself.
        try:
            acc.clear_cache()
        except Exception:
            pass
        return acc

    def app(self, pid, seconds=20):
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a is not None and a.get_process_id() == pid:
                        return self._fresh(a)
                except Exception:
                    continue
            return None
        return self.session.wait_for(find, "the accessible application of pid %d" % pid,
                                     seconds)

    def role(self, acc):
        return acc.getRoleName()

    def states(self, acc):
        return {self.pyatspi.stateToString(s) for s in acc.getState().getStates()}

    def all(self, root, role=None, name=None, showing=True):
        """Every accessible under root with that role name and accessible name."""
        self._fresh(root)
        found = []

        def walk(acc, depth):
            if depth > 30:
                return
            for i in range(acc.childCount):
                try:
                    child = acc.getChildAtIndex(i)
                except Exception:
                    continue
                if child is None:
                    continue
                try:
                    if showing and "showing" not in self.states(child):
                        continue
                    if (role is None or self.role(child) == role) and \
                            (name is None or child.name == name):
                        found.append(child)
                except Exception:
                    continue
                walk(child, depth + 1)
        walk(root, 0)
        return found

    def one(self, root, role, name=None, seconds=15):
        """The one showing accessible with that role (and name), waited for."""
        def probe():
            hits = self.all(root, role, name)
            return hits[0] if len(hits) == 1 else None
        return self.session.wait_for(probe, "one %s named %r" % (role, name), seconds)

    def window(self, app, name, seconds=15):
        """The program's one shown window of that name."""
        def probe():
            self._fresh(app)
            hits = []
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                try:
                    if w is not None and w.name == name and "showing" in self.states(w):
                        hits.append(w)
                except Exception:
                    continue
            return hits[0] if len(hits) == 1 else None
        return self.session.wait_for(probe, "the window %r" % name, seconds)

    def expect_name(self, acc, role, expected, what, seconds=10):
        """Waits until the accessible's name reads expected; fails showing what it read."""
        seen = []

        def probe():
            self._fresh(acc)
            seen.append(acc.name)
            return seen[-1] == expected
        try:
            self.session.wait_for(probe, what, seconds)
        except Failure:
            raise Failure("%s: expected %r, read %r" % (what, expected, seen[-1] if seen else None))

    def centre(self, acc):
        """The accessible's centre on the screen, for a click."""
        e = self._fresh(acc).queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x + e.width // 2, e.y + e.height // 2
