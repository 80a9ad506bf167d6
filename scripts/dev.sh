#!/usr/bin/env bash
# Developer entry point: installs what the build needs, builds, runs.
#   bash scripts/dev.sh test      build and run every test
#   bash scripts/dev.sh release   the same in a Release build (-O3), where the optimiser exposes undefined behaviour
#   bash scripts/dev.sh sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   bash scripts/dev.sh tsan      the threaded sound, sound-loading and substitute tests under ThreadSanitizer,
#                                 and the program headless through boots, a level with its music and quits
#   bash scripts/dev.sh fuzz      build the libFuzzer targets with clang and run each briefly
#   bash scripts/dev.sh stress    build, then run every test 20 times in a row beside a CPU load
#   bash scripts/dev.sh run       build and start the game
#   bash scripts/dev.sh format    format every C++ source with clang-format (.clang-format)
#   bash scripts/dev.sh format-check  fail, naming the files, when a source is not formatted
# QUORVEL_JOBS sets the parallel jobs (default: every core); QUORVEL_STRESS_LOAD the busy processes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${QUORVEL_JOBS:-$(nproc)}   # parallel jobs of the builds and test runs

packages=(
  build-essential cmake pkg-config clang libfuzzer-14-dev libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libvorbisidec-dev libsdl2-dev libx11-dev libxext-dev libpng-dev
  libpixman-1-dev libunicorn-dev binutils-arm-none-eabi
  xvfb xdotool imagemagick
  libfreetype-dev fonts-dejavu-core libvorbis-dev
  clang-format python3
)

install_deps() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

cxx_sources() { # every tracked C++ source, NUL-separated
  git -C "$root" ls-files -z -- '*.cpp' '*.h' '*.c'
}

configure_build() { # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

run_tests() { # dir, ctest args...
  local dir=$1; shift
  # A hung test fails after the timeout instead of stalling the run.
  ctest --test-dir "$root/$dir" -j "$jobs" --timeout 300 --output-on-failure "$@"
}

case "${1:-}" in
  test)
    install_deps
    configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests build
    ;;
  release)
    install_deps
    configure_build build-release -DCMAKE_BUILD_TYPE=Release
    run_tests build-release
    ;;
  sanitize)
    install_deps
    configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      run_tests build-asan
    ;;
  tsan)
    install_deps
    cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON >/dev/null
    cmake --build "$root/build-tsan" -j "$jobs" --target wince_sound_tsan game_loader_tsan game_program_tsan ceapi_tests
    TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan -R '^(wince_sound_tsan|game_loader_tsan|game_program_tsan|ceapi_tests)$'
    ;;
  fuzz)
    install_deps
    configure_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    run_tests build-fuzz -L fuzz
    ;;
  stress)
    # Flaky tests show under load: busy processes compete with the suite while every test must
    # pass 20 runs in a row. The load is stopped however the run ends.
    install_deps
    configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    load_pids=()
    stop_load() { for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
    trap stop_load EXIT
    for _ in $(seq 1 "${QUORVEL_STRESS_LOAD:-4}"); do
      yes >/dev/null &
      load_pids+=($!)
    done
    run_tests build --repeat until-fail:20
    ;;
  format)
    install_deps
    cxx_sources | xargs -0 clang-format -i
    ;;
  format-check)
    install_deps
    cxx_sources | xargs -0 clang-format --dry-run -Werror
    ;;
  run)
    install_deps
    configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    if [ -x "$root/build/platform/wince/quorvel" ]; then
      # The build writes the game's archive to build/quorvel.big.
      QUORVEL_APP_DIR="${QUORVEL_APP_DIR:-$root/build}" exec "$root/build/platform/wince/quorvel" "${@:2}"
    fi
    echo "the game program is not built yet" >&2
    exit 1
    ;;
  *)
    echo "usage: bash scripts/dev.sh test|release|sanitize|tsan|fuzz|stress|run|format|format-check" >&2
    exit 2
    ;;
esac
