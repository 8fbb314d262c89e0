# Lays out the files of the CD (LAYOUT=cd) or of an installed copy
# (LAYOUT=installed) in IMAGE, so that tessaly started there finds everything:
#   cd:        tessaly, Utility/Utility/WINNT_XP/skyvale and Tethera
#   installed: tessaly, Utility/WINNT_XP/skyvale and Tethera (start it as "tessaly 1")
#   both:      Utility/Skyvale/Skyvale.ini, Guide/QIG.pdf, Guide/Manual.pdf
# Called by the cd-image and installed-image targets with TESSALY, SKYVALE,
# TETHERA (the port tool), OPTIONS and GUIDES (the folder where the guides are
# built). The port tool sits beside the wizard, where both the wizard and the
# menu look for it.
foreach(var IMAGE LAYOUT TESSALY SKYVALE TETHERA OPTIONS GUIDES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "lay_out_image.cmake needs -D${var}=...")
  endif()
endforeach()

if(LAYOUT STREQUAL "cd")
  set(programs "${IMAGE}/Utility/Utility/WINNT_XP")
elseif(LAYOUT STREQUAL "installed")
  set(programs "${IMAGE}/Utility/WINNT_XP")
else()
  message(FATAL_ERROR "LAYOUT is cd or installed, not '${LAYOUT}'")
endif()

file(REMOVE_RECURSE "${IMAGE}")
file(MAKE_DIRECTORY "${programs}" "${IMAGE}/Utility/Skyvale" "${IMAGE}/Guide")
file(COPY_FILE "${TESSALY}" "${IMAGE}/tessaly")
file(COPY_FILE "${SKYVALE}" "${programs}/skyvale")
file(COPY_FILE "${TETHERA}" "${programs}/Tethera")
file(COPY_FILE "${OPTIONS}" "${IMAGE}/Utility/Skyvale/Skyvale.ini")

set(missing "")
foreach(guide QIG.pdf Manual.pdf)
  if(EXISTS "${GUIDES}/${guide}")
    file(COPY_FILE "${GUIDES}/${guide}" "${IMAGE}/Guide/${guide}")
  else()
    list(APPEND missing "${guide}")
  endif()
endforeach()
if(missing)
  list(JOIN missing " and " missing_text)
  message(STATUS "${LAYOUT} image: no ${missing_text} in ${GUIDES} (the guides are not built): "
                 "the menu will say the file was not found")
endif()
message(STATUS "${LAYOUT} image laid out in ${IMAGE}")
