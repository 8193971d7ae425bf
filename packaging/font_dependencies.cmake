# Read by cpack: the package depends on the one face the default font
# choice is drawn with, and recommends the faces its font configuration maps
# the other names to, as Debian's own font users do, besides the libraries
# dpkg-shlibdeps finds. Without a recommended face, a choice is drawn in
# the face fontconfig falls back to.
foreach(mode default others)
  execute_process(COMMAND sh ${CPACK_CHARART_FONT_PACKAGES} --${mode} ${CPACK_CHARART_DEFAULT_FACE}
                          ${CPACK_CHARART_FONT_CONFIG}
    OUTPUT_VARIABLE fonts_${mode} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot name the font packages the package ${mode} relations need")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${fonts_default}")
if(fonts_others)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, ${fonts_others}")
endif()
