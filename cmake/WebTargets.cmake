# The web build's two programs over the same game objects:
#  - lumavila.js: the headless runner for node, on the host's files (the end-to-end
#    tests run it as they run the native binary);
#  - site/: the browser game, one static folder.
set(web_link -sALLOW_MEMORY_GROWTH=1)

target_link_libraries(lumavila PRIVATE luma_sqlite)
target_link_options(lumavila PRIVATE ${web_link} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
