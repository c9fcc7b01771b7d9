#!/usr/bin/env bash
# VELKAR build, test and demo.
#   ./velkar.sh demo [DIR]   install what is missing, build, write a synthetic case into DIR (demo/) and run it
#   ./velkar.sh test         install what is missing, build, run the whole test suite; the cases that the
#                            end-to-end tests generate (build/e2e-cases/) are removed when every test passed
#   ./velkar.sh bench [ARGS] install what is missing (with bench/setup.sh, the peer program CDO), build,
#                            run velkar-bench with ARGS
# VELKAR_SANITIZE=1 builds and tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/
# (without the benchmarks); VELKAR_MKCASE=PATH then takes that velkar-mkcase (the normal build's) instead of
# building the case generator again.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
packages=(g++ cmake ninja-build pkg-config libnetcdf-dev libhdf5-dev netcdf-bin libgtest-dev libbenchmark-dev)
test_packages=(clang-format gfortran) # the format check of .ci/run; the README's Fortran reader

# install_packages [PACKAGE...]: the common packages and those named.
install_packages() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "velkar.sh: missing Debian packages: ${missing[*]} (run as root to install them)" >&2
        exit 1
    fi
    echo "velkar.sh: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# build [TARGET...]: configure and build everything, or only the targets named.
build() {
    local dir=build type=Release extra=() targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    if [ "${VELKAR_SANITIZE:-0}" = 1 ]; then
        dir=build-sanitize type=RelWithDebInfo
        extra=(-DVELKAR_SANITIZE=ON -DVELKAR_BENCH=OFF "-DVELKAR_MKCASE=${VELKAR_MKCASE:-}")
    fi
    cmake -S "$top" -B "$top/$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type "${extra[@]}" >/dev/null
    cmake --build "$top/$dir" --parallel "$(nproc)" "${targets[@]}"
    builddir="$top/$dir"
}

cmd=${1:-}
case "$cmd" in
    test)
        install_packages "${test_packages[@]}"
        build
        cd "$builddir"
        if [ "${VELKAR_SANITIZE:-0}" = 1 ]; then
            # The shadow of a large block is cleared by writing it, not by mapping it afresh: the runs
            # allocate and free blocks of a field's size at every level read (the netCDF library's
            # decompression among them), and each new mapping costs a flush of the TLB. The caller's
            # own options come after, and win.
            export ASAN_OPTIONS="clear_shadow_mmap_threshold=1073741824${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
        fi
        status=0
        ctest --output-on-failure --parallel "$(nproc)" --timeout 900 || status=$?
        # The end-to-end tests generate their cases (some GB) once per build, in e2e-cases/: gone after a
        # passing run, kept after a failure to look into.
        if [ $status -eq 0 ]; then
            rm -rf "$builddir/e2e-cases"
        elif [ -d "$builddir/e2e-cases" ]; then
            echo "velkar.sh: tests failed; the generated cases of the end-to-end tests stay in $builddir/e2e-cases" >&2
        fi
        exit $status
        ;;
    demo)
        install_packages
        build velkar velkar-mkcase
        case_dir=${2:-demo}
        "$builddir/bin/velkar-mkcase" "$case_dir" --all # every step of a nesting run
        cd "$case_dir"
        stamp=$(mktemp)
        status=0
        "$builddir/bin/velkar" > velkar.log || status=$?
        echo "velkar.sh: run ended with status $status; log in $case_dir/velkar.log"
        echo "Files written:"
        find . -type f -newer "$stamp" ! -name velkar.log | sort
        rm -f "$stamp"
        [ -f VKR.OK ] && cat VKR.OK
        exit $status
        ;;
    bench)
        install_packages
        bash "$top/bench/setup.sh"
        build velkar velkar-mkcase velkar-bench
        shift
        exec "$builddir/bin/velkar-bench" "$@"
        ;;
    *)
        echo "usage: ./velkar.sh demo [DIR] | ./velkar.sh test | ./velkar.sh bench [ARGS]" >&2
        exit 2
        ;;
esac
