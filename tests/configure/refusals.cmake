# Runs the configure step of the source folder in cases where something it needs is
# missing, and checks that it stops with the Debian packages to install, or, where the
# missing thing is not needed, that it goes through.
#   cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -P refusals.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/no-pkgconfig-files)
# pkg-config finds no module at all: the SDL libraries look absent.
set(no_sdl "PKG_CONFIG_LIBDIR=${WORK}/no-pkgconfig-files PKG_CONFIG_PATH=")
# No program is found but those named here (rsvg-convert among the missing ones).
file(MAKE_DIRECTORY ${WORK}/no-programs)
set(no_programs -DCMAKE_FIND_ROOT_PATH=${WORK}/no-programs -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=ONLY)
foreach(tool CMAKE_CXX_COMPILER:c++ CMAKE_MAKE_PROGRAM:make GZIP:gzip PKG_CONFIG_EXECUTABLE:pkg-config)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 var)
  list(GET tool 1 name)
  find_program(found_${var} ${name} REQUIRED)
  list(APPEND no_programs -D${var}=${found_${var}})
endforeach()
list(JOIN no_programs "," no_programs)

# name | environment | cache settings | should succeed | texts the output must hold
# (fields split by bars, the items of a field by commas)
set(cases
  "window-without-sdl|${no_sdl}|-DLUMA_WINDOW=ON|NO|libsdl2-dev,libsdl2-image-dev,libfreetype-dev,librsvg2-dev,-DLUMA_WINDOW=OFF"
  "tests-without-gtest||-DLUMA_WINDOW=OFF,-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON|NO|libgtest-dev,libgmock-dev,-DLUMA_TESTS=OFF"
  "game-alone-without-gtest||-DLUMA_WINDOW=OFF,-DLUMA_TESTS=OFF,-DLUMA_BENCH=OFF,-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON|YES|"
  "headless-without-sdl|${no_sdl}|-DLUMA_WINDOW=OFF|YES|"
  "window-without-rsvg-convert||-DLUMA_WINDOW=ON,-DLUMA_TESTS=OFF,-DLUMA_BENCH=OFF,${no_programs}|NO|librsvg2-bin,-DLUMA_WINDOW=OFF"
  "headless-without-rsvg-convert||-DLUMA_WINDOW=OFF,-DLUMA_TESTS=OFF,-DLUMA_BENCH=OFF,${no_programs}|YES|")

set(failures 0)
foreach(row IN LISTS cases)
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" _ "${row}")
  set(name ${CMAKE_MATCH_1})
  string(REPLACE " " ";" env "${CMAKE_MATCH_2}")
  string(REPLACE "," ";" settings "${CMAKE_MATCH_3}")
  set(should_pass ${CMAKE_MATCH_4})
  string(REPLACE "," ";" expected "${CMAKE_MATCH_5}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name} ${settings}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(should_pass AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: the configure step failed:\n${all}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT should_pass AND rc EQUAL 0)
    message(SEND_ERROR "${name}: the configure step went through although it should stop")
    math(EXPR failures "${failures} + 1")
  endif()
  # CMake wraps long messages: compare with the line breaks taken out.
  string(REGEX REPLACE "[ \n]+" " " flat "${all}")
  foreach(text IN LISTS expected)
    string(FIND "${flat}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: the output does not name ${text}:\n${all}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  message(STATUS "${name}: exit ${rc}")
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} configure check(s) failed")
endif()
