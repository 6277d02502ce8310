# Variant builds of the engine paths that the ordinary build does not run. Loaded right after
# project() through
#     cmake -DCMAKE_PROJECT_INCLUDE=<repo>/cmake/Variants.cmake -DAURALITH_VARIANT=<name> ...
# (scripts/variants.sh does this), so the ordinary build never sees it:
#   AURALITH_VARIANT=plain-lanes   float4 as plain arrays instead of SSE2 (SIMD_FLOAT4_SSE2=0), which
#                                  also leaves the hot loops in one version
# The definitions reach the project's own sources only (cmake/OwnDefinitions.cmake), so JUCE's
# module objects come from the main build's compiler cache. The other variant, the hot loops in
# their x86-64 baseline version only, is the ordinary option -DAURALITH_AVX2_CLONES=OFF.
set(AURALITH_VARIANT "" CACHE STRING "Variant of the engine paths: plain-lanes, or empty for none")

if(AURALITH_VARIANT STREQUAL "plain-lanes")
    list(APPEND AURALITH_OWN_DEFINITIONS SIMD_FLOAT4_SSE2=0)
elseif(AURALITH_VARIANT)
    message(FATAL_ERROR "unknown AURALITH_VARIANT: ${AURALITH_VARIANT} (plain-lanes)")
endif()
