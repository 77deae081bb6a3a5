"""A progress line for the long benchmarks, as shiftdiv's own: on standard
error only when that is a terminal, after a second, at most ten times a
second, rewritten in place and erased at the end. Elsewhere nothing at all.

    with Progress(len(jobs), "designs") as progress:
        for job in jobs:
            ...
            progress.advance()
            progress.print(row)  # the line erased first, drawn again later
"""
import os
import sys
import threading
import time

DELAY, PERIOD = 1.0, 0.1


def duration(seconds):
    s = int(max(0, seconds))
    return "%d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60) if s >= 3600 else \
        "%d:%02d" % (s // 60, s % 60)


class Progress:
    def __init__(self, total, noun, name="bench", stream=None):
        self.stream = stream or sys.stderr
        self.on = self.stream.isatty()
        self.total, self.noun, self.name = total, noun, name
        self.done, self.shown, self.drawn = 0, 0, None
        self.start = time.monotonic()
        self.lock = threading.Lock()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def advance(self, n=1):
        """n more done, on any thread; draws when due."""
        with self.lock:
            self.done += n
            self._draw_if_due()

    def print(self, *args, **kwargs):
        """print(), the line erased first (it comes back at the next advance)."""
        with self.lock:
            self._erase()
            print(*args, flush=True, **kwargs)

    def close(self):
        with self.lock:
            self._erase()
            self.on = False

    def _draw_if_due(self):
        now = time.monotonic()
        if not self.on or now - self.start < DELAY or \
                (self.drawn is not None and now - self.drawn < PERIOD):
            return
        self.drawn = now
        seconds = now - self.start
        text = "%s: %d/%d %s (%.1f%%) in %s" % (
            self.name, self.done, self.total, self.noun,
            100.0 * self.done / self.total if self.total else 0, duration(seconds))
        if 0 < self.done < self.total:
            text += ", %s left" % duration(seconds * (self.total - self.done) / self.done)
        try:
            text = text[:max(0, os.get_terminal_size(self.stream.fileno()).columns - 1)]
        except (OSError, ValueError):
            pass
        self.stream.write("\r" + text + " " * max(0, self.shown - len(text)) +
                          ("\r" + text if len(text) < self.shown else ""))
        self.stream.flush()
        self.shown = len(text)

    def _erase(self):
        if self.shown:
            self.stream.write("\r" + " " * self.shown + "\r")
            self.stream.flush()
            self.shown = 0
