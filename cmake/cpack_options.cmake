# Read by cpack when it makes a package (CPACK_PROJECT_CONFIG_FILE): only CPACK_ variables are known here.
#
# The Debian package of a statically linked stackgen depends on no other package, on purpose: CPack's
# own status line ("... not set, the package will have no dependencies.") follows this one.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_STACKGEN_NO_DEPENDS)
  message(STATUS "stackgen is linked statically: its package depends on no other package, as intended")
endif()
