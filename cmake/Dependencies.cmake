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
# the shared one is used with gumbo found by pkg-config (kelo itself links both archives:
# kelo_dep_litehtml below).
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
# Two libraries fewer for the loader, and litehtml's C++ symbols bound at link time.
kelo_dependency(litehtml SHARED litehtml PkgConfig::GUMBO ARCHIVES litehtml gumbo)

# Scripts (hot-patch bundles and the web pages' scripts): Duktape, compiled from the amalgamated
# source that Debian's duktape-dev installs beside its duk_config.h. Debian's own library is
# built without the interrupt counter, and a runaway script can only be stopped with it: the
# build generates its config from the package's duk_config.h with the interrupt counter and the
# execution time-out check on, and the date provider reading the process clock (virtual in
# tests). The regular expression matcher runs as one step of the bytecode executor and never
# reaches its interrupt; it does call the native stack check on each of its recursions (every
# backtracking point), so that check is turned on and asks the same time-out; once it answers,
# the executor's interrupt is made due at its next instruction (as the engine's debugger does),
# so a script's catch cannot go on past it (the check's one use is in duk_native_stack_check(thr)).
# It is compiled as C++ with the engine's errors thrown as C++ exceptions, so an error raised
# inside a native function of ours unwinds its C++ objects (a longjmp would skip their
# destructors). The source is compiled where it is installed, never copied.
pkg_check_modules(DUKTAPE REQUIRED duktape)
find_file(KELO_DUKTAPE_SOURCE duktape.c HINTS ${DUKTAPE_PREFIX} PATH_SUFFIXES share/duktape duktape)
if(NOT KELO_DUKTAPE_SOURCE)
  message(FATAL_ERROR "Duktape's amalgamated source (duktape.c) was not found: install duktape-dev (scripts/setup)")
endif()
get_filename_component(kelo_duktape_dir "${KELO_DUKTAPE_SOURCE}" DIRECTORY)
if(NOT EXISTS "${kelo_duktape_dir}/duk_config.h")
  message(FATAL_ERROR "${kelo_duktape_dir} has duktape.c but no duk_config.h")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kelo_duktape_dir}/duk_config.h")
file(READ "${kelo_duktape_dir}/duk_config.h" kelo_duk_config)
foreach(option INTERRUPT_COUNTER EXEC_TIMEOUT_CHECK NATIVE_STACK_CHECK DATE_GET_NOW CPP_EXCEPTIONS)
  string(FIND "${kelo_duk_config}" "#undef DUK_USE_${option}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${kelo_duktape_dir}/duk_config.h: no \"#undef DUK_USE_${option}\" to turn on")
  endif()
endforeach()
string(REPLACE "#undef DUK_USE_INTERRUPT_COUNTER\n" "#define DUK_USE_INTERRUPT_COUNTER\n"
       kelo_duk_config "${kelo_duk_config}")
string(REPLACE "#undef DUK_USE_EXEC_TIMEOUT_CHECK\n"
       "#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) kelo_script_timed_out(udata)\n" kelo_duk_config "${kelo_duk_config}")
string(REPLACE "#undef DUK_USE_NATIVE_STACK_CHECK\n"
       "#define DUK_USE_NATIVE_STACK_CHECK() (kelo_script_native_check() ? ((thr)->interrupt_init -= (thr)->interrupt_counter, (thr)->interrupt_counter = 0, 1) : 0)\n" kelo_duk_config "${kelo_duk_config}")
string(REPLACE "#undef DUK_USE_CPP_EXCEPTIONS\n" "#define DUK_USE_CPP_EXCEPTIONS\n" kelo_duk_config "${kelo_duk_config}")
string(REPLACE "#undef DUK_USE_DATE_GET_NOW\n" "#define DUK_USE_DATE_GET_NOW(ctx) kelo_script_now()\n"
       kelo_duk_config "${kelo_duk_config}")
string(FIND "${kelo_duk_config}" "#endif  /* DUK_CONFIG_H_INCLUDED */" at REVERSE)
if(at EQUAL -1)
  message(FATAL_ERROR "${kelo_duktape_dir}/duk_config.h: its include guard's end was not found")
endif()
string(SUBSTRING "${kelo_duk_config}" 0 ${at} kelo_duk_head)
string(SUBSTRING "${kelo_duk_config}" ${at} -1 kelo_duk_tail)
set(kelo_duk_hooks [=[
/* kelo: what the options turned on above call (platform/services/web/ScriptContext.cpp). */
#if defined(__cplusplus)
extern "C" {
#endif
duk_bool_t kelo_script_timed_out(void *udata);
duk_bool_t kelo_script_native_check(void);
duk_double_t kelo_script_now(void);
#if defined(__cplusplus)
}
#endif

]=])
set(kelo_duk_generated "${CMAKE_BINARY_DIR}/generated/duktape")
file(WRITE "${kelo_duk_generated}/kelo_duk_config.h.in" "${kelo_duk_head}${kelo_duk_hooks}${kelo_duk_tail}")
# Written again only when it changes, so a new configure does not rebuild the engine.
configure_file("${kelo_duk_generated}/kelo_duk_config.h.in" "${kelo_duk_generated}/kelo_duk_config.h" COPYONLY)
set_source_files_properties("${KELO_DUKTAPE_SOURCE}" PROPERTIES LANGUAGE CXX)
add_library(kelo_duktape STATIC "${KELO_DUKTAPE_SOURCE}")
# The generated config comes first, read as the engine's own sources read it; the source's own
# duk_config.h (found beside it) is then skipped by its include guard.
target_compile_definitions(kelo_duktape PRIVATE "DUK_COMPILING_DUKTAPE=")
target_compile_options(kelo_duktape PRIVATE -include "${kelo_duk_generated}/kelo_duk_config.h" -Wno-volatile -Wno-attributes)
target_include_directories(kelo_duktape SYSTEM PUBLIC "${kelo_duk_generated}" ${DUKTAPE_INCLUDE_DIRS})
set_target_properties(kelo_duktape PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
target_link_libraries(kelo_duktape PUBLIC m)
