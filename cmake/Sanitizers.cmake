# Sanitizer builds of the tests, with clang. Loaded right after project() through
#     cmake -DCMAKE_PROJECT_INCLUDE=<repo>/cmake/Sanitizers.cmake -DAURALITH_SANITIZE=<list> ...
# (scripts/sanitizers.sh does this), so the ordinary build never sees it. Every target, JUCE's module
# sources inside the plug-in's shared code included, is compiled with the chosen sanitizers:
#   AURALITH_SANITIZE=address;undefined   AddressSanitizer + UndefinedBehaviorSanitizer; the code also
#                                         carries libFuzzer's coverage hooks, so tests/fuzz builds its
#                                         fuzz targets here (AURALITH_FUZZ)
#   AURALITH_SANITIZE=thread              ThreadSanitizer
set(AURALITH_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined or thread")

if(NOT AURALITH_SANITIZE)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "AURALITH_SANITIZE needs clang (CC=clang-14 CXX=clang++-14)")
endif()
if("thread" IN_LIST AURALITH_SANITIZE AND "address" IN_LIST AURALITH_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot share a build")
endif()

list(JOIN AURALITH_SANITIZE "," auralith_sanitizers)

# Optimised enough to run the tests in reasonable time, with line tables for readable reports.
# NDEBUG keeps JUCE's debug-only checks (jassert, the leaked-object detector) out, as in a release.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")

add_compile_options(-fsanitize=${auralith_sanitizers} -fno-omit-frame-pointer)
add_link_options(-fsanitize=${auralith_sanitizers})

if("undefined" IN_LIST AURALITH_SANITIZE)
    # Every finding stops the program, so a test cannot pass over one.
    add_compile_options(-fno-sanitize-recover=all)
endif()

if("address" IN_LIST AURALITH_SANITIZE)
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(AURALITH_FUZZ ON CACHE BOOL "Build the libFuzzer targets of tests/fuzz" FORCE)
endif()
