#!/usr/bin/env bash
# Set-up of the benchmarks: the peer program that velkar-bench compares a nesting date with (CDO's
# bilinear remap), as a Debian package, installed when missing and run as root. velkar-bench runs
# without it and says so. The tests never need it.
set -euo pipefail

if dpkg-query -W -f='${Status}' cdo 2>/dev/null | grep -q 'install ok installed'; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "bench/setup.sh: cdo is not installed (run as root to install it); velkar-bench skips the comparison" >&2
    exit 0
fi
echo "bench/setup.sh: installing cdo"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cdo
