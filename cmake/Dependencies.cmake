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
# Blurs (shadows, backdrops): pixman's separable convolution, the library under Cairo.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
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

# Start-up: the kelo executable links the stable libraries that Debian also ships as static
# archives statically, so that the loader maps and relocates fewer libraries at every start.
# Other programs (tests, tools, benchmarks) keep the shared ones. A target asks for the
# archives with the property KELO_STATIC_DEPS; kelo_dep_<name> stands for the library either way.
# libcrypto stays shared: the provider of single DES (legacy.so) needs the shared one anyway,
# and the launch's first request uses it.
option(KELO_STATIC_DEPS "Link the kelo executable with the static archives of stable dependencies" ON)
function(kelo_dependency name)
  cmake_parse_arguments(D "" "" "SHARED;ARCHIVES;WITH" ${ARGN})
  add_library(kelo_dep_${name} INTERFACE)
  set(archives)
  foreach(archive IN LISTS D_ARCHIVES)
    find_library(KELO_ARCHIVE_${archive} NAMES lib${archive}.a)
    if(NOT KELO_ARCHIVE_${archive})
      set(archives)
      break()
    endif()
    list(APPEND archives ${KELO_ARCHIVE_${archive}})
  endforeach()
  if(KELO_STATIC_DEPS AND archives)
    target_link_libraries(kelo_dep_${name} INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:KELO_STATIC_DEPS>>,${archives};${D_WITH},${D_SHARED}>")
  else()
    target_link_libraries(kelo_dep_${name} INTERFACE ${D_SHARED})
  endif()
endfunction()
kelo_dependency(icu SHARED ICU::uc ICU::i18n ICU::data ARCHIVES icui18n icuuc icudata
                WITH ${CMAKE_DL_LIBS} Threads::Threads m)
kelo_dependency(sqlite SHARED SQLite::SQLite3 ARCHIVES sqlite3 WITH ${CMAKE_DL_LIBS} Threads::Threads m)
kelo_dependency(minizip SHARED PkgConfig::MINIZIP ARCHIVES minizip WITH ZLIB::ZLIB)
kelo_dependency(jpeg SHARED PkgConfig::TURBOJPEG JPEG::JPEG ARCHIVES turbojpeg jpeg)
kelo_dependency(amrnb SHARED PkgConfig::AMRNB ARCHIVES opencore-amrnb WITH m)
