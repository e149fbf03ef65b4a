# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''Stand-in for the desktop's cloud-sync helper (com.orvane.sync.Helper)

Object "/com/orvane/sync/Helper", interface "com.orvane.sync.Helper":
  YRAID() -> s                        the YRA ID held for this machine
  LocalBindCheck(s yraid, s uuid) -> s the binding id (UBID), "" when the
                                      account is not bound
LocalBindCheck answers a UBID only when "yraid" is the helper's own YRA ID
and the UUID is bound; otherwise it answers "".

Parameters (JSON, all optional):
  yraid:    the YRA ID (default "YRA-7F3A9C21")
  ubid:     the UBID answered for every UUID while bound (default
            "ubid-5c9e1d7a42b8"); ignored when "bindings" is given
  bindings: {uuid: ubid}; only these UUIDs are bound
  bound:    false makes every LocalBindCheck answer "" (default true)

Control methods on org.freedesktop.DBus.Mock of the same object:
  SetBound(b), SetYRAID(s), SetUbid(s) (answer this UBID for every UUID),
  SetBinding(s uuid, s ubid) (switches to a binding map; "" unbinds the UUID)
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'com.orvane.sync.Helper'
MAIN_OBJ = '/com/orvane/sync/Helper'
MAIN_IFACE = 'com.orvane.sync.Helper'
SYSTEM_BUS = True

DEFAULT_YRAID = 'YRA-7F3A9C21'
DEFAULT_UBID = 'ubid-5c9e1d7a42b8'


def answer_bind_check(state, yraid, uuid):
    if not state['bound'] or yraid != state['yraid']:
        return ''
    if state['bindings'] is not None:
        return state['bindings'].get(uuid, '')
    return state['ubid']


def load(mock, parameters):
    bindings = parameters.get('bindings')
    if bindings is not None and not isinstance(bindings, dict):
        raise ValueError('parameter "bindings" must be an object {uuid: ubid}')
    mock.sync_state = {
        'yraid': str(parameters.get('yraid', DEFAULT_YRAID)),
        'ubid': str(parameters.get('ubid', DEFAULT_UBID)),
        'bindings': {str(k): str(v) for k, v in bindings.items()} if bindings is not None else None,
        'bound': bool(parameters.get('bound', True)),
    }
    mock.answer_bind_check = answer_bind_check
    # Plain mock methods, so that tests can replace them with AddMethod and
    # find them in the call log.
    mock.AddMethods(MAIN_IFACE, [
        ('YRAID', '', 's', 'ret = self.sync_state["yraid"]'),
        ('LocalBindCheck', 'ss', 's', 'ret = self.answer_bind_check(self.sync_state, args[0], args[1])'),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetBound(self, bound):
    self.sync_state['bound'] = bool(bound)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def SetYRAID(self, yraid):
    self.sync_state['yraid'] = str(yraid)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def SetUbid(self, ubid):
    self.sync_state['ubid'] = str(ubid)
    self.sync_state['bindings'] = None
    self.sync_state['bound'] = True


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetBinding(self, uuid, ubid):
    if self.sync_state['bindings'] is None:
        self.sync_state['bindings'] = {}
    if ubid:
        self.sync_state['bindings'][str(uuid)] = str(ubid)
    else:
        self.sync_state['bindings'].pop(str(uuid), None)
    self.sync_state['bound'] = True
