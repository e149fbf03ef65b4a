# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''The five stand-ins for the desktop's system services, shared by start-services and control.'''

import json
import os
import sys
import time
from pathlib import Path

import dbus

TEMPLATE_DIR = Path(__file__).resolve().parent / 'templates'
MOCK_IFACE = 'org.freedesktop.DBus.Mock'
PROPERTIES_IFACE = 'org.freedesktop.DBus.Properties'


SERVICES_FILE = Path(__file__).resolve().parent / 'services.json'


class Service:
    def __init__(self, description):
        self.key = description['key']
        self.bus_name = description['busName']
        self.path = description['path']
        self.interface = description['interface']
        self.control_path = description['controlPath']
        template = description['template']
        self.template = str(TEMPLATE_DIR / template) if description['local'] else template
        probe = description['probe']
        # (path, interface, method, args): a real call that answers only once the template is loaded
        self.probe = (probe['path'], probe['interface'], probe['method'], tuple(probe['args']))


SERVICES = [Service(description) for description in json.loads(SERVICES_FILE.read_text())['services']]

BY_KEY = {service.key: service for service in SERVICES}


def private_bus_address():
    '''The private bus from the environment; never the machine's system bus.'''
    address = os.environ.get('DBUS_SYSTEM_BUS_ADDRESS', '')
    if not address:
        sys.exit('DBUS_SYSTEM_BUS_ADDRESS is not set: run eval "$(dev/dbus/start-services)" first')
    if '/run/dbus/system_bus_socket' in address:
        sys.exit(f'DBUS_SYSTEM_BUS_ADDRESS names the machine\'s system bus ({address}); refusing')
    return address


def connect(address):
    return dbus.bus.BusConnection(address)


def call(bus, service, path, interface, method, signature='', args=(), timeout=10):
    return bus.call_blocking(service.bus_name, path, interface, method, signature, args, timeout=timeout)


def mock_call(bus, service, method, signature='', args=(), path=None):
    return call(bus, service, path or service.control_path, MOCK_IFACE, method, signature, args)


def wait_until_ready(bus, service, pid, deadline, is_alive):
    '''Waits until the name belongs to pid and the probe call answers; raises RuntimeError otherwise.'''
    last_error = 'name not claimed'
    while time.monotonic() < deadline:
        if not is_alive():
            raise RuntimeError(f'the mock of {service.bus_name} exited')
        try:
            owner = bus.get_name_owner(service.bus_name)
            owner_pid = bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                          'GetConnectionUnixProcessID', 's', (owner,), timeout=2)
            if int(owner_pid) == pid:
                path, interface, method, args = service.probe
                signature = 's' * len(args)
                bus.call_blocking(service.bus_name, path, interface, method, signature, args,
                                  timeout=max(0.1, min(2.0, deadline - time.monotonic())))
                mock_call(bus, service, 'ClearCalls')
                return
        except dbus.exceptions.DBusException as error:
            last_error = error.get_dbus_message()
        time.sleep(0.02)
    raise RuntimeError(f'the mock of {service.bus_name} did not answer in time ({last_error})')
