# Install rules and the Debian package.
#   cmake --install build --prefix PREFIX   PREFIX/bin and PREFIX/share/doc/norvane-service
#   scripts/package                         build/package/norvane-service_VERSION_ARCH.deb
include(GNUInstallDirs)

# Installing (and cpack) takes what is built and does not build `all` first:
# the tests and benchmarks of a tree are not part of what is installed, and
# scripts/package builds only the three executables.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(nv_package norvane-service)
set(nv_maintainer "norvane-service maintainers <maintainers@tamsor.example>")
set(nv_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${nv_package})

# skyrun finds the plug-in beside itself, so all three go to the same place.
install(TARGETS norvane-service skyrun standin-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${nv_docdir})

# The changelog names the version; it is made again whenever the version
# changes, since that change re-runs the configure step. The date follows
# SOURCE_DATE_EPOCH when it is set, so the package can be rebuilt byte for byte.
string(TIMESTAMP nv_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/package-files/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/package-files/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/package-files/changelog.gz DESTINATION ${nv_docdir})
# lintian's overrides belong to the package alone, not to `cmake --install`.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${nv_package} COMPONENT debian EXCLUDE_FROM_ALL)

# A package holds the release build: sanitizer and fuzzing trees make none.
if(NV_SANITIZE OR NV_FUZZ)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${nv_package})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${nv_maintainer})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skyrun plug-in for logging and monitoring agent configurations")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The plug-in adds the namespace nv to the skyrun command-line tool. Under it
you create, list, show, delete and replace the LogDNA logging and Sysdig
monitoring agent configurations of Tamsor Cloud Kubernetes Service clusters,
switch them between the private and the public endpoint, and discover an
agent that already runs on a cluster.
.
The package also holds two local stand-ins, so every command can be tried
on one machine without an account: skyrun, a minimal host, and
standin-cloud, a local configuration service with a token endpoint.")
# One package of what `cmake --install` installs and the overrides.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${nv_maintainer})
# dpkg-shlibdeps sees only what is linked. The plug-in opens libcurl.so.4 by
# name at its first request (sdk/rest/curl_client.cpp), which libcurl4 ships;
# 7.85.0 brought CURLOPT_PROTOCOLS_STR, the newest option the client sets: an
# older libcurl ignores it and would follow redirects to any protocol.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# HTTPS to the service is verified against the system's trust store.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
include(CPack)
