# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''Stand-in for the desktop's system network service (org.orvane.service.SystemNetwork)

Object "/org/orvane/service/SystemNetwork", interface
"org.orvane.service.SystemNetwork", property "Connectivity" (u) in
NetworkManager's numbering: 0 unknown, 1 none, 2 portal, 3 limited, 4 full.

Parameters (JSON, optional):
  connectivity: the initial value (default 4)

Control method on org.freedesktop.DBus.Mock of the same object:
  SetConnectivity(u): sets the value and emits
  org.freedesktop.DBus.Properties.PropertiesChanged
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.orvane.service.SystemNetwork'
MAIN_OBJ = '/org/orvane/service/SystemNetwork'
MAIN_IFACE = 'org.orvane.service.SystemNetwork'
SYSTEM_BUS = True

DEFAULT_CONNECTIVITY = 4


def load(mock, parameters):
    connectivity = parameters.get('connectivity', DEFAULT_CONNECTIVITY)
    mock.AddProperties(MAIN_IFACE, {'Connectivity': dbus.UInt32(connectivity)})


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetConnectivity(self, connectivity):
    self.UpdateProperties(MAIN_IFACE, {'Connectivity': dbus.UInt32(connectivity)})
