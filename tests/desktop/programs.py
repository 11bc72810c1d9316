"""Real Debian programs as lookup targets on the private display of scripts/with-display.

One function a program: each starts it with a home of its own under ROOT, waits until its
window is active with the control to be looked up focused, and gives a Program, whose
close() ends it. Nothing here imitates a program; only keys (XTest) drive them."""
import os
import signal
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))
from zeltodesk import wait_for  # noqa: E402

# Generous: LibreOffice and Firefox start in tens of seconds on a loaded machine.
START_TIMEOUT = 120


def _children(node):
    try:
        return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c]
    except GLib.Error:
        return []


def _texts(node, depth=0):
    """The texts of the shown objects below node, each with whether it has the focus; past
    hidden subtrees (GTK 4 shows as VISIBLE only)."""
    try:
        states = node.get_state_set()
        if depth and not (states.contains(Atspi.StateType.SHOWING) or
                          states.contains(Atspi.StateType.VISIBLE)):
            return
        if "Text" in node.get_interfaces():
            yield (Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)),
                   states.contains(Atspi.StateType.FOCUSED))
    except GLib.Error:
        return
    # Not into a spreadsheet's million cells.
    if depth < 40 and node.get_child_count() <= 1000:
        for child in _children(node):
            yield from _texts(child, depth + 1)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                          timeout=30).stdout.strip()


class Program:
    """A started program, in a process group of its own so that its helpers end with it."""

    def __init__(self, name, command, home, env=None):
        self.name = name
        os.makedirs(home, exist_ok=True)
        environment = dict(os.environ, HOME=home, **(env or {}))
        for key in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            environment.pop(key, None)
        self.proc = subprocess.Popen(command, env=environment, cwd=home,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.window = None

    def wait_window(self, title, by="--name"):
        """The program's shown window whose title (or class) matches a regular expression,
        brought to the front."""
        self.window = wait_for(
            lambda: xdotool("search", "--onlyvisible", by, title).split(), START_TIMEOUT,
            "the window of " + self.name)[-1]
        self.activate()
        return self

    def activate(self):
        wait_for(lambda: self._activated(), 30, self.name + " in front")

    def _activated(self):
        xdotool("windowactivate", "--sync", self.window)
        return xdotool("getactivewindow") == self.window

    def accessible(self):
        """The program on the accessibility bus: the application of one of its processes."""
        for app in _children(Atspi.get_desktop(0)):
            try:
                if os.getpgid(app.get_process_id()) == self.proc.pid:
                    app.clear_cache()
                    return app
            except (GLib.Error, ProcessLookupError):
                pass
        return None

    def focused_text(self):
        app = self.accessible()
        return next((text for text, focused in _texts(app) if focused), None) if app else None

    def shows(self, text):
        app = self.accessible()
        return app is not None and any(shown == text for shown, _ in _texts(app))

    def _first_shown(self, pick):
        """The first answer other than None that PICK gives for a shown object of the
        program, depth first, or None."""
        def find(node, depth=0):
            try:
                if depth and not node.get_state_set().contains(Atspi.StateType.SHOWING):
                    return None
                found = pick(node)
                if found is not None:
                    return found
                children = _children(node) if depth < 40 and node.get_child_count() <= 1000 \
                    else []
            except GLib.Error:
                return None
            return next((f for f in (find(c, depth + 1) for c in children) if f is not None),
                        None)
        app = self.accessible()
        return find(app) if app else None

    def text_position(self, word):
        """The middle of WORD's first character on the screen, in the first shown text that
        holds it, or None."""
        def pick(node):
            if "Text" not in node.get_interfaces():
                return None
            text = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
            at = text.find(word)
            if at < 0 or (at and text[at - 1].isalnum()):
                return None
            box = Atspi.Text.get_character_extents(node, at, Atspi.CoordType.SCREEN)
            return (box.x + box.width // 2, box.y + box.height // 2) if box.width > 0 else None
        return self._first_shown(pick)

    def shape_position(self, name):
        """The middle of the shown object named NAME on the screen, or None."""
        def pick(node):
            if (node.get_name() or "").strip() != name or \
                    "Component" not in node.get_interfaces():
                return None
            box = node.get_extents(Atspi.CoordType.SCREEN)
            return box.x + box.width // 2, box.y + box.height // 2
        return self._first_shown(pick)

    def type(self, text):
        """Types text once the program takes keys, and waits until it shows it."""
        wait_for(lambda: self.focused_text() is not None, START_TIMEOUT,
                 self.name + " to focus a text")
        self.type_blind(text)

    def type_blind(self, text):
        xdotool("type", "--delay", "80", text)
        wait_for(lambda: self.shows(text), 30, "%s to show %r" % (self.name, text))

    def key(self, *keys):
        xdotool("key", "--delay", "80", *keys)

    def close(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait(30)


def _home(root, name):
    return os.path.join(root, name + "-home")


def gnome_text_editor(root, text, find="", save_as=""):
    """GTK 4: a new document holding TEXT; with FIND, that typed into its find box; with
    SAVE_AS, that typed as the name in its Save As dialog."""
    editor = Program("gnome-text-editor",
                     ["gnome-text-editor", "--standalone", "--ignore-session", "--new-window"],
                     _home(root, "gnome-text-editor"),
                     {"GDK_DEBUG": "no-portals", "GSETTINGS_BACKEND": "memory"})
    editor.wait_window("Text Editor$")
    editor.type(text)
    if find:
        editor.key("ctrl+f")
        # The find box's inner text never reports the focus.
        editor.type_blind(find)
    if save_as:
        editor.key("ctrl+shift+s")
        wait_for(lambda: editor.focused_text() not in (None, text), START_TIMEOUT,
                 "the Save As dialog")
        editor.key("ctrl+a")
        editor.type_blind(save_as)
    return editor


def _libreoffice(root, module):
    """A LibreOffice module (Writer, Calc, Impress) on its GTK 3 back end, with a profile of
    its own, its window in front."""
    home = _home(root, "libreoffice")
    office = Program("LibreOffice " + module,
                     ["soffice", "--" + module.lower(), "--norestore", "--nologo",
                      "--nolockcheck",
                      "-env:UserInstallation=file://" + os.path.join(home, "profile")],
                     home, {"SAL_USE_VCLPLUGIN": "gtk3", "GDK_DEBUG": "no-portals"})
    return office.wait_window("LibreOffice %s$" % module)


def libreoffice_writer(root, text):
    """LibreOffice Writer on its GTK 3 back end: a new document, TEXT typed into its first
    paragraph."""
    writer = _libreoffice(root, "Writer")
    writer.type(text)
    return writer


def libreoffice_impress(root, text):
    """LibreOffice Impress on its GTK 3 back end: a new presentation, TEXT typed into the
    first slide's title box, which stays in editing."""
    impress = _libreoffice(root, "Impress")
    # It opens on its template chooser, which Escape closes on the new presentation.
    chooser = wait_for(lambda: xdotool("search", "--onlyvisible", "--name",
                                       "^Select a Template$").split(), START_TIMEOUT,
                       "the template chooser")[-1]
    xdotool("windowactivate", "--sync", chooser)
    xdotool("key", "Escape")
    wait_for(lambda: not xdotool("search", "--onlyvisible", "--name", "^Select a Template$"),
             30, "the template chooser to close")
    impress.activate()
    title = wait_for(lambda: impress.shape_position("PresentationTitle"), START_TIMEOUT,
                     "the slide's title box")
    xdotool("mousemove", str(title[0]), str(title[1]), "click", "1")
    # The first key starts the editing; keys typed while it sets that up come out of order.
    xdotool("type", text[0])
    wait_for(lambda: impress.shows(text[0]), 30, "the title box in editing")
    xdotool("type", "--delay", "80", text[1:])
    wait_for(lambda: impress.shows(text), 30, "the title box to show " + text)
    return impress


def libreoffice_calc(root, text):
    """LibreOffice Calc on its GTK 3 back end: a new sheet, TEXT typed into cell A1 and the
    cell cursor back on A1 (its Name Box tells where the cursor is)."""
    calc = _libreoffice(root, "Calc")
    wait_for(lambda: calc.shows("A1"), START_TIMEOUT, "Calc's cell cursor")
    xdotool("type", "--delay", "80", text)
    calc.key("Return")
    wait_for(lambda: calc.shows("A2"), 30, "the cell cursor on A2")
    calc.key("Up")
    wait_for(lambda: calc.shows("A1"), 30, "the cell cursor back on A1")
    return calc


FIREFOX_PREFS = """\
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("browser.newtabpage.enabled", false);
"""


def _page(home, body):
    """A local page titled "Sayfa" holding BODY, in HOME: its file:// address."""
    os.makedirs(home, exist_ok=True)
    page = os.path.join(home, "page.html")
    with open(page, "w") as out:
        out.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Sayfa</title>'
                  '</head><body>%s</body></html>' % body)
    return "file://" + page


def _firefox(root, body, prefs=""):
    """Firefox ESR in a fresh profile (with PREFS added to its user.js) on a local page titled
    "Sayfa" holding BODY; no network is asked."""
    home = _home(root, "firefox")
    profile = os.path.join(home, "profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "user.js"), "w") as out:
        out.write(FIREFOX_PREFS + prefs)
    firefox = Program("Firefox ESR",
                      ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile,
                       _page(home, body)], home, {"MOZ_ENABLE_WAYLAND": "0"})
    return firefox.wait_window("^Sayfa")


def firefox_esr(root, control, text):
    """Firefox ESR on a local page whose one CONTROL ("input", "password" or "textarea")
    holds TEXT and has the focus."""
    element = {"input": '<input id="c" value="%s" autofocus>',
               "password": '<input id="c" type="password" value="%s" autofocus>',
               "textarea": '<textarea id="c" autofocus>%s</textarea>'}[control] % text
    return _firefox(root, element)


def firefox_esr_page(root, *paragraphs, caret_browsing=False, script=""):
    """Firefox ESR on a local page of PARAGRAPHS in large print, with SCRIPT, shown on the
    bus; with CARET_BROWSING, a caret in the page's text (F7's setting)."""
    body = "".join('<p style="font-size: 32px">%s</p>' % text for text in paragraphs)
    if script:
        body += "<script>%s</script>" % script
    prefs = 'user_pref("accessibility.browsewithcaret", true);\n' if caret_browsing else ""
    firefox = _firefox(root, body, prefs)
    wait_for(lambda: firefox.shows(paragraphs[-1]), START_TIMEOUT, "the page on the bus")
    return firefox


def chromium(root, body):
    """Chromium with its defaults, a fresh profile and no first-run pages, on a local page
    titled "Sayfa" holding BODY. Run as root it refuses to start inside its sandbox, so then
    it runs without (its one flag that is not a default)."""
    home = _home(root, "chromium")
    command = ["chromium", "--user-data-dir=" + os.path.join(home, "profile"), "--no-first-run"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    browser = Program("Chromium", command + [_page(home, body)], home)
    return browser.wait_window("^Sayfa - Chromium$")


def chromium_input(root, text, kind="text"):
    """Chromium on a local page whose one input of KIND holds TEXT and has the focus."""
    return chromium(root, '<input type="%s" value="%s" autofocus>' % (kind, text))


def chromium_page(root, *paragraphs):
    """Chromium on a local page of PARAGRAPHS in large print."""
    return chromium(root, "".join('<p style="font-size: 32px">%s</p>' % text
                                  for text in paragraphs))


def pdf_with_lines(path, *lines):
    """A one-page PDF showing LINES in Helvetica (ASCII only), made without any tool."""
    content = "BT /F1 28 Tf 60 720 Td 36 TL " + " ".join(
        "(%s) Tj T*" % line for line in lines) + " ET"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
               "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    out = "%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % offset for offset in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    with open(path, "w") as pdf:
        pdf.write(out)


def firefox_esr_pdf(root, *lines):
    """Firefox ESR's own PDF viewer (pdf.js) on a generated PDF of LINES, its text layer shown
    on the bus."""
    home = _home(root, "firefox")
    profile = os.path.join(home, "profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "user.js"), "w") as out:
        out.write(FIREFOX_PREFS)
    path = os.path.join(home, "sayfa.pdf")
    pdf_with_lines(path, *lines)
    firefox = Program("Firefox ESR PDF viewer",
                      ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile,
                       "file://" + path], home, {"MOZ_ENABLE_WAYLAND": "0"})
    firefox.wait_window("sayfa.pdf")
    wait_for(lambda: firefox.text_position(lines[-1].split()[-1]) is not None, START_TIMEOUT,
             "the PDF's text on the bus")
    return firefox


def qt6_line_edit(root, bindir, text):
    """Qt 6: tests/desktop/qt_target's line edit holding TEXT, accessibility not forced on:
    readable only when the switch was on before it started."""
    qt = Program("Qt 6 line edit", [os.path.join(bindir, "qt_target"), text],
                 _home(root, "qt6"))
    return qt.wait_window("^qt_target$", by="--class")


def gtk4_password(root, secret):
    """GTK 4: a password entry (tests/desktop/gtk4_password.py), SECRET typed into it."""
    script = os.path.join(os.path.dirname(__file__), "gtk4_password.py")
    gtk4 = Program("GTK 4 password entry", ["/usr/bin/python3", script], _home(root, "gtk4"),
                   {"GDK_DEBUG": "no-portals"})
    gtk4.wait_window("^Parola 4$")
    xdotool("type", "--delay", "80", secret)
    return gtk4


def zenity_list(root, *rows):
    """GTK 3: zenity's list of ROWS (a tree view, which manages its descendants), the cursor
    on the last row."""
    zenity = Program("zenity --list", ["zenity", "--list", "--title", "Liste", "--column",
                                       "Kelime", *rows], _home(root, "zenity"))
    zenity.wait_window("^Liste$")
    zenity.key("End")
    wait_for(lambda: zenity.focused_text() == rows[-1], 30, "the cursor on the last row")
    return zenity


def zenity_password(root, secret):
    """GTK 3: zenity's password box, SECRET typed into it."""
    zenity = Program("zenity --password", ["zenity", "--password", "--title", "Parola"],
                     _home(root, "zenity"))
    zenity.wait_window("^Parola$")
    xdotool("type", "--delay", "80", secret)
    return zenity


def double_click(program, x, y):
    """A double click of the first button at x, y in the program's window."""
    xdotool("mousemove", "--window", program.window, str(x), str(y), "click", "--repeat", "2",
            "--delay", "80", "1")


def double_click_word(program, word):
    """A double click of the first button on WORD where the program shows it."""
    # Laid out a moment after it is on the bus.
    x, y = wait_for(lambda: program.text_position(word), 30, "%s on the screen" % word)
    xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")



def mousepad(root, content):
    """GTK 3 (GtkSourceView): Mousepad with a file holding CONTENT, the caret at its start."""
    home = _home(root, "mousepad")
    os.makedirs(home, exist_ok=True)
    path = os.path.join(home, "doc.txt")
    with open(path, "w") as out:
        out.write(content)
    editor = Program("Mousepad", ["mousepad", "--disable-server", "--line=1", "--column=0", path],
                     home, {"GSETTINGS_BACKEND": "memory"})
    editor.wait_window("Mousepad$")
    wait_for(lambda: editor.focused_text() is not None, START_TIMEOUT, "Mousepad to focus")
    return editor


def emacs(root, text):
    """Emacs (GTK 3), which offers no text on the accessibility bus, a buffer holding TEXT with
    the point at its start; what it selects is the X selection (PRIMARY)."""
    editor = Program("Emacs", ["emacs-gtk", "-Q", "--no-splash", "-T", "zelto-target", "--eval",
                               '(progn (insert "%s") (goto-char (point-min)))' % text],
                     _home(root, "emacs"))
    return editor.wait_window("^zelto-target$")


def _shell_showing(shown):
    """A shell that shows SHOWN on the first line, then the bare prompt "$ "."""
    return ["sh", "-c", "printf '%s\\n' \"$1\"; PS1='$ ' exec bash --norc --noprofile -i", "sh",
            shown]


def xfce4_terminal(root, shown):
    """VTE (GTK 3): xfce4-terminal without menu, tool or scroll bar, its shell showing SHOWN on
    the first line and then the prompt; its default monospace font is about 10 by 20 pixels."""
    terminal = Program("xfce4-terminal",
                       ["xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar",
                        "--hide-scrollbar", "--title=zelto-target", "--dynamic-title-mode=none",
                        "-x"] + _shell_showing(shown), _home(root, "xfce4-terminal"))
    terminal.wait_window("^zelto-target$")
    wait_for(lambda: (terminal.focused_text() or "").startswith(shown + "\n$ "), START_TIMEOUT,
             "the prompt of xfce4-terminal")
    return terminal


def xterm(root, shown):
    """xterm, which offers nothing on the accessibility bus, in the "fixed" font (6 by 13
    pixels inside a border of 2), its shell showing SHOWN on the first line."""
    terminal = Program("xterm", ["xterm", "-T", "zelto-target", "-fn", "fixed", "-e"] +
                       _shell_showing(shown), _home(root, "xterm"))
    return terminal.wait_window("^zelto-target$")


def gtk3_text_view(root, text, repeat):
    """GTK 3: a text view (tests/desktop/gtk_target.py) holding TEXT REPEAT times, the caret
    at its start."""
    view = Program("GTK 3 text view",
                   ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "gtk_target.py"),
                    "textview", text, str(repeat)], _home(root, "gtk3"))
    return view.wait_window("^target$")


def zenity_entry(root, text):
    """GTK 3: zenity's entry box holding TEXT, all of it selected as GTK does on focus."""
    zenity = Program("zenity --entry", ["zenity", "--entry", "--title", "Giriş", "--entry-text",
                                        text], _home(root, "zenity-entry"))
    return zenity.wait_window("^Giriş$")


def main(argv):
    """programs.py FUNCTION ROOT ARGS...: starts one program as FUNCTION does, prints
    "ready", and ends it on SIGTERM or when its standard input closes."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    program = globals()[argv[1]](argv[2], *argv[3:])
    try:
        print("ready", flush=True)
        sys.stdin.read()
    finally:
        program.close()


if __name__ == "__main__":
    main(sys.argv)
