# Installs the man page with the paths of this installation (run by `cmake --install` and cpack, after
# the variables STACKGEN_MAN_SOURCE, STACKGEN_MAN_STAGE, STACKGEN_MANDIR and STACKGEN_DOCDIR are set).
#
#   --prefix /usr        the page names /usr/share/doc/stackgen/guide.md (as written in the source)
#   --prefix /opt/sg     the page names /opt/sg/share/doc/stackgen/guide.md
#
# CMAKE_INSTALL_PREFIX is the one of the install step, so `cmake --install --prefix P` is followed too.
foreach(dir MANDIR DOCDIR)
  if(IS_ABSOLUTE "${STACKGEN_${dir}}")
    set(full_${dir} "${STACKGEN_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${STACKGEN_${dir}}")
  endif()
endforeach()
file(READ "${STACKGEN_MAN_SOURCE}" page)
string(REPLACE "/usr/share/doc/stackgen" "${full_DOCDIR}" page "${page}")
file(WRITE "${STACKGEN_MAN_STAGE}" "${page}")
file(INSTALL DESTINATION "${full_MANDIR}/man1" TYPE FILE FILES "${STACKGEN_MAN_STAGE}")
