# Cross build for 32-bit ARM (a phone's armeabi-v7a CPU, hard-float) with Debian's cross compiler
# and the :armhf libraries of the multiarch root; test programs run through qemu-user (`-L /`).
set(KELVORIA_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KELVORIA_CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
# GCC notes on every std::vector<float>-like argument that its 32-bit ARM parameter passing
# changed in GCC 7.1; we build everything with one compiler, so no caller sees the old layout.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
