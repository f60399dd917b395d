# zelvanoor_version_resource(TARGET DESCRIPTION "what the file is")
#
# Gives a shipped program or DLL the version resource that Explorer shows
# under Properties > Details: file and product version (PROJECT_VERSION, the
# one number of the release), product name, description, copyright and the
# name the file ships under. The 64-bit build's files ship with "64" after
# their base name (zelvanoor64.zvo), so that is their original file name, and
# their description says they are the 64-bit ones.
set(ZELVANOOR_COPYRIGHT "Copyright (c) 2026 the Zelvanoor authors")

function(zelvanoor_version_resource target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  if(NOT V_DESCRIPTION OR V_DESCRIPTION MATCHES "[\"\\\\]")
    message(FATAL_ERROR "zelvanoor_version_resource(${target}): a DESCRIPTION without quotes or backslashes is required")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ZV_FILE_TYPE "0x1")  # VFT_APP
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(ZV_FILE_TYPE "0x2")  # VFT_DLL
  else()
    message(FATAL_ERROR "zelvanoor_version_resource(${target}): only programs and DLLs ship")
  endif()

  set(ZV_DESCRIPTION "${V_DESCRIPTION}")
  set(bits_suffix "")
  if(ZELVANOOR_ARCH STREQUAL "x64")
    set(ZV_DESCRIPTION "${V_DESCRIPTION} (64-bit)")
    set(bits_suffix 64)
  endif()
  # The file name is known only once the target's properties are final.
  set(ZV_SHIPPED_NAME
      "$<TARGET_FILE_PREFIX:${target}>$<TARGET_FILE_BASE_NAME:${target}>${bits_suffix}$<TARGET_FILE_SUFFIX:${target}>")
  set(ZV_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

  file(READ ${ZELVANOOR_VERSION_RC_TEMPLATE} template)
  string(CONFIGURE "${template}" content @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(GENERATE OUTPUT ${rc} CONTENT "${content}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

set(ZELVANOOR_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)
