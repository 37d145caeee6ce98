# Cross build for 64-bit ARM (a phone's arm64-v8a CPU) with Debian's cross compiler and the
# :arm64 libraries of the multiarch root. Test programs run through qemu-user; `-L /` points its
# loader at the multiarch root (the cross toolchain's own prefix, /usr/aarch64-linux-gnu, has a
# loader that hangs at a program's first thread).
set(KELVORIA_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVORIA_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
