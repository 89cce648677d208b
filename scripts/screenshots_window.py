#!/usr/bin/env python3
"""Drives the window for scripts/screenshots, inside its virtual screen and session bus:
scans the sample tree, takes the window's picture, builds the site and ends the program.
The controls are found by their accessible names over the accessibility bus, as the
desktop check finds them (tests/desktop/desktop_check.py), so that no position in the
window is written down here."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
import desktop_check  # noqa: E402  (skips with 77 when the accessibility modules are missing)
from desktop_check import Failure, Program, Queries  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    # The program's own home, so that its cache of images is made there.
    args.home = os.path.join(args.work, "home")
    os.makedirs(args.home, exist_ok=True)
    foto, sito = os.path.join(args.work, "Foto"), os.path.join(args.work, "Sito")

    program = Program(args, Queries())
    program.set_text("Cartella di input immagini", foto + "/")
    program.set_text("Nome file di output", os.path.join(sito, "index.htm"))
    program.press("Passo 3: Carica i nomi dei files della estensione indicata")
    program.wait_until("the scan", lambda: program.text_of("N.files trovati") not in ("", "0"), 30)
    program.wait_until("the build button", lambda: program.enabled("Passo 4: Creazione INDEX.HTM"), 10)
    # The list and the counts painted before the picture is taken.
    time.sleep(0.5)
    screen, window = program.x_window()
    subprocess.run(["import", "-window", str(window.id), os.path.join(args.work, "window.png")], check=True)

    program.press("Passo 4: Creazione INDEX.HTM")
    text, box = program.wait_until("the offer to view the page", lambda: program.box()[1] and program.box(), 60)
    if not text.startswith("Visualizzo la pagina creata"):
        raise Failure("the build ended with %r" % text)
    program.answer(box, "No")
    program.press("Fine")
    program.ended_within(10)
    return 0


if __name__ == "__main__":
    try:
        code = main()
    except Failure as failure:
        print("screenshots: %s" % failure, file=sys.stderr)
        code = 1
    finally:
        for process in desktop_check.started:
            if process.poll() is None:
                process.kill()
    sys.exit(code)
