#!/usr/bin/python3
# The real program on a virtual X screen with the accessibility bus, driven and read as a
# screen reader does, and ended as a desktop session ends it. It starts a virtual screen
# and a session bus of its own, as a desktop session has them:
#   desktop_check.py --program build/program/galventorium --walker build/tests/gal_walk_site --work DIR
# Each check prints a line when it passes:
#   names    every control the window shows has a name
#   actions  the accessible actions of "Selez.tutti" and "Deselez.tutti" run their command,
#            a row's action selects it, "F I N E" is read as "Fine", the credit is read
#            once, the window is a frame
#   answers  queries sent during a scan and a long build are answered within a second,
#            and the progress in the window and its title moves meanwhile
#   sigterm  SIGTERM in the middle of a build ends the program within a second
#   box      SIGTERM, the window's close and a click on F I N E, each while a failure box
#            is up, end the program within a second
#   sigint   SIGINT ends the program within a second
# After every ending the site passes the link walker, every copy is whole, every album
# folder has its menu, and the user's files are all there with their bytes.
# Exit code: 0 when everything passed, 1 on a failure, 77 when a tool is missing.
import argparse
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time

try:
    import pyatspi
    from gi.repository import GLib
    from Xlib import X, display, protocol
except ImportError as missing:
    print("SKIPPED: %s" % missing)
    sys.exit(77)

QUERY_LIMIT = 1.0   # seconds a query may wait for its answer
ENDING_LIMIT = 1.0  # seconds from the signal or the click to the end of the program
FILES_PER_FOLDER = 100


class Failure(Exception):
    pass


started = []  # every program started, ended at the latest when the check ends


def fail(text):
    raise Failure(text)


class Queries:
    """Times every question asked of the program over the accessibility bus."""

    def __init__(self):
        self.slowest = 0.0
        self.count = 0

    def ask(self, what, call):
        start = time.monotonic()
        try:
            answer = call()
        finally:
            took = time.monotonic() - start
            self.count += 1
            self.slowest = max(self.slowest, took)
        if took > QUERY_LIMIT:
            fail("the answer to %s took %.2f s" % (what, took))
        return answer


def pump():
    """Lets the accessibility library take the news it was sent, of programs that appeared
    among them: it hears them only while its main loop runs."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def make_tree(root, files, size):
    """Folders of pictures with mixed-case names, as a camera leaves them."""
    listed = []
    for i in range(files):
        folder = os.path.join(root, "Viaggio_%03d" % (i // FILES_PER_FOLDER + 1))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "IMG_%05d.JPG" % (i + 1))
        with open(path, "wb") as f:
            f.write(("foto %d " % i).encode().ljust(size, b"x"))
        listed.append(path)
    return listed


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def user_files(root):
    """Every file below the root by folder and lower-case name, with its bytes' digest."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            found[(os.path.relpath(folder, root), name.lower())] = (name, digest(os.path.join(folder, name)))
    return found


class Program:
    def __init__(self, args, queries):
        self.args = args
        self.queries = queries
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   HOME=args.home)
        self.process = subprocess.Popen([args.program], env=env)
        started.append(self.process)
        self.app = None
        restarted = False
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.app is None:
            if self.process.poll() is not None:
                # A program that ends before its window shows (once seen on a loaded machine:
                # it could not connect to the new screen) is started once more, and told.
                if restarted:
                    fail("the program ended at its start twice, the second time with code %d"
                         % self.process.returncode)
                print("desktop check: the program ended at its start with code %d; started again"
                      % self.process.returncode)
                restarted = True
                time.sleep(0.5)
                self.process = subprocess.Popen([args.program], env=env)
                started.append(self.process)
            pump()
            for app in pyatspi.Registry.getDesktop(0):
                try:
                    if app is not None and app.get_process_id() == self.process.pid:
                        self.app = app
                except Exception:
                    pass
            time.sleep(0.1)
        if self.app is None:
            fail("the program did not appear on the accessibility bus")
        self.window = None
        deadline = time.monotonic() + 10
        while self.window is None and time.monotonic() < deadline:
            for child in self.app:
                if child is not None and self.find(child, "push button", "Fine") is not None:
                    self.window = child
            time.sleep(0.1)
        if self.window is None:
            fail("the window did not show its controls")
        self.controls = {}
        panel = self.find(self.window, "filler", "Avanzamento")
        self.progress_lines = [c for c in panel if c is not None and c.getRoleName() == "label"]

    @staticmethod
    def find(root, role, name=None, pattern=None):
        for child in root:
            if child is None:
                continue
            if child.getRoleName() == role and (name is None or child.name == name) \
                    and (pattern is None or re.search(pattern, child.name or "")):
                return child
            # The entries of the file list are many thousands: nothing to find there.
            if child.getRoleName() != "list":
                found = Program.find(child, role, name, pattern)
                if found is not None:
                    return found
        return None

    def control(self, role, name):
        # Found once; a query is then one question to the program.
        if (role, name) not in self.controls:
            found = self.find(self.window, role, name)
            if found is None:
                fail("no %s named %r" % (role, name))
            self.controls[(role, name)] = found
        return self.controls[(role, name)]

    def set_text(self, name, text):
        box = self.control("text", name)
        self.queries.ask("setting " + name, lambda: box.queryEditableText().setTextContents(text))

    def text_of(self, name):
        box = self.control("text", name)
        return self.queries.ask("the text of " + name, lambda: box.queryText().getText(0, -1))

    def press(self, name):
        button = self.control("push button", name)
        self.queries.ask("pressing " + name, lambda: button.queryAction().doAction(0))

    def enabled(self, name):
        button = self.control("push button", name)
        return self.queries.ask("the state of " + name,
                                lambda: button.getState().contains(pyatspi.STATE_SENSITIVE))

    def progress(self):
        """The two lines of the progress and the window title."""
        lines = [self.queries.ask("a progress line", lambda c=c: c.name) for c in self.progress_lines]
        title = self.queries.ask("the window title", lambda: self.window.name)
        return lines, title

    def box(self):
        """The text of the message box that is up, and the box; (None, None) without one."""
        for child in self.queries.ask("the windows", lambda: list(self.app)):
            if child is None or child == self.window:
                continue
            label = self.find(child, "label", pattern=".")
            if label is not None:
                return label.name, child
        return None, None

    def answer(self, box, button):
        self.queries.ask("answering " + button, lambda: self.find(box, "push button", button).queryAction().doAction(0))

    def wait_until(self, what, condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pump()
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        fail("timed out waiting for " + what)

    def ended_within(self, seconds):
        try:
            self.process.wait(timeout=seconds + 5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the program did not end")

    def x_window(self):
        """The window's X id, found by its title, which begins with the progress."""
        screen = display.Display()
        for w in screen.screen().root.query_tree().children:
            name = w.get_wm_name()
            if name and "Galventorium - album" in str(name) and w.get_attributes().map_state == X.IsViewable:
                return screen, w
        fail("no X window of the program")

    def close_by_window_manager(self):
        # What a window manager sends for the close button of the frame.
        screen, w = self.x_window()
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event, event_mask=X.NoEventMask)
        screen.flush()

    def click_on_screen(self, name, x, y):
        # A real click through the X server at the control's place in the window.
        screen, w = self.x_window()
        subprocess.run(["xdotool", "mousemove", "--window", str(w.id), str(x), str(y), "click", "1"], check=True)


def check_site(args, out, sources_before, sources_root, expect_all=False):
    walked = subprocess.run([args.walker, out], capture_output=True, text=True)
    if walked.returncode != 0:
        fail("the site in %s does not pass the walker:\n%s" % (out, walked.stdout + walked.stderr))
    # The user's files: the same folders and bytes, a name changed at most in its case.
    after = user_files(sources_root)
    if set(after) != set(sources_before):
        fail("the source tree changed its files: %s" % sorted(set(after) ^ set(sources_before))[:5])
    for key, (name, sha) in after.items():
        if sha != sources_before[key][1]:
            fail("%s changed its bytes" % os.path.join(*key))
    # Every copy whole, every album folder closed with its menu.
    wanted = {sha for _, sha in after.values()}
    copies = 0
    for entry in sorted(os.listdir(out)):
        folder = os.path.join(out, entry)
        if not (os.path.isdir(folder) and re.fullmatch(r"dir_\d{4}", entry)):
            continue
        names = os.listdir(folder)
        pictures = [n for n in names if re.fullmatch(r"img_\d{3}\.jpg", n)]
        if pictures and "menu.htm" not in names:
            fail("%s has no menu" % folder)
        for n in pictures:
            copies += 1
            if digest(os.path.join(folder, n)) not in wanted:
                fail("%s is not a whole copy of a listed file" % os.path.join(folder, n))
    for resource in ("pulsante.jpg", "intestaz.htm", "sfondo_1.gif"):
        if not os.path.exists(os.path.join(out, resource)):
            fail("the resources were not copied into %s" % out)
    return copies


def load_list(program, source, expected):
    program.set_text("Cartella di input immagini", source + "/")
    program.press("Passo 3: Carica i nomi dei files della estensione indicata")
    program.wait_until("the scan", lambda: program.text_of("N.files trovati") == str(expected), 60)


def build_into(program, out):
    os.makedirs(out)
    program.set_text("Nome file di output", os.path.join(out, "index.htm"))
    program.wait_until("the build button", lambda: program.enabled("Passo 4: Creazione INDEX.HTM"), 10)
    program.press("Passo 4: Creazione INDEX.HTM")


def check_names(program):
    # Run before the list is filled: its entries are named by their text anyway.
    roles = {"push button", "text", "list", "radio button", "check box", "progress bar"}
    unnamed = []

    def walk(node):
        for child in node:
            if child is None:
                continue
            showing = child.getState().contains(pyatspi.STATE_SHOWING)
            if showing and child.getRoleName() in roles and not (child.name or "").strip():
                unnamed.append(child.getRoleName())
            walk(child)


    program.queries.ask("the whole window", lambda: walk(program.window))
    if unnamed:
        fail("controls without a name: %s" % unnamed)
    print("desktop check: names: every control of the window has a name")


def check_actions(program):
    """Run with the list filled: what a screen reader's user does with the options."""
    window = program.window
    if program.queries.ask("the window's role", lambda: window.getRoleName()) != "frame":
        fail("the window is a %r, not a frame" % window.getRoleName())
    program.control("push button", "Fine")
    credits = []

    def walk(node):
        for child in node:
            if child is None or child.getRoleName() == "list":
                continue
            if child.name == "Galventorium per il web" and child.getState().contains(pyatspi.STATE_SHOWING):
                credits.append(child)
            walk(child)

    program.queries.ask("the credit", lambda: walk(window))
    if len(credits) != 1:
        fail("the credit is read %d times" % len(credits))

    rows = program.control("list", "Elenco files")

    def first_row_selected():
        row = rows.getChildAtIndex(0)
        return row is not None and row.getState().contains(pyatspi.STATE_SELECTED)

    for option, action, selected in (("Selez.tutti", "Toggle", True), ("Deselez.tutti", "Press", False)):
        button = program.control("radio button", option)
        actions = program.queries.ask("the actions of " + option, lambda: button.queryAction())
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            fail("%s offers %s, not %s" % (option, names, action))
        program.queries.ask("%s of %s" % (action, option), lambda: actions.doAction(names.index(action)))
        program.wait_until("%s of %s" % (action, option),
                           lambda: program.queries.ask("a row's state", first_row_selected) == selected, 10)
    # A row selected by its own action.
    row = program.queries.ask("a row", lambda: rows.getChildAtIndex(0))
    row_actions = program.queries.ask("the actions of a row", lambda: row.queryAction())
    program.queries.ask("pressing a row", lambda: row_actions.doAction(0))
    program.wait_until("a row's action", lambda: program.queries.ask("a row's state", first_row_selected), 10)
    print("desktop check: actions: the options' Toggle and Press run their commands, a row's action selects it,"
          " Fine, the credit once, a frame")


def start_screen():
    """A virtual X screen on a display number that the server itself picks as free, so that
    screens started at the same moment by other checks cannot take the same one. The
    session bus comes after it, as in a desktop session, so that the accessibility bus
    knows the screen."""
    ready, told = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(told,), stderr=subprocess.DEVNULL)
    started.append(server)
    os.close(told)
    number = b""
    while not number.endswith(b"\n"):
        byte = os.read(ready, 1)
        if not byte:
            fail("the virtual screen did not start")
        number += byte
    os.close(ready)
    os.environ["DISPLAY"] = ":" + number.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--walker", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--files", type=int, default=40000)
    parser.add_argument("--size", type=int, default=4096)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "dbus-run-session"):
        if shutil.which(tool) is None:
            print("SKIPPED: %s is not installed" % tool)
            return 77
    if os.environ.get("GAL_DESKTOP_SESSION") != "1":
        start_screen()
        env = dict(os.environ, GAL_DESKTOP_SESSION="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env).returncode
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    args.home = os.path.join(args.work, "home")
    os.makedirs(args.home)
    source = os.path.join(args.work, "Foto")
    listed = make_tree(source, args.files, args.size)
    queries = Queries()

    # A screen reader's view of the window, and its answers during a scan and a build.
    program = Program(args, queries)
    check_names(program)
    started = time.monotonic()
    load_list(program, source, len(listed))
    scan_seconds = time.monotonic() - started
    check_actions(program)
    out = os.path.join(args.work, "sito_1")
    build_into(program, out)
    started = time.monotonic()
    seen, titles, box = set(), set(), None
    while box is None and time.monotonic() - started < 300:
        lines, title = program.progress()
        seen.add(lines[0] if lines else "")
        titles.add(title)
        box, dialog = program.box()
        time.sleep(0.05)
    build_seconds = time.monotonic() - started
    if box is None or not box.startswith("Visualizzo la pagina creata"):
        fail("the build did not end with the offer to view, but with %r" % box)
    counts = {l for l in seen if re.fullmatch(r"\d+ di %d - dir_\d{4}" % len(listed), l)}
    percents = {t for t in titles if re.match(r"\d+% - Galventorium", t)}
    if len(counts) < 3 or len(percents) < 2:
        fail("the progress did not move: %s / %s" % (sorted(seen)[:5], sorted(titles)[:5]))
    program.answer(dialog, "No")
    summary = program.wait_until("the summary", lambda: [l for l in program.progress()[0] if " cartelle, " in l], 10)
    if not re.fullmatch(r"%d files in %d cartelle, 0 avvisi, \d+:\d\d" % (len(listed), len(listed) // 9 + (len(listed) % 9 > 0)),
                        summary[0]):
        fail("the summary reads %r" % summary[0])
    check_site(args, out, user_files(source), source)
    shutil.rmtree(out)
    print("desktop check: answers: %d queries during a scan of %.1f s and a build of %.1f s of %d files,"
          " the slowest answered in %.3f s; %d progress counts seen; summary %r"
          % (queries.count, scan_seconds, build_seconds, len(listed), queries.slowest, len(counts), summary[0]))

    # SIGTERM in the middle of a build.
    before = user_files(source)
    out = os.path.join(args.work, "sito_2")
    build_into(program, out)
    third = len(listed) // 3

    def past_a_third():
        lines = program.progress()[0]
        m = re.match(r"(\d+) di ", lines[0]) if lines else None
        return m and int(m.group(1)) >= third

    program.wait_until("a third of the build", past_a_third, 300)
    sent = time.monotonic()
    program.process.send_signal(signal.SIGTERM)
    program.ended_within(ENDING_LIMIT)
    took = time.monotonic() - sent
    if took > ENDING_LIMIT or program.process.returncode != 0:
        fail("SIGTERM ended the program in %.2f s with code %d" % (took, program.process.returncode))
    copies = check_site(args, out, before, source)
    if copies >= len(listed):
        fail("the build had ended before the signal came")
    shutil.rmtree(out)
    print("desktop check: sigterm: ended in %.3f s during the build, %d of %d files in a working site"
          % (took, copies, len(listed)))

    # Ending while a failure box is up: a listed file vanished after the scan.
    endings = [("SIGTERM", lambda p: p.process.send_signal(signal.SIGTERM)),
               ("the window's close", lambda p: p.close_by_window_manager()),
               ("F I N E", lambda p: p.click_on_screen("F I N E", 8190 // 15 + 32, 6495 // 15 + 16))]
    for number, (how, end) in enumerate(endings):
        program = Program(args, queries)
        load_list(program, source, len(listed))
        vanished = sorted(user_files(source).items())[5 + number]
        os.rename(os.path.join(source, vanished[0][0], vanished[1][0]), os.path.join(args.work, "via"))
        before = user_files(source)
        out = os.path.join(args.work, "sito_box_%d" % number)
        build_into(program, out)
        text, _ = program.wait_until("the failure box", lambda: (lambda t: t if t[0] else None)(program.box()), 60)
        if not text.startswith("Errore nella copia delle immagini"):
            fail("the box reads %r" % text)
        sent = time.monotonic()
        end(program)
        program.ended_within(ENDING_LIMIT)
        took = time.monotonic() - sent
        if took > ENDING_LIMIT or program.process.returncode != 0:
            fail("%s with the box up ended the program in %.2f s with code %d" % (how, took, program.process.returncode))
        copies = check_site(args, out, before, source)
        os.rename(os.path.join(args.work, "via"), os.path.join(source, vanished[0][0], vanished[1][0]))
        print("desktop check: box: %s with a failure box up ended the program in %.3f s, %d files in a working site"
              % (how, took, copies))

    # SIGINT, as Ctrl+C in a terminal sends it, ends the program as F I N E does.
    program = Program(args, queries)
    sent = time.monotonic()
    program.process.send_signal(signal.SIGINT)
    program.ended_within(ENDING_LIMIT)
    took = time.monotonic() - sent
    if took > ENDING_LIMIT or program.process.returncode != 0:
        fail("SIGINT ended the program in %.2f s with code %d" % (took, program.process.returncode))
    print("desktop check: sigint: ended the program in %.3f s" % took)
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        code = main()
    except Failure as failure:
        print("desktop check FAILED: %s" % failure)
        code = 1
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
    sys.exit(code)
