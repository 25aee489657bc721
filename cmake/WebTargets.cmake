# The web build's two programs over the same game objects:
#  - lumavila.js: the headless runner for node, on the host's files (the end-to-end
#    tests run it as they run the native binary);
#  - site/: the browser game, one static folder.
set(web_link -sALLOW_MEMORY_GROWTH=1 ${LUMA_WEB_LINK_OPT})

target_link_libraries(lumavila PRIVATE luma_sqlite)
target_link_options(lumavila PRIVATE ${web_link} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)

# The browser game: no main, the page (web/app.js) starts it and drives every frame.
file(GLOB WEB_FRONT_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
file(GLOB_RECURSE WEB_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
add_executable(lumavila_web ${WEB_FRONT_SOURCES})
# emscripten's EM_JS leaves a semicolon after each function it declares.
target_compile_options(lumavila_web PRIVATE -Wno-extra-semi -Wno-c++98-compat-extra-semi)
target_link_libraries(lumavila_web PRIVATE luma_game luma_platform luma_sqlite)
set(site ${CMAKE_BINARY_DIR}/site)
# The preloaded pack holds what the C++ reads; the pictures, sounds and fonts are files of
# the site that the page loads itself (scripts/web/pack.py).
set(web_pack ${CMAKE_BINARY_DIR}/pack)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pack.stamp
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web/pack.py ${CMAKE_SOURCE_DIR}/assets ${web_pack} ${site}
          ${CMAKE_BINARY_DIR}/pack.stamp
  DEPENDS ${WEB_ASSETS} ${CMAKE_SOURCE_DIR}/scripts/web/pack.py VERBATIM)
add_custom_target(web_pack DEPENDS ${CMAKE_BINARY_DIR}/pack.stamp)
add_dependencies(lumavila_web web_pack)
set_target_properties(lumavila_web PROPERTIES OUTPUT_NAME game RUNTIME_OUTPUT_DIRECTORY ${site}
  LINK_DEPENDS ${CMAKE_BINARY_DIR}/pack.stamp)
# The static constructors (the classes' registrations) run at build time, their memory
# saved in the wasm: at load they were run on code not yet compiled. Run there, they see
# no environment variables, and so does the page: it passes all it needs to the game.
target_link_options(lumavila_web PRIVATE -sEVAL_CTORS=2)
target_link_options(lumavila_web PRIVATE ${web_link} -sENVIRONMENT=web -sMODULARIZE=1
  -sEXPORT_NAME=createLumavila -lidbfs.js "SHELL:--preload-file ${web_pack}@/assets"
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,ccall,HEAPF64,HEAP32,HEAPU8
  -sEXPORTED_FUNCTIONS=_malloc,_free)
# The page's own files beside the game, and the service worker's list of them.
file(GLOB_RECURSE WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
# Staged at every build (it is quick): an edit to the page changes the version too.
add_custom_target(web_site ALL
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web/stage.py ${CMAKE_SOURCE_DIR}/web ${site}
  DEPENDS lumavila_web ${WEB_PAGE} VERBATIM)
