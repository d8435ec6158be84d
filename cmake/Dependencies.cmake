# The libraries of the stack, all from Debian packages (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(BISON 3.8 REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET ogg vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# The ImGui package ships its SDL backends as example sources; we compile them ourselves.
set(VELDRAN_IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends
    CACHE PATH "Folder holding imgui_impl_sdl.cpp and imgui_impl_sdlrenderer.cpp")

if(VELDRAN_TESTS AND NOT VELDRAN_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VELDRAN_BENCH AND NOT VELDRAN_FUZZ)
  find_package(benchmark REQUIRED)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
endif()
