#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''Reads the login view of one application through AT-SPI, as a screen reader does, for
tst_host_accessibility.

  atspi_reader.py PID

finds the application of process PID in the accessibility registry, then answers one command per line
on stdin with one JSON object per line on stdout:

  read     the view (by its name "PvoQrAuthWidget"), the QR area (the image in it), the push button in it,
           and the labels in it: role, name, description, states and actions of each
  press    invokes the push button's action "Press"
  events   the text and name changes received since the last "events" (listening starts at once)
  quit

Debian's python3-pyatspi (over gir1.2-atspi-2.0) only, run with /usr/bin/python3.
'''

import json
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

VIEW_NAME = 'PvoQrAuthWidget'
EVENT_TYPES = ('object:text-changed:insert', 'object:text-changed:delete',
               'object:property-change:accessible-name', 'object:property-change:accessible-description')


def reply(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False) + '\n')
    sys.stdout.flush()


def find_application(pid, timeout=20.0):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None and application.get_process_id() == pid:
                return application
        time.sleep(0.1)
    return None


def walk(accessible, depth=0):
    if accessible is None or depth > 40:
        return
    yield accessible
    for index in range(accessible.get_child_count()):
        yield from walk(accessible.get_child_at_index(index), depth + 1)


def states(accessible):
    state_set = accessible.get_state_set()
    names = []
    for name in ('busy', 'showing', 'visible', 'focusable', 'sensitive', 'enabled'):
        if state_set.contains(getattr(Atspi.StateType, name.upper())):
            names.append(name)
    return names


def action_names(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def describe(accessible):
    if accessible is None:
        return None
    text = None
    try:
        text_iface = accessible.queryText()
        text = text_iface.getText(0, text_iface.characterCount)
    except NotImplementedError:
        pass
    return {'role': accessible.get_role_name(), 'name': accessible.get_name(),
            'description': accessible.get_description(), 'states': states(accessible), 'actions': action_names(accessible),
            'text': text}


class Reader:
    def __init__(self, application):
        self.application = application
        self.events = []
        pyatspi.Registry.registerEventListener(self.on_event, *EVENT_TYPES)

    def on_event(self, event):
        try:
            source = event.source
            name = source.get_name() if source is not None else None
            role = source.get_role_name() if source is not None else None
        except GLib.Error:
            name = role = None
        data = event.any_data if isinstance(event.any_data, str) else None
        self.events.append({'type': event.type, 'role': role, 'name': name, 'detail1': event.detail1,
                            'text': data})

    def view(self):
        for accessible in walk(self.application):
            if accessible.get_name() == VIEW_NAME:
                return accessible
        return None

    def read(self):
        view = self.view()
        if view is None:
            return {'ok': False, 'error': 'no accessible named ' + VIEW_NAME}
        inside = list(walk(view))
        images = [a for a in inside if a.get_role() == Atspi.Role.IMAGE]
        buttons = [a for a in inside if a.get_role() == Atspi.Role.PUSH_BUTTON]
        labels = [a for a in inside if a.get_role() == Atspi.Role.LABEL]
        return {'ok': True, 'view': describe(view), 'qr': describe(images[0] if images else None),
                'button': describe(buttons[0] if buttons else None),
                'labels': [describe(label) for label in labels]}

    def press(self):
        view = self.view()
        buttons = [a for a in walk(view) if a.get_role() == Atspi.Role.PUSH_BUTTON] if view else []
        if not buttons:
            return {'ok': False, 'error': 'no push button'}
        names = action_names(buttons[0])
        if 'Press' not in names:
            return {'ok': False, 'error': 'the button offers ' + repr(names)}
        return {'ok': bool(buttons[0].queryAction().doAction(names.index('Press')))}

    def command(self, line):
        word = line.strip()
        try:
            if word == 'read':
                reply(self.read())
            elif word == 'press':
                reply(self.press())
            elif word == 'events':
                events, self.events = self.events, []
                reply({'ok': True, 'events': events})
            elif word == 'quit':
                reply({'ok': True})
                return False
            else:
                reply({'ok': False, 'error': 'unknown command ' + word})
        except GLib.Error as error:
            reply({'ok': False, 'error': str(error)})
        return True


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    application = find_application(int(sys.argv[1]))
    if application is None:
        reply({'ok': False, 'error': 'the application is not in the registry'})
        return 1
    reader = Reader(application)
    reply({'ok': True, 'application': application.get_name()})

    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = channel.readline()
        if not line or not reader.command(line):
            loop.quit()
            return False
        return True

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
