# The Windows installer: CPack's NSIS generator with Debian's makensis.
#   cmake --build build/windows --target package
# gives ProgramSoftware-<version>-win64-setup.exe: installs into Program
# Files, adds a Start-menu folder and an uninstaller entry, and runs silently
# with /S (install) and /S on Uninstall.exe (uninstall).

# The icon, converted from the SVG at build time (rsvg-convert, icotool).
find_program(PS_RSVG_CONVERT rsvg-convert)
find_program(PS_ICOTOOL icotool)
set(PS_WINDOWS_ICON ${CMAKE_BINARY_DIR}/program-software.ico)
if(PS_RSVG_CONVERT AND PS_ICOTOOL)
  set(icon_pngs)
  foreach(size 16 32 48 256)
    set(png ${CMAKE_BINARY_DIR}/icon/program-software-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
      COMMAND ${PS_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/data/icons/program-software.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/program-software.svg
      VERBATIM)
    list(APPEND icon_pngs ${png})
  endforeach()
  add_custom_command(OUTPUT ${PS_WINDOWS_ICON}
    COMMAND ${PS_ICOTOOL} -c -o ${PS_WINDOWS_ICON} ${icon_pngs}
    DEPENDS ${icon_pngs}
    COMMENT "Converting the icon to program-software.ico"
    VERBATIM)
  add_custom_target(windows_icon ALL DEPENDS ${PS_WINDOWS_ICON})
  # NSIS wants backslashes in the icon's path.
  string(REPLACE "/" "\\\\" native_icon "${PS_WINDOWS_ICON}")
  set(CPACK_NSIS_MUI_ICON "${native_icon}")
  set(CPACK_NSIS_MUI_UNIICON "${native_icon}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "program-software.ico")
  install(FILES ${PS_WINDOWS_ICON} DESTINATION .)
  # The same icon inside program-software.exe, for Explorer and the taskbar.
  if(TARGET program-software)
    set(rc ${CMAKE_BINARY_DIR}/program-software.rc)
    file(GENERATE OUTPUT ${rc} CONTENT "1 ICON \"${PS_WINDOWS_ICON}\"\n")
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${PS_WINDOWS_ICON})
    target_sources(program-software PRIVATE ${rc})
    add_dependencies(program-software windows_icon)
  endif()
endif()

# The licence of the program and of what is linked into it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
set(licenses ${CMAKE_BINARY_DIR}/licenses)
set(PS_QT_NOTICE "")
if(TARGET program-software)
  set(PS_QT_VERSION "${PS_QT_PACKAGE_VERSION}")
  if(NOT PS_QT_VERSION)
    set(PS_QT_VERSION "${Qt6Core_VERSION}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/qt-notice.txt.in ${licenses}/qt-notice.txt @ONLY)
  file(READ ${licenses}/qt-notice.txt PS_QT_NOTICE)
  install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME LGPL-3.txt)
  install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)
  install(FILES /usr/share/doc/libqt6core6/copyright DESTINATION licenses RENAME Qt-copyright.txt)
endif()
set(PS_HIDAPI_VERSION "${PS_HIDAPI_PACKAGE_VERSION}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY.txt.in ${licenses}/THIRD-PARTY.txt @ONLY)
install(FILES ${licenses}/THIRD-PARTY.txt DESTINATION licenses)
install(FILES /usr/share/doc/libhidapi-dev/copyright DESTINATION licenses RENAME hidapi-copyright.txt)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "ProgramSoftware")
set(CPACK_PACKAGE_VENDOR "Program Software")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configures programmable RC servos through a USB HID programming adapter")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "ProgramSoftware-${PROJECT_VERSION}-win64-setup")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Program Software")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "ProgramSoftware")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Program Software")
set(CPACK_NSIS_PACKAGE_NAME "Program Software")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer: Windows on x86-64 (and a 64-bit wine) runs it directly.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# A Start-menu folder with the uninstaller; the window's entry joins it when
# the window is built (scripts/build-windows --gui).
if(TARGET program-software)
  set(CPACK_NSIS_MENU_LINKS "bin/program-software.exe" "Program Software")
  # Configuration (.svo) and firmware (.sfw) files open with the window, which
  # offers the file in its next OPEN or UPF dialog. The uninstaller removes the
  # extension's entry only while it still names this program.
  set(association_install "")
  set(association_uninstall "")
  foreach(kind "svo|Servo configuration file" "sfw|Servo firmware file")
    string(REPLACE "|" ";" kind "${kind}")
    list(GET kind 0 extension)
    list(GET kind 1 description)
    set(classes "Software\\Classes")
    set(class "ProgramSoftware.${extension}")
    string(APPEND association_install
      "WriteRegStr HKLM '${classes}\\.${extension}' '' '${class}'\n"
      "WriteRegStr HKLM '${classes}\\${class}' '' '${description}'\n"
      "WriteRegStr HKLM '${classes}\\${class}\\DefaultIcon' '' '$INSTDIR\\bin\\program-software.exe,0'\n"
      "WriteRegStr HKLM '${classes}\\${class}\\shell\\open\\command' '' '\"$INSTDIR\\bin\\program-software.exe\" \"%1\"'\n")
    string(APPEND association_uninstall
      "ReadRegStr $0 HKLM '${classes}\\.${extension}' ''\n"
      "StrCmp $0 '${class}' 0 +2\n"
      "DeleteRegKey HKLM '${classes}\\.${extension}'\n"
      "DeleteRegKey HKLM '${classes}\\${class}'\n")
  endforeach()
  # Explorer re-reads the associations.
  set(notify "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n")
  # CPack writes these values into CPackConfig.cmake as they are, so their
  # backslashes and quotes must reach it escaped.
  foreach(commands association_install association_uninstall)
    string(REPLACE "\\" "\\\\" ${commands} "${${commands}}")
    string(REPLACE "\"" "\\\"" ${commands} "${${commands}}")
  endforeach()
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "${association_install}${notify}")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${association_uninstall}${notify}")
endif()
include(CPack)
