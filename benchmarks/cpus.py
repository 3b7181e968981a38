"""CPUs this process may run on, the count ovinta takes for its threads when
OVINTA_NUM_THREADS is unset: the benchmarks follow the same rule."""

import math
import os


def available_cpus():
    """CPUs this process may run on: its affinity, capped by a cgroup CPU
    quota (v2 cpu.max, v1 cfs_quota_us / cfs_period_us) rounded up; the rule
    ovinta follows when OVINTA_NUM_THREADS is unset."""
    try:
        n = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1
    quota = cgroup_cpus()
    return max(1, min(n, quota) if quota else n)


def cgroup_cpus():
    def read(path):
        try:
            with open(path) as f:
                return f.readline().split()
        except OSError:
            return []

    def directory_cpus(d):
        words = read(os.path.join(d, "cpu.max"))
        if words:
            if words[0] == "max" or len(words) < 2:
                return 0
            quota, period = float(words[0]), float(words[1])
        else:
            q, p = read(os.path.join(d, "cpu.cfs_quota_us")), read(os.path.join(d, "cpu.cfs_period_us"))
            if not q or not p:
                return 0
            quota, period = float(q[0]), float(p[0])
        return max(1, math.ceil(quota / period)) if quota > 0 and period > 0 else 0

    def tree_cpus(mount, path):
        found = []
        path = path.rstrip("/") or "/"
        while True:
            n = directory_cpus(mount if path == "/" else mount + path)
            if n:
                found.append(n)
            if path == "/":
                return min(found) if found else 0
            path = path.rsplit("/", 1)[0] or "/"

    found = []
    try:
        with open("/proc/self/cgroup") as f:
            lines = f.read().splitlines()
    except OSError:
        return 0
    for line in lines:
        parts = line.split(":", 2)
        if len(parts) != 3:
            continue
        controllers, path = parts[1], parts[2]
        if controllers == "":
            n = tree_cpus("/sys/fs/cgroup", path)
        elif "cpu" in controllers.split(","):
            n = 0
            for mount in ("/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpuacct,cpu"):
                n = tree_cpus(mount, path)
                if n:
                    break
        else:
            continue
        if n:
            found.append(n)
    return min(found) if found else 0


# ---------------------------------------------------------------- the model
