# Where the adapter's udev rule is installed, and its text for the programs
# (program-software-cli udev-rule prints it, the access hints name its path).
#
# udev reads its rules from its own folder whatever CMAKE_INSTALL_PREFIX is,
# so the default is `pkg-config --variable=udevdir udev` + /rules.d
# (/usr/lib/udev/rules.d on Debian). Packagers and staged installs override
# PS_UDEV_RULES_DIR; a relative value is taken under the prefix.
set(PS_UDEV_RULE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/70-program-software.rules)
set(PS_UDEV_RULE_NAME 70-program-software.rules)

# Earlier builds cached a folder under the prefix, which udev never reads
# under /usr/local: such a build directory gets the new default.
if(PS_UDEV_RULES_DIR STREQUAL "lib/udev/rules.d")
  unset(PS_UDEV_RULES_DIR CACHE)
endif()
if(NOT DEFINED CACHE{PS_UDEV_RULES_DIR})
  set(ps_udev_rules_default /usr/lib/udev/rules.d)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(ps_udevdir udev udevdir)
    if(ps_udevdir)
      set(ps_udev_rules_default ${ps_udevdir}/rules.d)
    endif()
  endif()
  set(PS_UDEV_RULES_DIR ${ps_udev_rules_default} CACHE STRING
      "Directory the udev rule is installed into (udev's own rules directory by default)")
endif()
if(IS_ABSOLUTE "${PS_UDEV_RULES_DIR}")
  set(PS_UDEV_RULES_DIR_INSTALLED "${PS_UDEV_RULES_DIR}")
else()
  set(PS_UDEV_RULES_DIR_INSTALLED "${CMAKE_INSTALL_PREFIX}/${PS_UDEV_RULES_DIR}")
endif()
