# Read by cpack: the package depends on the fonts its font configuration
# maps the face names to, besides the libraries dpkg-shlibdeps finds.
execute_process(COMMAND sh ${CPACK_CHARART_FONT_PACKAGES} ${CPACK_CHARART_FONT_CONFIG}
  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_DEPENDS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot name the font packages the package depends on")
endif()
