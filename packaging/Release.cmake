# The release the project version names. packaging/changelog is the Debian
# changelog the package ships: its top entry must be this version's, and
# that entry's date and maintainer are the release's. The manual pages, the
# metainfo's release entry and the package take them from here.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
set(CHARART_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CHARART_CHANGELOG})

foreach(field Version Timestamp Maintainer)
  execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${CHARART_CHANGELOG} -S ${field}
    OUTPUT_VARIABLE changelog_${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT changelog_Version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is ${changelog_Version}, but the project "
    "version is ${PROJECT_VERSION}: add an entry for it (dch --changelog packaging/changelog -v ${PROJECT_VERSION})")
endif()

set(CHARART_RELEASE_EPOCH ${changelog_Timestamp})
set(CHARART_MAINTAINER ${changelog_Maintainer})
execute_process(COMMAND date -u -d @${CHARART_RELEASE_EPOCH} +%Y-%m-%d
  OUTPUT_VARIABLE CHARART_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(CHARART_HOMEPAGE "https://github.com/charart/charart")
