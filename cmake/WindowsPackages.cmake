# Script (cmake -P) of the target windows_packages: installs the build tree BUILD into a
# fresh folder, strips it, and packs it as the portable zip and as the NSIS installer.
# -D: BUILD, STRIP, MAKENSIS, NSIS_SCRIPT, VERSION, AUTHOR.
set(packages ${BUILD}/packages)
set(stage ${packages}/Zelto)
set(zip ${BUILD}/Zelto-${VERSION}-win32.zip)
set(installer ${BUILD}/Zelto-${VERSION}-win32-setup.exe)

file(REMOVE_RECURSE ${packages})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE binaries ${stage}/*.exe ${stage}/*.dll)
execute_process(COMMAND ${STRIP} --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip Zelto
                WORKING_DIRECTORY ${packages} COMMAND_ERROR_IS_FATAL ANY)

# The installer's file list and the uninstaller's, the same files, from the stage.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(SORT files)
set(install "")
set(uninstall "")
set(dirs "")
set(current "")
foreach(file ${files})
  cmake_path(GET file PARENT_PATH dir)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_dir "${dir}")
  if(NOT dir STREQUAL current OR install STREQUAL "")
    string(APPEND install "SetOutPath \"$INSTDIR\\${windows_dir}\"\n")
    set(current "${dir}")
  endif()
  string(APPEND install "File \"${stage}/${file}\"\n")
  string(APPEND uninstall "Delete \"$INSTDIR\\${windows_file}\"\n")
  while(dir)
    list(APPEND dirs "${dir}")
    cmake_path(GET dir PARENT_PATH dir)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES dirs)
# Deepest first, so that each folder is empty when its turn comes.
list(SORT dirs ORDER DESCENDING)
foreach(dir ${dirs})
  string(REPLACE "/" "\\" windows_dir "${dir}")
  string(APPEND uninstall "RMDir \"$INSTDIR\\${windows_dir}\"\n")
endforeach()
file(WRITE ${packages}/files.nsh "${install}")
file(WRITE ${packages}/unfiles.nsh "${uninstall}")

file(REMOVE ${installer})
execute_process(COMMAND ${MAKENSIS} -V2 -DVERSION=${VERSION} -DAUTHOR=${AUTHOR}
                  -DOUTFILE=${installer} -DFILES=${packages}/files.nsh
                  -DUNFILES=${packages}/unfiles.nsh ${NSIS_SCRIPT}
                COMMAND_ERROR_IS_FATAL ANY)
file(SIZE ${zip} zip_size)
file(SIZE ${installer} installer_size)
message(STATUS "${zip}: ${zip_size} bytes")
message(STATUS "${installer}: ${installer_size} bytes")
