#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Runs the login as a greeter's or lock screen's user meets it: an unprivileged user, with QtWebEngine's
# (Chromium's) sandbox on and QTWEBENGINE_DISABLE_SANDBOX unset. As root it creates that user (once),
# gives it a home and a private runtime folder (XDG_RUNTIME_DIR, mode 0700), copies the sources into
# its home and builds them there as that user (the build is kept, so a second run builds only what
# changed), then runs as that user, under Xvfb and a session bus of the run's own: the login end to end,
# the hostile page, the renderer's death and recovery, and tst_host_renderer_sandbox, which reads from
# /proc that the page's renderer runs under a seccomp filter with no new privileges.
#   scripts/run-sandboxed-tests.sh                  as root
#   scripts/run-sandboxed-tests.sh --user NAME      another user than pvo-sandbox
#   scripts/run-sandboxed-tests.sh -R REGEX         other tests (further arguments go to ctest)
#   scripts/run-sandboxed-tests.sh --build-only     set up and build, run nothing (CI builds ahead)
# The user namespaces that the sandbox needs must be open to unprivileged users
# (user.max_user_namespaces above 0; kernel.unprivileged_userns_clone 1 where the kernel has it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
user=pvo-sandbox
build_only=
while [ $# -gt 0 ]; do
    case "$1" in
        --user)
            [ $# -ge 2 ] || usage_error "--user needs a name"
            user=$2
            shift
            ;;
        --build-only) build_only=1 ;;
        *) break ;;
    esac
    shift
done
check_ctest_options "$@"
[ "$(id -u)" -eq 0 ] || usage_error "run as root: it creates the unprivileged user and runs the tests as it"
# By default only these programs are built and run.
targets=()
if [ $# -eq 0 ]; then
    tests=(tst_host_login_flow tst_host_login_flow_hostile_page tst_host_login_flow_renderer tst_host_renderer_sandbox)
    targets=(--target "${tests[@]}")
    set -- -R "^($(IFS='|'; echo "${tests[*]}"))\$"
fi

pvo_install_deps

if ! id -u "$user" >/dev/null 2>&1; then
    useradd --create-home --home-dir "/var/lib/$user" --shell /usr/sbin/nologin --user-group "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)
[ -d "$home" ] || install -d -m 0750 -o "$user" -g "$(id -gn "$user")" "$home"

# The runtime folder that logind would give the user's session.
runtime=$(mktemp -d /tmp/pvo-sandbox-runtime.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
chown "$user:" "$runtime"
chmod 0700 "$runtime"

as_user() {
    # A clean environment: nothing of root's (QTWEBENGINE_DISABLE_SANDBOX in particular) reaches it.
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8 "$@"
}

# The sources, owned by the user; files that did not change keep their times, so the build is incremental.
# One folder per checkout, so that two checkouts' runs side by side do not share one.
checkout=$(printf '%s' "$root" | sha256sum | cut -c1-12)
src="$home/src-$checkout"
build="$home/build-$checkout"
rm -rf "$src"
as_user mkdir -p "$src"
"$root/scripts/copy-sources.sh" "$src"
chown -R "$user:" "$src"
as_user cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
as_user cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
[ -z "$build_only" ] || exit 0

echo "run-sandboxed-tests: as $user (uid $(id -u "$user")), QTWEBENGINE_DISABLE_SANDBOX unset," \
    "user.max_user_namespaces=$(cat /proc/sys/user/max_user_namespaces)"
as_user dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -V -j 4 "$@"
