# What both ARM toolchain files share: Debian's cross compilers find the headers and libraries
# of another architecture in the multiarch root (/usr/include/TRIPLET, /usr/lib/TRIPLET), so no
# sysroot is needed; pkg-config reads only that architecture's .pc files.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELVORIA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELVORIA_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVORIA_CROSS_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${KELVORIA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# How many times longer than natively a program takes under the emulator, for the limits that
# wait on real time: drawing (Mesa's llvmpipe, its JIT code translated again by qemu) measured
# about 37 times slower under qemu-aarch64 than on the x86-64 host.
set(KELVORIA_EMULATION_SLOWDOWN 40)
# CTest runs every test program through this; the tests pass it on to the programs they start, so
# the environment given here with -E reaches each of them: the runner stretches its real-time
# waits by the same factor, and llvmpipe draws on the calling thread (rasterizer threads under
# emulation cost more CPU time than they save wall time, most of all with programs run in parallel).
# The emulator itself runs with glib's slice allocator off: qemu translates code with it, and in
# the child of a program with threads (a test that forks to start the runner) its lock may have
# been held by a thread that did not survive the fork, so the child waited for ever before its
# exec. Plain malloc is fork-safe. (The guest's environment is the emulator's, so the programs the
# tests start get it too.)
set(CMAKE_CROSSCOMPILING_EMULATOR env G_SLICE=always-malloc ${KELVORIA_CROSS_EMULATOR} -L /
    -E KELVORIA_REAL_TIME_SCALE=${KELVORIA_EMULATION_SLOWDOWN} -E LP_NUM_THREADS=0)
# Programs (javac, clang-format, xvfb-run) are the build machine's; libraries and headers are the
# target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
