# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''Stand-in for the desktop's accounts service (com.orvane.daemon.Accounts)

One object per user, "/com/orvane/daemon/Accounts/User<uid>", with the
interface "com.orvane.daemon.Accounts.User" and its properties
"WechatAuthEnabled" (b), "Locale" (s) and "UUID" (s), plus "UserName" (s).

Parameters (JSON, all optional):
  users: list of {"uid": int, "name": str, "locale": str, "uuid": str,
         "wechat_enabled": bool}; a missing locale or wechat_enabled takes
         alice's value, a missing name is "user<uid>" and a missing uuid is
         alice's with the last four digits replaced by the uid (so uid 1000
         gets alice's). Without "users" there is one user, alice; "users": []
         gives a service without any user object.

Control methods on org.freedesktop.DBus.Mock of "/com/orvane/daemon/Accounts":
  SetUser(u uid, s locale, s uuid, b wechat_enabled): add or replace a user
  RemoveUser(u uid)
  SetLocale(u uid, s locale), SetUUID(u uid, s uuid),
  SetWechatAuthEnabled(u uid, b enabled): change one property of a user
  ListUsers() -> au
Every change emits org.freedesktop.DBus.Properties.PropertiesChanged.
'''

import dbus

from dbusmock import MOCK_IFACE
import dbusmock

BUS_NAME = 'com.orvane.daemon.Accounts'
MAIN_OBJ = '/com/orvane/daemon/Accounts'
MAIN_IFACE = 'com.orvane.daemon.Accounts'
USER_IFACE = 'com.orvane.daemon.Accounts.User'
SYSTEM_BUS = True

DEFAULT_USER = {
    'uid': 1000,
    'name': 'alice',
    'locale': 'en_US.UTF-8',
    'uuid': '6a1e2f4c-0b7d-4c3e-9f21-5d8a7b3c1000',
    'wechat_enabled': True,
}


def default_uuid(uid):
    return f'6a1e2f4c-0b7d-4c3e-9f21-5d8a7b3c{int(uid):04d}'


def default_name(uid):
    return DEFAULT_USER['name'] if int(uid) == DEFAULT_USER['uid'] else f'user{int(uid)}'


def user_path(uid):
    return f'{MAIN_OBJ}/User{int(uid)}'


def user_properties(user):
    # Typed values: introspection guesses each property's signature from them.
    return {
        'UserName': dbus.String(user['name']),
        'Locale': dbus.String(user['locale']),
        'UUID': dbus.String(user['uuid']),
        'WechatAuthEnabled': dbus.Boolean(user['wechat_enabled']),
    }


def add_or_update_user(mock, user):
    path = user_path(user['uid'])
    props = user_properties(user)
    if path in dbusmock.get_objects():
        dbusmock.get_object(path).UpdateProperties(USER_IFACE, props)
    else:
        mock.AddObject(path, USER_IFACE, props, [])


def user_object(uid):
    path = user_path(uid)
    if path not in dbusmock.get_objects():
        raise dbus.exceptions.DBusException(f'no user with uid {int(uid)}',
                                            name='org.freedesktop.DBus.Mock.NameError')
    return dbusmock.get_object(path)


def load(mock, parameters):
    users = parameters.get('users', [DEFAULT_USER])
    if not isinstance(users, list):
        raise ValueError('parameter "users" must be a list of objects')
    for given in users:
        if not isinstance(given, dict) or 'uid' not in given:
            raise ValueError('every entry of "users" needs at least a "uid"')
        user = dict(DEFAULT_USER)
        user['name'] = default_name(given['uid'])
        user['uuid'] = default_uuid(given['uid'])
        user.update(given)
        add_or_update_user(mock, user)


@dbus.service.method(MOCK_IFACE, in_signature='ussb', out_signature='')
def SetUser(self, uid, locale, uuid, wechat_enabled):
    user = {'uid': int(uid), 'locale': locale, 'uuid': uuid, 'wechat_enabled': bool(wechat_enabled)}
    path = user_path(uid)
    if path in dbusmock.get_objects():
        user['name'] = str(dbusmock.get_object(path).props[USER_IFACE]['UserName'])
    else:
        user['name'] = default_name(uid)
    add_or_update_user(self, user)


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def RemoveUser(self, uid):
    user_object(uid)
    self.RemoveObject(user_path(uid))


@dbus.service.method(MOCK_IFACE, in_signature='us', out_signature='')
def SetLocale(_self, uid, locale):
    user_object(uid).UpdateProperties(USER_IFACE, {'Locale': dbus.String(locale)})


@dbus.service.method(MOCK_IFACE, in_signature='us', out_signature='')
def SetUUID(_self, uid, uuid):
    user_object(uid).UpdateProperties(USER_IFACE, {'UUID': dbus.String(uuid)})


@dbus.service.method(MOCK_IFACE, in_signature='ub', out_signature='')
def SetWechatAuthEnabled(_self, uid, enabled):
    user_object(uid).UpdateProperties(USER_IFACE, {'WechatAuthEnabled': dbus.Boolean(enabled)})


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='au')
def ListUsers(_self):
    prefix = MAIN_OBJ + '/User'
    return dbus.Array(sorted(int(path[len(prefix):]) for path in dbusmock.get_objects()
                             if path.startswith(prefix)), signature='u')
