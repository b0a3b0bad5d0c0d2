# Run by `cmake --install` (install(CODE) in Install.cmake): writes the
# desktop entry for the prefix being installed to and installs it. A menu
# entry must work without the programs' folder on PATH (an install into
# ~/.local, whose bin is on PATH only after the next login, if at all), so
# below the usual system prefixes Exec and TryExec name the program by its
# full path, quoted as the desktop entry rules want.
# In: VANTORY_DESKTOP_TEMPLATE (the .desktop.in), VANTORY_DESKTOP_STAGE (a
# folder of the build), VANTORY_DESKTOP_NAME (the file's name),
# VANTORY_INSTALL_BINDIR and VANTORY_INSTALL_DATADIR (relative to the prefix),
# and the values the template names (VANTORY_APP_NAME, VANTORY_APP_ID).

set(program "${CMAKE_INSTALL_PREFIX}/${VANTORY_INSTALL_BINDIR}/vantory")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  # On every PATH; the name alone keeps the packaged entry as Debian's are.
  set(VANTORY_TRY_EXEC "vantory")
  set(VANTORY_EXEC "vantory")
else()
  # TryExec takes the path as it is (only the entry's own escapes); Exec
  # quotes it and escapes what is special inside quotes, then '%'.
  string(REPLACE "\\" "\\\\" VANTORY_TRY_EXEC "${program}")
  set(quoted "${program}")
  foreach(special "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" quoted "${quoted}")
  endforeach()
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(quoted "\"${quoted}\"")
  string(REPLACE "\\" "\\\\" VANTORY_EXEC "${quoted}")
endif()

set(entry "${VANTORY_DESKTOP_STAGE}/${VANTORY_DESKTOP_NAME}")
configure_file("${VANTORY_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VANTORY_INSTALL_DATADIR}/applications" TYPE FILE FILES "${entry}")

# A list of what opens which types (mimeinfo.cache) that is already there
# would hide the new entry from "Open With" until it is rebuilt: rebuild it.
# Where there is none the desktop reads the entries themselves. Packages and
# staged installs leave that to the system's triggers.
set(applications "${CMAKE_INSTALL_PREFIX}/${VANTORY_INSTALL_DATADIR}/applications")
if("$ENV{DESTDIR}" STREQUAL "" AND EXISTS "${applications}/mimeinfo.cache")
  find_program(VANTORY_UPDATE_DESKTOP_DATABASE update-desktop-database)
  if(VANTORY_UPDATE_DESKTOP_DATABASE)
    execute_process(COMMAND "${VANTORY_UPDATE_DESKTOP_DATABASE}" -q "${applications}"
      RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
