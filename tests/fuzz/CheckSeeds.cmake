# cmake -DSEEDS=<seeds folder> -P CheckSeeds.cmake: every seed file holds bytes, and the seeds whose
# targets read a flag byte first carry it with everything after it.
if(NOT IS_DIRECTORY "${SEEDS}")
  message(FATAL_ERROR "no seeds folder ${SEEDS}")
endif()
file(GLOB_RECURSE seeds LIST_DIRECTORIES false "${SEEDS}/*/*")
set(failures "")
foreach(seed IN LISTS seeds)
  file(SIZE "${seed}" size)
  if(size EQUAL 0)
    string(APPEND failures "\n  ${seed}: empty")
  endif()
endforeach()

# <seed> <its first bytes in hexadecimal> <its least size in bytes>
set(expected
  "dispatcher/barrier.bin" "0900" 4
  "replay/empty-file.bin" "00" 153
  "sharetext/game4-loose.txt" "00" 401
  "sharetext/game4-strict.txt" "01" 401
  "sharetext/game5-loose.txt" "00" 401
  "sharetext/unrepaired.txt" "03" 401
  "message_test_log/log.txt" "006865616465720d" 100)
list(LENGTH expected count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET expected ${i} name)
  list(GET expected ${j} head)
  list(GET expected ${k} least)
  set(seed "${SEEDS}/${name}")
  if(NOT EXISTS "${seed}")
    string(APPEND failures "\n  ${name}: missing")
    continue()
  endif()
  file(SIZE "${seed}" size)
  string(LENGTH "${head}" digits)
  math(EXPR bytes "${digits} / 2")
  file(READ "${seed}" start LIMIT ${bytes} HEX)
  if(NOT start STREQUAL head OR size LESS least)
    string(APPEND failures "\n  ${name}: ${size} bytes starting ${start}, expected at least ${least} starting ${head}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "seeds not as written:${failures}")
endif()
list(LENGTH seeds written)
message(STATUS "${written} seeds, none empty, the flag bytes in place")
