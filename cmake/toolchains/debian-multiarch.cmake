# What both ARM toolchain files share: Debian's cross compilers find the headers and libraries
# of another architecture in the multiarch root (/usr/include/TRIPLET, /usr/lib/TRIPLET), so no
# sysroot is needed; pkg-config reads only that architecture's .pc files.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELVORIA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELVORIA_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVORIA_CROSS_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${KELVORIA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# CTest runs every test program through this; the tests pass it on to the programs they start.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORIA_CROSS_EMULATOR} -L /)
# Programs (javac, clang-format, xvfb-run) are the build machine's; libraries and headers are the
# target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
