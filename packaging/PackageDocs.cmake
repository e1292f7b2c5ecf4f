# Run by cpack before it installs (CPACK_PROJECT_CONFIG_FILE): writes the Debian
# changelog of the version being packaged, which every package carries.
set(entry "scrivane (${CPACK_PACKAGE_VERSION}) stable; urgency=medium\n\n")
string(APPEND entry "  * Scrivane ${CPACK_PACKAGE_VERSION}: the data service, its command-line\n")
string(APPEND entry "    tools and, where built, the window programs.\n\n")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  execute_process(COMMAND date -R -u -d "@${epoch}" OUTPUT_VARIABLE stamp
    OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  execute_process(COMMAND date -R -u OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
string(APPEND entry " -- ${CPACK_PACKAGE_CONTACT}  ${stamp}\n")
file(WRITE "${CPACK_SCR_DOC_DIR}/changelog" "${entry}")
execute_process(COMMAND gzip -9nf "${CPACK_SCR_DOC_DIR}/changelog" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "cannot compress the changelog")
endif()
