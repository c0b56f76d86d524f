# The release the changelog's newest entry names: the packages' version and
# revision, the date the manual pages carry, and that date as the newest time
# anything built may carry (SOURCE_DATE_EPOCH), so that two builds of one
# commit give the same bytes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md nv_release REGEX "^## [^ ]+ \\([0-9-]+\\)$" LIMIT_COUNT 1)
string(REGEX REPLACE "^## ([^ ]+)-([0-9]+) \\(([0-9-]+)\\)$" "\\1;\\2;\\3" nv_release "${nv_release}")
list(LENGTH nv_release nv_release_parts)
if(NOT nv_release_parts EQUAL 3)
  message(FATAL_ERROR "CHANGELOG.md: the newest entry must be headed '## VERSION-REVISION (YYYY-MM-DD)'")
endif()
list(GET nv_release 0 nv_release_version)
list(GET nv_release 1 nv_release_revision)
list(GET nv_release 2 NV_RELEASE_DATE)
if(NOT nv_release_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md names ${nv_release_version}, the project ${PROJECT_VERSION}: add its entry")
endif()
execute_process(COMMAND date -u -d ${NV_RELEASE_DATE} +%s OUTPUT_VARIABLE NV_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
