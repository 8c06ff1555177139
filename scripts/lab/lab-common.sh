# Shared by lab-up.sh, lab-down.sh and run-in-lab.sh: the plan, the guard and small helpers.
# Sourced, not run.

lab_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

lab_die() {
    echo "lab: $*" >&2
    exit 2
}

# The plan, then what the chosen variant changes in it: TARVIK_LAB_VARIANT names a file
# variants/<name>.env; unset, empty or "base" is the base lab.
lab_variant() { echo "${TARVIK_LAB_VARIANT:-base}"; }
lab_load_plan() {
    local variant
    variant=$(lab_variant)
    # shellcheck source=plan.env
    . "$lab_dir/plan.env"
    [ "$variant" = base ] && return 0
    case $variant in
        *[!a-z0-9-]*) lab_die "no lab variant named '$variant' (see $lab_dir/variants)" ;;
    esac
    [ -f "$lab_dir/variants/$variant.env" ] ||
        lab_die "no lab variant named '$variant' (see $lab_dir/variants)"
    . "$lab_dir/variants/$variant.env"
}
lab_load_plan

# The lab may only be built inside the private namespace that scripts/test.sh (or
# run-in-lab.sh) made: everything it sends must stay on veths that lead nowhere else.
lab_guard() {
    [ "$(id -u)" -eq 0 ] || lab_die "must run as root (inside scripts/test.sh or scripts/lab/run-in-lab.sh)"
    [ "${TARVIK_TEST_HARNESS:-}" = 1 ] ||
        lab_die "refusing to run outside the test harness (TARVIK_TEST_HARNESS=1 is not set); use scripts/test.sh or scripts/lab/run-in-lab.sh"
    # The first network namespace the kernel makes has a fixed inode number; that one is the
    # machine's own. (Another machine namespace, as in a container, is caught by its default
    # route below.)
    local mine
    mine=$(stat -L -c %i /proc/self/ns/net) || lab_die "cannot read this process's network namespace"
    [ "$mine" != 4026531833 ] || lab_die "refusing to run in the machine's own network namespace"
    grep -qs ' /run/netns tmpfs ' /proc/self/mounts ||
        lab_die "refusing to run: /run/netns is not the harness's private tmpfs"
    # Any default route that is not the lab's own means a way out of this namespace.
    local other
    other=$(ip -4 route show default | grep -v " dev $LAB_CLIENT_IF\( \|$\)" || true)
    [ -z "$other" ] || lab_die "refusing to run: this namespace has a default route of its own ($other)"
    other=$(ip -6 route show default 2>/dev/null || true)
    [ -z "$other" ] || lab_die "refusing to run: this namespace has an IPv6 default route ($other)"
}

# One state folder per harness namespace (several harness runs may share /tmp at once).
lab_state_dir() {
    local ino
    ino=$(stat -L -c %i /proc/self/ns/net)
    echo "${TMPDIR:-/tmp}/tarvik-lab-$ino"
}

lab_host_var() { # lab_host_var h1 IP -> value of H1_IP
    local key=${1^^}_$2
    echo "${!key}"
}

lab_namespaces() {
    local h key list="$LAB_SW_NS $LAB_GW_NS $LAB_WAN_NS"
    for h in $LAB_HOSTS; do
        key=${h^^}_NS
        list+=" ${!key}"
    done
    [ "$LAB_TUNNEL" = full ] && list+=" $LAB_VPN_NS"
    echo "$list"
}

lab_ns_exists() { [ -e "/run/netns/$1" ]; }

# The first process of this namespace's harness: the oldest ancestor that still shares our
# network namespace. When it is gone, the run that built the lab is over.
lab_harness_root() {
    local pid=$$ parent mine
    mine=$(stat -L -c %i /proc/self/ns/net)
    while :; do
        parent=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null) || break
        [ -n "$parent" ] && [ "$parent" -gt 1 ] || break
        [ "$(stat -L -c %i "/proc/$parent/ns/net" 2>/dev/null)" = "$mine" ] || break
        pid=$parent
    done
    echo "$pid"
}

# The processes below <pid>, each before its own children, without the shell that lists them.
lab_descendants() { # lab_descendants <pid>
    local me=$BASHPID child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        [ "$child" = "$me" ] && continue
        echo "$child"
        lab_descendants "$child"
    done
}

# The processes in the network namespaces of the given numbers (their inodes), found from any
# mount namespace: a lab's names under /run/netns lead to its namespaces only in the mount
# namespace that made them.
lab_netns_processes() { # lab_netns_processes <inode>...
    [ $# -gt 0 ] || return 0
    local ino tests=()
    for ino in "$@"; do tests+=(-o -lname "net:\[$ino\]"); done
    # find fails on the processes that end while it looks: what it printed holds.
    find /proc -mindepth 3 -maxdepth 3 -path '/proc/[0-9]*/ns/net' \( "${tests[@]:1}" \) \
        2>/dev/null | cut -d/ -f3 || true
}

# Every process but this shell that carries a run's mark (TARVIK_LAB_RUN in its environment,
# exported by the run for everything it starts): also a lab daemon whose namespace lost its
# name, and a helper that a test started detached. A lab test of the run has a folder of the
# run's own as its mark, so the run's mark also finds what its lab tests left.
lab_marked_processes() { # lab_marked_processes <mark>
    local mark
    mark=$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')
    grep -lzE "^TARVIK_LAB_RUN=$mark(/.*)?\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 |
        grep -vx -e "$$" -e "$BASHPID" || true
}

# Ends the given processes: SIGTERM, up to two seconds to go, then SIGKILL. Safe for pids that
# are gone already.
lab_end_processes() { # lab_end_processes <pid>...
    [ $# -gt 0 ] || return 0
    kill -TERM "$@" 2>/dev/null || true
    local p st alive
    for _ in $(seq 1 40); do
        alive=0
        for p in "$@"; do
            # A zombie still answers kill -0; it is gone for our purpose.
            st=$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null || echo Z)
            [ "$st" != Z ] && alive=1 && break
        done
        [ $alive -eq 0 ] && return 0
        sleep 0.05
    done
    kill -KILL "$@" 2>/dev/null || true
}

# Ends a run on SIGTERM, SIGINT or SIGHUP (a CI time-out killing the process group, Ctrl+C, a
# closed terminal) through its EXIT trap, as a normal end does, with the signal's usual status.
# Without these a bash script killed by a signal runs its EXIT trap with the status of the
# last command, 0 as often as not, and a script killed while it waits for a command in the
# foreground runs nothing until that command ends.
#
# The first signal is the only one taken: the rest are ignored before the EXIT trap starts.
# More follow as a rule (a CI time-out signals the whole process group, and scripts/test.sh
# passes the signal it took on to the script the group's has reached already; Ctrl+C likewise),
# and one taken inside the EXIT trap would run `exit` again there and end the script before
# its teardown is done, its lab left up.
lab_exit_on_signals() {
    trap 'trap "" HUP INT TERM; exit 129' HUP
    trap 'trap "" HUP INT TERM; exit 130' INT
    trap 'trap "" HUP INT TERM; exit 143' TERM
}

# Prepares a private network and mount namespace (made by scripts/test.sh or run-in-lab.sh) as
# the lab expects: loopback, unprivileged ping sockets, this namespace's own /sys, private lab
# namespace names, and a fresh machine's /run. Nothing that a daemon, an earlier run or a
# hand-made step left under /run or in a daemon's state folder is visible afterwards, so a peer
# that needs a folder there has to make it itself, as it must on a machine where that daemon
# never ran.
lab_prepare_namespace() {
    ip link set lo up
    sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    # /sys anew, so /sys/class/net lists this namespace's interfaces, not the machine's.
    mount -t sysfs sysfs /sys
    mount -t tmpfs -o mode=755 tarvik-run /run
    mkdir -m 1777 /run/lock
    local state
    for state in /var/lib/samba /var/cache/samba /var/log/samba /var/lib/snmp /var/lib/avahi-autoipd; do
        if [ -d "$state" ]; then mount -t tmpfs -o mode=755 tarvik-state "$state"; fi
    done
    mkdir /run/netns
    mount -t tmpfs tmpfs /run/netns
}

# Puts the given file in place of /etc/resolv.conf; where that is a link into /run (a local
# resolver's stub file), its target is made in the fresh /run first.
lab_use_resolver() {
    local target
    target=$(realpath -m /etc/resolv.conf)
    mkdir -p "$(dirname "$target")"
    [ -e "$target" ] || touch "$target"
    mount --bind "$1" "$target"
}
