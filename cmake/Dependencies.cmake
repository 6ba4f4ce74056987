find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(SQLite3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig cairo)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
# The web view's HTML and CSS engine. Debian's liblitehtml-dev ships a static and a shared
# library with a CMake package: its shared target carries no include folder (the headers live
# in /usr/include/litehtml and name each other as <litehtml/...>) and links gumbo by name, so
# the shared one is used with gumbo found by pkg-config.
find_package(litehtml REQUIRED CONFIG)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
# The simulation server and the scripted test peers.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

if(KELO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KELO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
