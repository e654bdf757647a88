# shellcheck shell=bash disable=SC2034 # the lists are read by the scripts that source this file
# The Debian 12 packages that the scripts, builds, tests and benchmarks of this
# tree use, grouped by purpose, and a function that installs those missing.
# Sourced by the scripts beside it. A package that something here starts
# using belongs in the group of its purpose; installing with
# --no-install-recommends means nothing else arrives on its own.

# Both programs, Linux build (the run command needs these only).
build_packages=(
  cmake ninja-build g++                                      # build tools
  libx11-dev libxft-dev libfontconfig-dev libxrandr-dev      # install-notice's X11 libraries
  fonts-dejavu-core                                          # the font its "sans-serif" resolves to
)
# The Linux tests.
test_packages=(
  googletest libgtest-dev                                    # unit tests
  libxtst-dev xvfb openbox                                   # install-notice in a real X server
  mandoc                                                     # manual pages checked
  python3-pyte                                               # a terminal's screen rendered
  clang-format                                               # the C++ layout checked
  shellcheck                                                 # the shell scripts checked
)
# The Windows cross builds and their tests under Wine. wine32:i386 runs the
# 32-bit programs; the i386 architecture is added for it where missing.
windows_packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix        # cross compilers, posix threads
  wine wine64 wine32:i386                                    # runs the tests
  xdotool x11-utils                                          # drive the notice window (xprop)
)
# The arm64 cross build (Debian's arm64: a Raspberry Pi 4 or 5) and its tests
# under qemu-user. The ":arm64" libraries are dpkg's multiarch packages (the
# arm64 architecture is added for them where missing); they also give
# dpkg-shlibdeps the arm64 Depends.
arm64_packages=(
  crossbuild-essential-arm64 pkgconf:arm64                   # cross compilers, pkg-config
  libx11-dev:arm64 libxft-dev:arm64 libfontconfig-dev:arm64  # install-notice's X11 libraries
  libxrandr-dev:arm64 libxtst-dev:arm64                      # ... and its test's XTest
  libstdc++6:arm64                                           # the tests' C++ runtime
  qemu-user-static                                           # runs the programs and tests
)
# The packages made and checked (scripts/package, scripts/package-test,
# scripts/package-check-reproducible): the Debian packages (dpkg-shlibdeps,
# file), lintian, the Windows installers, and what two builds' differences are.
package_packages=(
  dpkg-dev file lintian                                      # .deb files and their check
  nsis                                                       # Windows installers
  diffoscope-minimal                                         # differences between two builds
  git                                                        # the last commit's date; 1.0.0's tree
  scrot                                                      # the installer's picture
)
# The benchmarks.
bench_packages=(
  x11-utils                                                  # xmessage, the notice's peer
)
# order-console's reliability runs (scripts/test-reliability): the fuzz
# target, the kill soak and the concurrency run (which drive the Windows
# programs with windows_packages too).
reliability_packages=(
  clang libclang-rt-14-dev                                   # libFuzzer and the sanitizers
  python3                                                    # the soak and concurrency drivers
)

# scripts/fresh-root, on the host.
fresh_root_packages=(mmdebstrap git)
# .ci/check-piuparts, on the host: piuparts and the base it starts from.
piuparts_packages=(piuparts mmdebstrap git)

# The files of this machine's apt sources, one a line: what the roots that
# mmdebstrap makes here fetch from.
apt_source_files() {
  if [ -s /etc/apt/sources.list ] && grep -q '^[[:space:]]*deb' /etc/apt/sources.list; then
    echo /etc/apt/sources.list
  fi
  local file
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ ! -f "$file" ] || echo "$file"
  done
}
# A root of another architecture (arm64), its programs run by qemu-user.
foreign_root_packages=(arch-test qemu-user-static binfmt-support)

# Installs the named packages that are not installed yet, as root or through
# sudo, saying what it does before each long step. A name with ":i386" or
# ":arm64" adds that architecture first when dpkg lacks it.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  local arch
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if [ "$arch" != "$(dpkg --print-architecture)" ] &&
       ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "Adding the $arch architecture to dpkg, for $(printf '%s\n' "${missing[@]}" | grep ":$arch\$" | paste -sd ' ')" >&2
      "${sudo[@]}" dpkg --add-architecture "$arch"
    fi
  done
  echo "Updating the package lists${sudo:+ (with sudo)}" >&2
  "${sudo[@]}" apt-get update -q
  echo "Installing ${#missing[@]} packages and what they need: ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}
