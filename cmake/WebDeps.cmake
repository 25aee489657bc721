# The libraries of the web build, made from source: the host's packages are for the host.
enable_language(C)

# nlohmann-json is headers only: the host's copy, on an include path of its own so that
# none of the host's other headers can shadow emscripten's.
find_path(LUMA_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMA_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (install nlohmann-json3-dev)")
endif()
file(COPY ${LUMA_JSON_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/json-include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/json-include)

# SQLite from its amalgamation, fetched once into the cache folder (kept out of git).
set(LUMA_WEB_CACHE ${CMAKE_BINARY_DIR}/cache CACHE PATH "Where downloaded sources for the web build are kept")
set(sqlite_dir ${LUMA_WEB_CACHE}/sqlite)
if(NOT EXISTS ${sqlite_dir}/sqlite3.c)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch-sqlite.sh ${sqlite_dir} RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "could not fetch the SQLite amalgamation (scripts/fetch-sqlite.sh)")
  endif()
endif()
add_library(luma_sqlite STATIC ${sqlite_dir}/sqlite3.c)
target_include_directories(luma_sqlite SYSTEM PUBLIC ${sqlite_dir})
# One thread, no extensions to load; SQLite's own code is not ours to warn about.
target_compile_definitions(luma_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(luma_sqlite PRIVATE -w -Os)
add_library(SQLite::SQLite3 ALIAS luma_sqlite)

# Single-threaded: the parallel helpers run inline, and no cross-origin isolation is needed.
add_library(Threads::Threads INTERFACE IMPORTED)

# The engine relies on exceptions; wasm's own are about twice as fast as emscripten's JS ones.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Emscripten's JS optimiser needs acorn, which Debian installs as a node module.
find_path(LUMA_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/node_modules
  /usr/local/lib/node_modules NO_CMAKE_FIND_ROOT_PATH)
if(LUMA_NODE_MODULES)
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${LUMA_NODE_MODULES}")
endif()
