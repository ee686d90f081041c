# How the stackgen executable is linked. Included at the end of CMakeLists.txt, once the target exists.
#
# A conversion takes about a millisecond; linked against the shared libstdc++, the dynamic loader's
# symbol lookups cost a run about 1.7 million instructions, more than the conversion of the example
# itself (bench/startup measures it; docs/performance.md has the figures). With STACKGEN_STATIC (the
# default where the toolchain can do it) the executable is linked with the first of these that links a
# C++ program here:
#   -static-pie                          nothing left to load, the executable's place randomised: it
#                                        relocates its own pointers at every start (about 4,900 of them,
#                                        66,000 of the example's 159,000 instructions; bench/startup)
#   -static                              the same at a fixed address, without that relocation
#   -static-libstdc++ -static-libgcc     only libc and libm shared
# -static-pie comes first although -static starts some 2 % sooner (0.978 of the CPU time in 201
# paired runs): a program that parses the files it is given keeps its code at a random address, as
# the distributions build their programs; the stack, the heap and the mapped areas are placed at
# random in either static form.
# Only the stackgen executable is affected: the libraries, the tests' own executables, the benchmarks
# and the tools link as before. Sanitizer and fuzzer builds never link statically (their runtimes are
# shared libraries); there stackgen stays dynamically linked whatever STACKGEN_STATIC says.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(STACKGEN_STATIC_LINK_OPTIONS "")
if(NOT STACKGEN_SANITIZE AND NOT STACKGEN_FUZZ)
  set(_stackgen_probe [=[
#include <cstdio>
#include <string>
#include <vector>
int main(int argc, char**) {
  std::vector<std::string> v(static_cast<std::size_t>(argc), "x");
  return std::puts(v.front().c_str()) < 0;
}
]=])
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("${_stackgen_probe}" STACKGEN_LINKS_STATIC_PIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("${_stackgen_probe}" STACKGEN_LINKS_STATIC)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
  check_cxx_source_compiles("${_stackgen_probe}" STACKGEN_LINKS_STATIC_LIBSTDCXX)
  cmake_pop_check_state()
  if(STACKGEN_LINKS_STATIC_PIE)
    set(STACKGEN_STATIC_LINK_OPTIONS -static-pie)
  elseif(STACKGEN_LINKS_STATIC)
    set(STACKGEN_STATIC_LINK_OPTIONS -static)
  elseif(STACKGEN_LINKS_STATIC_LIBSTDCXX)
    set(STACKGEN_STATIC_LINK_OPTIONS -static-libstdc++ -static-libgcc)
  endif()
endif()

set(_stackgen_static_default OFF)
if(STACKGEN_STATIC_LINK_OPTIONS)
  set(_stackgen_static_default ON)
endif()
option(STACKGEN_STATIC "Link the stackgen executable statically (a faster start); never with sanitizers"
       ${_stackgen_static_default})

if(STACKGEN_STATIC AND STACKGEN_STATIC_LINK_OPTIONS)
  target_link_options(stackgen PRIVATE ${STACKGEN_STATIC_LINK_OPTIONS})
  message(STATUS "stackgen executable linked with ${STACKGEN_STATIC_LINK_OPTIONS}")
elseif(STACKGEN_STATIC)
  message(STATUS "stackgen executable linked dynamically: no static link here (or a sanitizer build)")
endif()
