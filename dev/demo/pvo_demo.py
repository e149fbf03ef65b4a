# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

'''The demo's world: a private system bus with the five stand-ins, the development online-login service,
the configuration that points the plugin at it, and the demo host, all inside one temporary folder.

Used by dev/demo/run (scripts/run-demo.sh), dev/demo/control (scripts/demo-control.sh) and
dev/demo/render-docs (scripts/render-docs.sh). Standard library and Debian's python3-dbus only.
'''

import glob
import html.parser
import json
import os
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

sys.dont_write_bytecode = True

ROOT = Path(__file__).resolve().parents[2]
PYTHON = '/usr/bin/python3'
START_SERVICES = ROOT / 'dev' / 'dbus' / 'start-services'
DBUS_CONTROL = ROOT / 'dev' / 'dbus' / 'control'
ONLINE_LOGIN = ROOT / 'dev' / 'online-login' / 'pvo-online-login-dev'

CONFIG_NAME = 'org.orvane.kal.pvo-qrcode-auth-plugin'
APP_IDS = ('org.orvane.kal.lock', 'org.orvane.kal.lightdm-orvane-greeter')
STATE_PREFIX = 'pvo-demo-'

# A session bus for the host alone: without one, libdbus starts a session bus of its own for the first
# client that asks (Qt's accessibility, the web engine), and that bus outlives the demo. No service
# folders: nothing is started on demand.
SESSION_BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <!-- overridden by the address on dbus-daemon's command line -->
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''

# The two people of the demo; a switch between them also switches the language.
ACCOUNTS = [
    {'name': 'alice', 'uid': 1000, 'display': 'Alice', 'locale': 'en_US.UTF-8',
     'uuid': '6a1e2f4c-0b7d-4c3e-9f21-5d8a7b3c1000'},
    {'name': 'zhangwei', 'uid': 1001, 'display': '张伟', 'locale': 'zh_CN.UTF-8',
     'uuid': '6a1e2f4c-0b7d-4c3e-9f21-5d8a7b3c1001'},
]

# The phone page's buttons (dev/online-login): form value and what it stands for.
SCAN_CHOICES = {
    'confirm': 'the user confirms the login',
    'yraid-unbind-wechat': 'the YRA ID has no WeChat account bound',
    'wechat-unbind-yraid': 'the WeChat account is bound to no YRA ID',
    'dismatch': 'the WeChat account is bound to another YRA ID',
    'server-error': 'the service fails to verify the scan',
}


class DemoError(RuntimeError):
    pass


def say(text):
    print(f'demo: {text}', flush=True)


def wait_for(predicate, timeout, interval=0.05, what='the condition'):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DemoError(f'timed out after {timeout:g} s waiting for {what}')
        time.sleep(interval)


def process_gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        return False
    try:
        stat = Path(f'/proc/{pid}/stat').read_text()
    except OSError:
        return True
    return stat[stat.rindex(')') + 2] == 'Z'


def stop_process(process, timeout=5.0, group=True):
    '''Stops a child that this program started (in a session of its own): TERM, then KILL.'''
    if process is None:
        return
    def signal_it(signum):
        try:
            if group:
                os.killpg(process.pid, signum)
            else:
                process.send_signal(signum)
        except (ProcessLookupError, PermissionError):
            pass
    if process.poll() is None:
        signal_it(signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            signal_it(signal.SIGKILL)
            process.wait(3)
    if group:
        # Helpers of the child (the web engine's processes) that outlived it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


# --------------------------------------------------------------------------- clients

class HostClient:
    '''The demo host's control socket: one command per line, one JSON object back.'''

    def __init__(self, path):
        self.path = str(path)

    def command(self, line, timeout=10.0):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(timeout)
            connection.connect(self.path)
            connection.sendall(line.encode('utf-8') + b'\n')
            data = b''
            while not data.endswith(b'\n'):
                chunk = connection.recv(65536)
                if not chunk:
                    break
                data += chunk
        reply = json.loads(data.decode('utf-8'))
        if not reply.get('ok'):
            raise DemoError(f'host: {line}: {reply.get("error")}')
        return reply

    def status(self):
        return self.command('status')

    def wait_hint(self, hint, after_count, timeout=20.0, settle=0.6):
        '''Waits until the plugin has applied `hint` after `after_count` hints and kept it for `settle` s.'''
        def reached():
            status = self.status()
            return status if status['hint'] == hint and status['hintCount'] > after_count else None
        status = wait_for(reached, timeout, what=f'hint {hint}')
        while True:
            time.sleep(settle)
            again = self.status()
            if again['hintCount'] == status['hintCount']:
                return again
            if again['hint'] != hint:
                raise DemoError(f'hint {hint} did not stay: now {again["hint"]} ({again["hintName"]})')
            status = again


class OnlineClient:
    '''The development online-login service: its control API and, as a browser, its phone page.'''

    def __init__(self, info):
        self.info = info
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    def _request(self, url, data=None, content_type=None, timeout=10.0):
        request = urllib.request.Request(url, data=data, method='POST' if data is not None else 'GET')
        if content_type:
            request.add_header('Content-Type', content_type)
        try:
            with self.opener.open(request, timeout=timeout) as reply:
                return reply.status, reply.geturl(), reply.read().decode('utf-8', 'replace')
        except urllib.error.HTTPError as error:
            return error.code, url, error.read().decode('utf-8', 'replace')

    def control(self, name, body=None):
        url = self.info['control_url'] + '/' + name
        data = None if body is None else json.dumps(body).encode('utf-8')
        status, _, text = self._request(url, data, 'application/json' if data is not None else None)
        if status != 200:
            raise DemoError(f'online-login control {name}: HTTP {status}: {text.strip()}')
        return json.loads(text)

    def current_phone_address(self):
        '''The phone page address that the QR code served last encodes, or None.'''
        loads = self.control('sessions')['loads']
        if not loads:
            return None
        query = [('state', loads[-1]['state'])]
        if loads[-1]['ubid']:
            query.append(('ubid', loads[-1]['ubid']))
        return self.info['phone_url'] + '?' + urllib.parse.urlencode(query)

    def press(self, choice, address=None):
        '''Opens the phone page and presses one of its buttons, as a browser does: GET, then the form's POST.'''
        address = address or self.info['phone_url']
        status, final_url, page = self._request(address)
        if status != 200:
            raise DemoError(f'phone page {address}: HTTP {status}')
        form = PhoneForm()
        form.feed(page)
        if choice not in form.choices:
            raise DemoError(f'the phone page offers no "{choice}" (it offers {", ".join(form.choices)})')
        fields = dict(form.hidden, choice=choice)
        action = urllib.parse.urljoin(final_url, form.action)
        status, _, answer = self._request(action, urllib.parse.urlencode(fields).encode('ascii'),
                                          'application/x-www-form-urlencoded')
        if status != 200:
            raise DemoError(f'phone page POST: HTTP {status}: {answer.strip()[:200]}')
        return fields.get('state')


class PhoneForm(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.action = ''
        self.hidden = {}
        self.choices = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == 'form':
            self.action = attributes.get('action', '')
        elif tag == 'input' and attributes.get('type') == 'hidden':
            self.hidden[attributes.get('name', '')] = attributes.get('value', '')
        elif tag == 'button' and attributes.get('name') == 'choice':
            self.choices.append(attributes.get('value', ''))


# --------------------------------------------------------------------------- the world

class Demo:
    def __init__(self, build_dir, headless=False, shots_dir=None, echo_host=True, host_args=(), wayland=False):
        self.build_dir = Path(build_dir)
        self.headless = headless
        self.wayland = wayland
        self.weston = None
        self.wayland_socket = None
        self.shots_dir = Path(shots_dir).resolve() if shots_dir else None
        self.echo_host = echo_host
        self.host_args = list(host_args)
        self.dir = None
        self.xvfb = None
        self.display = None
        self.dbus = {}
        self.session_bus = None
        self.session_bus_pid = None
        self.online_process = None
        self.online_info = None
        self.online = None
        self.host = None
        self.host_client = None
        self.host_lines = []
        self.host_log = None
        self._pump = None

    # -- start

    def start(self):
        self.dir = Path(tempfile.mkdtemp(prefix=STATE_PREFIX))
        try:
            if self.headless and self.wayland:
                self._start_weston()
            elif self.headless:
                self._start_xvfb()
            self._start_services()
            self._start_session_bus()
            self._start_online_login()
            self._write_configuration()
            self._start_host()
            self._write_state()
        except BaseException:
            self.stop()
            raise

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
                 '-nolisten', 'unix'],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=open(self.dir / 'xvfb.log', 'wb'), start_new_session=True)
        finally:
            os.close(write_end)
        with os.fdopen(read_end, 'rb') as reader:
            ready, _, _ = select.select([reader], [], [], 15)
            number = reader.readline().strip().decode() if ready else ''
        if not number.isdigit():
            raise DemoError(f'Xvfb did not start (see {self.dir / "xvfb.log"})')
        self.display = ':' + number

    def _start_weston(self):
        # Wayland keeps its sockets in a private runtime folder: this demo's own.
        runtime = self.dir / 'runtime'
        runtime.mkdir(mode=0o700, exist_ok=True)
        self.wayland_socket = 'pvo-demo-wayland'
        environment = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
        self.weston = subprocess.Popen(
            ['weston', '--backend=headless-backend.so', f'--socket={self.wayland_socket}', '--idle-time=0',
             '--width=1280', '--height=1024'],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.dir / 'weston.log', 'wb'), start_new_session=True)
        socket_path = runtime / self.wayland_socket

        def ready():
            if self.weston.poll() is not None:
                raise DemoError(f'weston exited with {self.weston.returncode} (see {self.dir / "weston.log"})')
            return socket_path.is_socket()
        wait_for(ready, 15, 0.05, 'the weston socket')

    def _start_services(self):
        accounts = {'users': [{'uid': a['uid'], 'name': a['name'], 'locale': a['locale'], 'uuid': a['uuid'],
                               'wechat_enabled': True} for a in ACCOUNTS]}
        environment = dict(os.environ, TMPDIR=str(self.dir))
        result = subprocess.run([PYTHON, str(START_SERVICES), '--accounts', json.dumps(accounts)],
                                env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60, check=False)
        for line in result.stdout.splitlines():
            match = re.match(r'^(\w+)=(.*); export \1;$', line)
            if match:
                self.dbus[match.group(1)] = shlex.split(match.group(2))[0]
        if result.returncode != 0 or 'DBUS_SYSTEM_BUS_ADDRESS' not in self.dbus:
            raise DemoError(f'the D-Bus stand-ins did not start: {result.stderr.strip()}')

    def _start_session_bus(self):
        config = self.dir / 'session-bus.conf'
        config.write_text(SESSION_BUS_CONFIG)
        result = subprocess.run(['dbus-daemon', f'--config-file={config}', '--fork', '--print-address=1',
                                 '--print-pid=1', f'--address=unix:path={self.dir / "session_bus_socket"}'],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=15, check=False)
        lines = result.stdout.split()
        if result.returncode != 0 or len(lines) < 2:
            raise DemoError(f'the session bus did not start: {result.stderr.strip()}')
        self.session_bus, self.session_bus_pid = lines[0], int(lines[1])

    def _stop_session_bus(self):
        if not self.session_bus_pid:
            return
        try:
            cmdline = Path(f'/proc/{self.session_bus_pid}/cmdline').read_bytes()
        except OSError:
            return
        if str(self.dir).encode() in cmdline:
            os.kill(self.session_bus_pid, signal.SIGTERM)
            wait_for(lambda: process_gone(self.session_bus_pid), 5, 0.02, 'the session bus to stop')

    def _start_online_login(self):
        self.online_process = subprocess.Popen(
            [PYTHON, str(ONLINE_LOGIN), '--host', '127.0.0.1', '--state-dir', str(self.dir / 'online-login'),
             '--exit-on-stdin-eof'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(self.dir / 'online-login.log', 'wb'),
            start_new_session=True)
        ready, _, _ = select.select([self.online_process.stdout], [], [], 30)
        line = self.online_process.stdout.readline() if ready else b''
        try:
            self.online_info = json.loads(line)
        except ValueError:
            raise DemoError(f'the online-login service did not start (see {self.dir / "online-login.log"})') from None
        self.online = OnlineClient(self.online_info)

    def _write_configuration(self):
        # Both addresses https, as on a real machine: the web engine trusts the service's CA through the
        # NSS database of the host's HOME, the check through the host's --ca-certificates.
        values = {'qrcodeUrl': self.online_info['qrcode_url_https'], 'checkResultUrl': self.online_info['check_url']}
        nssdb = self.dir / 'home' / '.pki' / 'nssdb'
        nssdb.mkdir(mode=0o700, parents=True, exist_ok=True)
        for command in (['certutil', '-d', f'sql:{nssdb}', '-N', '--empty-password'],
                        ['certutil', '-d', f'sql:{nssdb}', '-A', '-n', 'pvo-online-login-dev', '-t', 'C,,',
                         '-i', self.online_info['ca']]):
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if result.returncode != 0:
                raise DemoError(f'{" ".join(command)}: {result.stdout.strip()}')
        for app_id in APP_IDS:
            folder = self.dir / 'sysconf' / app_id
            folder.mkdir(parents=True)
            (folder / f'{CONFIG_NAME}.json').write_text(json.dumps(values, indent=4) + '\n')

    def host_environment(self):
        environment = dict(os.environ)
        home = self.dir / 'home'
        home.mkdir(exist_ok=True)
        # The web engine keeps its profile and certificate database under HOME: keep them in here. An X
        # display still needs the person's own authority file.
        if 'XAUTHORITY' not in environment and Path.home().joinpath('.Xauthority').exists():
            environment['XAUTHORITY'] = str(Path.home() / '.Xauthority')
        for variable in ('XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME'):
            environment.pop(variable, None)
        if not environment.get('XDG_RUNTIME_DIR'):
            runtime = self.dir / 'runtime'
            runtime.mkdir(mode=0o700, exist_ok=True)
            environment['XDG_RUNTIME_DIR'] = str(runtime)
        environment.update({
            'HOME': str(home),
            'DBUS_SYSTEM_BUS_ADDRESS': self.dbus['DBUS_SYSTEM_BUS_ADDRESS'],
            'DBUS_SESSION_BUS_ADDRESS': self.session_bus,
            'PVO_CONFIG_DATA_DIR': str(self.build_dir / 'configs'),
            'PVO_CONFIG_SYSCONF_DIR': str(self.dir / 'sysconf'),
            'PVO_WECHAT_AUTH_TRANSLATIONS_DIR': str(self.build_dir / 'translations'),
            'NO_PROXY': '127.0.0.1,localhost',
        })
        for variable in ('http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'all_proxy', 'ALL_PROXY'):
            environment.pop(variable, None)
        if os.geteuid() == 0:
            # QtWebEngine refuses to start as root with its sandbox on.
            environment['QTWEBENGINE_DISABLE_SANDBOX'] = '1'
        if self.headless and self.wayland:
            environment['XDG_RUNTIME_DIR'] = str(self.dir / 'runtime')
            environment['WAYLAND_DISPLAY'] = self.wayland_socket
            environment['QT_QPA_PLATFORM'] = 'wayland'
            environment.pop('DISPLAY', None)
        elif self.headless:
            environment['DISPLAY'] = self.display
            environment['QT_QPA_PLATFORM'] = 'xcb'
            environment.pop('WAYLAND_DISPLAY', None)
        elif self.wayland:
            environment['QT_QPA_PLATFORM'] = 'wayland'
        return environment

    def _start_host(self):
        socket_path = self.dir / 'host.sock'
        command = [str(self.build_dir / 'dev' / 'demo-host' / 'pvo-demo-host'),
                   '--app-name', 'pvo-demo-lock', '--app-type', '2',
                   '--ca-certificates', self.online_info['ca'],
                   '--control-socket', str(socket_path)]
        for account in ACCOUNTS:
            command += ['--account', f'{account["name"]}:{account["uid"]}:{account["display"]}']
        if self.shots_dir:
            if self.shots_dir.exists():
                for old in self.shots_dir.glob('*.png'):
                    old.unlink()
            command += ['--shots', str(self.shots_dir)]
        command += self.host_args
        self.host_log = open(self.dir / 'host.log', 'w', encoding='utf-8')
        self.host = subprocess.Popen(command, env=self.host_environment(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        self._pump = threading.Thread(target=self._pump_host_output, daemon=True)
        self._pump.start()
        self.host_client = HostClient(socket_path)

        def answers():
            if self.host.poll() is not None:
                raise DemoError(f'the demo host exited with {self.host.returncode} (log: {self.dir / "host.log"})')
            try:
                return self.host_client.status()
            except (OSError, ValueError):
                return None
        wait_for(answers, 60, 0.1, 'the demo host')

    def _pump_host_output(self):
        for raw in self.host.stdout:
            line = raw.decode('utf-8', 'replace').rstrip('\n')
            self.host_lines.append(line)
            self.host_log.write(line + '\n')
            self.host_log.flush()
            if self.echo_host:
                print(line, flush=True)

    def _write_state(self):
        state = {
            'pid': os.getpid(),
            'dir': str(self.dir),
            'headless': self.headless,
            'display': self.display,
            'wayland_socket': self.wayland_socket,
            'bus_address': self.dbus['DBUS_SYSTEM_BUS_ADDRESS'],
            'dbus_dir': self.dbus.get('PVO_DBUS_DIR'),
            'online_login': self.online_info,
            'host_socket': self.host_client.path,
            'host_pid': self.host.pid,
            'accounts': ACCOUNTS,
            'logs': {'host': str(self.dir / 'host.log'), 'online_login': str(self.dir / 'online-login.log')},
        }
        temporary = self.dir / 'state.json.tmp'
        temporary.write_text(json.dumps(state, indent=2, ensure_ascii=False) + '\n')
        temporary.rename(self.state_file)

    @property
    def state_file(self):
        return self.dir / 'state.json'

    def control(self):
        return Control(json.loads(self.state_file.read_text()))

    # -- stop

    def host_exit_code(self):
        return None if self.host is None else self.host.poll()

    def stop(self, host_code=0):
        if self.host is not None:
            if self.host.poll() is None:
                try:
                    self.host_client.command(f'quit {host_code}', timeout=3)
                    self.host.wait(8)
                except (OSError, ValueError, DemoError, subprocess.TimeoutExpired):
                    pass
            stop_process(self.host)
            if self._pump is not None:
                self._pump.join(3)
            self.host_log.close()
        if self.online_process is not None:
            try:
                self.online_process.stdin.close()
                self.online_process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                pass
            stop_process(self.online_process)
        try:
            self._stop_session_bus()
        except DemoError:
            pass
        # Also a start that was interrupted before it could report its folder: its pid list is there.
        dbus_dirs = {self.dbus['PVO_DBUS_DIR']} if self.dbus.get('PVO_DBUS_DIR') else set()
        if self.dir is not None:
            dbus_dirs.update(str(path.parent) for path in self.dir.glob('pvo-dbus-*/pids'))
        for dbus_dir in sorted(dbus_dirs):
            subprocess.run([PYTHON, str(START_SERVICES), 'stop', '--dir', dbus_dir], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, timeout=30, check=False)
        stop_process(self.xvfb)
        stop_process(self.weston)
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


# --------------------------------------------------------------------------- the controls

class Control:
    '''Changes the world of a running demo, found through its state file.'''

    def __init__(self, state):
        self.state = state
        self.host = HostClient(state['host_socket'])
        self.online = OnlineClient(state['online_login'])

    @staticmethod
    def find(path=None):
        '''The state file named, or in $PVO_DEMO_STATE, or the one of the only demo running.'''
        path = path or os.environ.get('PVO_DEMO_STATE')
        if not path:
            live = []
            for candidate in glob.glob(os.path.join(tempfile.gettempdir(), STATE_PREFIX + '*', 'state.json')):
                try:
                    state = json.loads(Path(candidate).read_text())
                except (OSError, ValueError):
                    continue
                if not process_gone(state.get('pid', 0)) and not process_gone(state.get('host_pid', 0)):
                    live.append(candidate)
            if not live:
                raise DemoError('no demo is running (start one with scripts/run-demo.sh)')
            if len(live) > 1:
                raise DemoError('several demos are running; name one with --state FILE: ' + ', '.join(live))
            path = live[0]
        try:
            return Control(json.loads(Path(path).read_text()))
        except (OSError, ValueError) as error:
            raise DemoError(f'cannot read the demo state {path}: {error}') from None

    def account(self, name=None):
        name = name or self.host.status()['user']
        for account in self.state['accounts']:
            if account['name'] == name:
                return account
        raise DemoError(f'no account named {name}')

    def dbus_control(self, *args):
        environment = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.state['bus_address'])
        result = subprocess.run([PYTHON, str(DBUS_CONTROL), *args], env=environment, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30, check=False)
        if result.returncode != 0:
            raise DemoError(result.stderr.strip() or f'dev/dbus/control {" ".join(args)} failed')
        return result.stdout.strip()

    def mock_call(self, service_key, method, signature, args):
        sys.path.insert(0, str(ROOT / 'dev' / 'dbus'))
        import pvo_services  # noqa: E402
        bus = pvo_services.connect(self.state['bus_address'])
        try:
            return pvo_services.mock_call(bus, pvo_services.BY_KEY[service_key], method, signature, args)
        finally:
            bus.close()

    # Each returns a line or two for the person.

    def network(self, value):
        return self.dbus_control('network', value)

    def sleep(self):
        self.dbus_control('sleep')
        return 'PrepareForSleep(true): the plugin takes the network for lost until it wakes'

    def wake(self):
        self.dbus_control('wake')
        return 'PrepareForSleep(false): 3 s to read the network, 2 s more to load a fresh QR code'

    def bind(self, bound):
        self.dbus_control('bind' if bound else 'unbind')
        self.host.command('present')
        return ('the local account is bound again' if bound else 'the local account is not bound any more') + \
            '; the login is shown anew'

    def locale(self, locale, name=None):
        account = self.account(name)
        self.dbus_control('locale', str(account['uid']), locale)
        if account['name'] == self.host.status()['user']:
            # The plugin reads the locale when the shell names the user: init() asks for the properties.
            self.host.command('reinit')
            return f'{account["name"]}: Locale={locale}; the host called init() again and the plugin reread it'
        return f'{account["name"]}: Locale={locale} (takes effect when the host switches to that user)'

    def wechat_enabled(self, enabled, name=None):
        account = self.account(name)
        self.dbus_control('wechat-enabled', str(account['uid']), 'true' if enabled else 'false')
        answer = self.host.command('is-plugin-enabled')['answer']
        return (f'{account["name"]}: WechatAuthEnabled={"true" if enabled else "false"}; '
                f'IsPluginEnabled answers {"true" if answer else "false"}')

    def lookup(self, works, name=None):
        account = self.account(name)
        uuid = account['uuid'] if works else ''
        self.mock_call('accounts', 'SetUUID', 'us', (account['uid'], uuid))
        self.host.command('present')
        return (f'{account["name"]}: UUID={uuid or "(none)"}: the binding lookup '
                + ('works again' if works else 'fails') + '; the login is shown anew')

    def server(self, mode):
        if mode == 'fail':
            self.online.control('page-mode', {'mode': 'fail', 'fail_kind': 'http-500'})
            text = 'the QR page fails to load (HTTP 500) until "server ok"'
        elif mode == 'slow':
            self.online.control('page-mode', {'mode': 'slow', 'ms': 5000, 'count': 1})
            text = 'the next QR page takes 5 s to arrive'
        elif mode == 'ok':
            self.online.control('page-mode', {'mode': 'normal'})
            text = 'the QR page loads normally'
        else:
            raise DemoError('server fail|slow|ok')
        self.host.command('present')
        return text + '; the login is shown anew'

    def scan(self, choice):
        if choice not in SCAN_CHOICES:
            raise DemoError('scan ' + '|'.join(SCAN_CHOICES))
        address = self.online.current_phone_address()
        if not address:
            raise DemoError('no QR code has been shown yet')
        self.online.press(choice, address)
        return f'pressed "{choice}" on {address} ({SCAN_CHOICES[choice]})'

    def user(self, name):
        status = self.host.command(f'user {name}')
        return f'current user: {status["user"]} ({status["displayName"]}, uid {status["uid"]})'

    def present(self):
        self.host.command('present')
        return 'the login is shown anew'

    def phone(self):
        return self.online.current_phone_address() or 'no QR code has been shown yet'

    def status(self):
        status = self.host.status()
        lines = [
            f'user: {status["user"]} ({status["displayName"]}, uid {status["uid"]})',
            f'hint: {status["hint"]} {status["hintName"]}',
            'plugin shows: ' + ' / '.join(status['texts']),
            f'authenticated: {status["authenticated"] or "-"} ({status["authenticationCount"]} time(s))',
            f'phone page of the current QR code: {self.phone()}',
            self.dbus_control('status'),
        ]
        return '\n'.join(lines)
