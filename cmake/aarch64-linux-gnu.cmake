# Cross build for 64-bit ARM Debian (arm64: a Raspberry Pi 4 or 5, say) with
# Debian's cross toolchain (crossbuild-essential-arm64). The arm64 libraries
# are dpkg's multiarch packages (libx11-dev:arm64 ...), installed beside the
# host's in /usr/lib/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkg-config's answers (find modules take them as hints) name the arm64
# libraries, never the host's.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)

# Built programs, tests included, run through qemu-user. The arm64 loader
# and libraries lie where the programs look for them (multiarch), so the
# emulator needs no library path of its own; the whole-program tests start
# the program through it too.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
