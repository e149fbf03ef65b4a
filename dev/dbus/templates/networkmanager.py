# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''Stand-in for NetworkManager (org.freedesktop.NetworkManager) as Debian 12 ships it (1.42)

python3-dbusmock's networkmanager template, with its objects, properties and methods, except for the
change signals: NetworkManager 1.32 removed its own "PropertiesChanged" (a{sv}) of
org.freedesktop.NetworkManager and its other interfaces, and since then reports changes only with the
standard org.freedesktop.DBus.Properties.PropertiesChanged (sa{sv}as). dbusmock's template sends both,
as a NetworkManager before 1.32 did. By default this stand-in sends only the standard signal.

Parameters (JSON, optional): those of dbusmock's template (see
`pydoc3 dbusmock.templates.networkmanager`), and
  legacySignal: true for a NetworkManager before 1.32: every change is also sent as its own
                "PropertiesChanged" right after the standard signal (default false)
"Version" defaults to "1.42.4", or "1.30.6" with legacySignal.

Control methods on org.freedesktop.DBus.Mock of "/org/freedesktop": those of dbusmock's template;
SetConnectivity(u) and SetProperty(sssv) send the signals above.
'''

import types

import dbus

from dbusmock import MOCK_IFACE
import dbusmock
# Everything of dbusmock's template (its objects, its control methods), then the replacements below.
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 pylint: disable=wildcard-import
from dbusmock.templates import networkmanager as upstream

BUS_NAME = upstream.BUS_NAME
MAIN_OBJ = upstream.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

# dbusmock's template declares two helpers of its Settings object as D-Bus methods, which then appear on
# its root object; NetworkManager has no such methods. Here they are plain helpers of that object.
del SettingsAddConnection, SettingsGetConnectionByUuid  # noqa: F821 pylint: disable=undefined-variable

_legacy_signal = False


def load(mock, parameters):
    global _legacy_signal  # pylint: disable=global-statement
    _legacy_signal = bool(parameters.get('legacySignal', False))
    upstream_parameters = {key: value for key, value in parameters.items() if key != 'legacySignal'}
    upstream_parameters.setdefault('Version', '1.30.6' if _legacy_signal else '1.42.4')
    upstream.load(mock, upstream_parameters)
    settings = dbusmock.get_object(upstream.SETTINGS_OBJ)
    settings.SettingsAddConnection = types.MethodType(upstream.SettingsAddConnection, settings)
    settings.SettingsGetConnectionByUuid = types.MethodType(upstream.SettingsGetConnectionByUuid, settings)


@dbus.service.method(MOCK_IFACE, in_signature='sssv', out_signature='')
def SetProperty(_self, path, iface, name, value):
    obj = dbusmock.get_object(path)
    # Set stores the value and sends the standard PropertiesChanged.
    obj.Set(iface, name, value)
    if _legacy_signal:
        obj.EmitSignal(iface, 'PropertiesChanged', 'a{sv}', [{name: value}])
