# Install rules and the two Debian packages.
#   cmake --install build --prefix PREFIX   both packages' files under PREFIX
#   scripts/package                         build/package/*.deb
# norvane-service: the plug-in alone, out of the PATH in lib/norvane-service,
# its manual page and the users' pages. norvane-service-standins: the
# stand-in host and cloud beside it, and norvane-standins to start them; no
# program of it takes the real host's name on the PATH.
include(GNUInstallDirs)

# Installing (and cpack) takes what is built and does not build `all` first:
# the tests and benchmarks of a tree are not part of what is installed, and
# scripts/package builds only what the packages hold.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(nv_package norvane-service)
set(nv_standins_package norvane-service-standins)
set(nv_maintainer "norvane-service maintainers <maintainers@tamsor.example>")
set(nv_libdir lib/${nv_package})
set(nv_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${nv_package})
set(nv_standins_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${nv_standins_package})
set(nv_files ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${nv_files})

# The README as installed: its links lead to the pages beside it, the
# changelog and the licence as the package names them; the maintainers' page
# and the benchmarks stay in the source.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md nv_readme)
string(REGEX REPLACE "\n\\| \\[docs/maintainers.md\\][^\n]*" "" nv_readme "${nv_readme}")
string(REPLACE "[docs/" "[" nv_readme "${nv_readme}")
string(REPLACE "](docs/" "](" nv_readme "${nv_readme}")
string(REPLACE "[CHANGELOG.md](CHANGELOG.md)" "[changelog.gz](changelog.gz)" nv_readme "${nv_readme}")
string(REPLACE "[LICENSE](LICENSE)" "[copyright](copyright)" nv_readme "${nv_readme}")
file(WRITE ${nv_files}/README.md "${nv_readme}")

# The plug-in.
install(TARGETS norvane-service RUNTIME DESTINATION ${nv_libdir} COMPONENT plugin)
install(FILES ${nv_files}/README.md ${PROJECT_SOURCE_DIR}/docs/output-for-scripts.md
              ${PROJECT_SOURCE_DIR}/docs/settings.md ${PROJECT_SOURCE_DIR}/docs/sharing-the-host-file.md
              ${PROJECT_SOURCE_DIR}/docs/proxies-and-certificates.md ${PROJECT_SOURCE_DIR}/docs/standins.md
              ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${nv_docdir} COMPONENT plugin)

# The stand-ins: skyrun finds the plug-in beside itself.
install(TARGETS skyrun standin-cloud RUNTIME DESTINATION ${nv_libdir} COMPONENT standins)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/standins/norvane-standins DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT standins)
install(FILES ${PROJECT_SOURCE_DIR}/tools/standins/norvane-standins.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME norvane-standins
        COMPONENT standins)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${nv_standins_docdir} COMPONENT standins)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Manual pages: the plug-in's made from its own metadata (the command tree
# that prints the help), the stand-ins' written by hand. A sanitizer tree
# makes none.
if(NOT (NV_SANITIZE OR NV_FUZZ))
  configure_file(${PROJECT_SOURCE_DIR}/tools/standins/norvane-standins.1.in ${nv_files}/norvane-standins.1 @ONLY)
  add_custom_command(
    OUTPUT ${nv_files}/norvane-service.1.gz ${nv_files}/norvane-standins.1.gz
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/manpage.py --plugin $<TARGET_FILE:norvane-service>
            --changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md --out ${nv_files}/norvane-service.1
    COMMAND gzip -9nf ${nv_files}/norvane-service.1
    COMMAND gzip -9nkf ${nv_files}/norvane-standins.1
    DEPENDS norvane-service ${PROJECT_SOURCE_DIR}/cmake/manpage.py ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            ${nv_files}/norvane-standins.1
    COMMENT "Writing the manual pages"
    VERBATIM)
  add_custom_target(manpages ALL DEPENDS ${nv_files}/norvane-service.1.gz ${nv_files}/norvane-standins.1.gz)
  install(FILES ${nv_files}/norvane-service.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT plugin)
  install(FILES ${nv_files}/norvane-standins.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT standins)
endif()

# The changelogs: CHANGELOG.md as the upstream one, and the Debian one made
# from it for each package. They change when CHANGELOG.md does, which re-runs
# this step.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${nv_files}/changelog COPYONLY)
execute_process(COMMAND gzip -9nf ${nv_files}/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${nv_files}/changelog.gz DESTINATION ${nv_docdir} COMPONENT plugin)
# Both packages come from one source, which their changelog names.
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py
                        ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${nv_package} ${nv_maintainer}
                OUTPUT_FILE ${nv_files}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${nv_files}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${nv_files}/changelog.Debian.gz DESTINATION ${nv_docdir} COMPONENT plugin)
install(FILES ${nv_files}/changelog.Debian.gz DESTINATION ${nv_standins_docdir} COMPONENT standins)

# lintian's overrides belong to the packages alone, not to `cmake --install`.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/${nv_package}.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${nv_package} COMPONENT debian-plugin
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/${nv_standins_package}.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${nv_standins_package}
        COMPONENT debian-standins EXCLUDE_FROM_ALL)

# A package holds the release build: sanitizer and fuzzing trees make none.
if(NV_SANITIZE OR NV_FUZZ)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${nv_package})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${nv_release_revision})
set(CPACK_PACKAGE_CONTACT ${nv_maintainer})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin standins debian-plugin debian-standins)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_PLUGIN_GROUP plugin)
set(CPACK_COMPONENT_DEBIAN-PLUGIN_GROUP plugin)
set(CPACK_COMPONENT_STANDINS_GROUP standins)
set(CPACK_COMPONENT_DEBIAN-STANDINS_GROUP standins)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${nv_maintainer})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://plugins.tamsor.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME ${nv_package})
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "skyrun plug-in for logging and monitoring agent configurations
The plug-in adds the namespace nv to the skyrun command-line tool. Under it
you create, list, show, delete and replace the LogDNA logging and Sysdig
monitoring agent configurations of Tamsor Cloud Kubernetes Service clusters,
switch them between the private and the public endpoint, and discover an
agent that already runs on a cluster.
.
The host runs the plug-in from /usr/lib/norvane-service once it is
registered with it. The package norvane-service-standins has local
stand-ins to try every command without an account.")
# dpkg-shlibdeps sees only what is linked. The plug-in opens libcurl.so.4 by
# name at its first request (sdk/rest/curl_client.cpp), which libcurl4 ships;
# 7.85.0 brought CURLOPT_PROTOCOLS_STR, the newest option the client sets: an
# older libcurl ignores it and would follow redirects to any protocol.
set(CPACK_DEBIAN_PLUGIN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# HTTPS to the service is verified against the system's trust store.
set(CPACK_DEBIAN_PLUGIN_PACKAGE_RECOMMENDS ca-certificates)

set(CPACK_DEBIAN_STANDINS_PACKAGE_NAME ${nv_standins_package})
set(CPACK_DEBIAN_STANDINS_DESCRIPTION "local stand-ins to try the norvane-service plug-in
The stand-in host and cloud let every command of the norvane-service
plug-in run on one machine without an account: a minimal host, and a
stand-in of the configuration service, its token endpoint and the plug-in
listing on 127.0.0.1.
.
norvane-standins starts them and runs the host's words, with a configuration
of its own: it never puts a skyrun on the PATH nor touches the real host's.")
set(CPACK_DEBIAN_STANDINS_PACKAGE_DEPENDS "${nv_package} (= ${PROJECT_VERSION}-${nv_release_revision})")
include(CPack)
