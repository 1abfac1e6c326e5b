# Run by cpack (CPACK_POST_BUILD_SCRIPTS) on the Debian packages it made,
# before it copies them to the package directory: builds each one again with
# dpkg-deb from its own contents, finished as Debian's own packages are
# where CPack cannot say it:
# - the binaries stripped as dh_strip strips them, their debug information
#   in NAME-dbgsym_VERSION_ARCH.deb under /usr/lib/debug/.build-id/, found
#   there by gdb through the binary's build-id (CPack's own debug packages
#   are Ubuntu's .ddeb, which it cannot name otherwise);
# - Multi-Arch: same on the packages in CPACK_LOGGER_MULTI_ARCH_SAME;
# - no postinst and postrm that only call ldconfig: the trigger does that;
# - every member with the time CPACK_LOGGER_SOURCE_DATE_EPOCH, owned by root,
#   in sorted order, so that two builds of one commit give the same bytes.
set(epoch ${CPACK_LOGGER_SOURCE_DATE_EPOCH})
set(work_root ${CPACK_TOPLEVEL_DIRECTORY}/finish-deb)
file(REMOVE_RECURSE ${work_root})
file(MAKE_DIRECTORY ${work_root})
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.deb$")
# CPack's own scripts, to recognise them: nothing of ours calls ldconfig.
set(ldconfig_script
  "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${failed}")
  endif()
endfunction()

function(control_field control field variable)
  string(REGEX MATCH "(^|\n)${field}: ([^\n]*)" _ "${control}")
  set(${variable} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# md5sums and Installed-Size of the package in DIRECTORY, as dpkg-gencontrol
# counts it (kibibytes per file, rounded up, and one per other entry).
function(write_file_list directory control_variable)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${directory} ${directory}/*)
  list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
  list(SORT entries)
  set(md5sums "")
  set(size 0)
  foreach(entry ${entries})
    if(IS_SYMLINK ${directory}/${entry} OR IS_DIRECTORY ${directory}/${entry})
      math(EXPR size "${size} + 1")
    else()
      file(MD5 ${directory}/${entry} md5)
      string(APPEND md5sums "${md5}  ${entry}\n")
      file(SIZE ${directory}/${entry} bytes)
      math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(WRITE ${directory}/DEBIAN/md5sums "${md5sums}")
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${size}"
    ${control_variable} "${${control_variable}}")
  set(${control_variable} "${${control_variable}}" PARENT_SCOPE)
endfunction()

# Gives OUTPUT the finished package built from DIRECTORY with CONTROL.
function(build_package directory control output)
  file(WRITE ${directory}/DEBIAN/control "${control}")
  run(find ${directory} -exec touch --no-dereference --date=@${epoch} {} +)
  # One compressor thread, so that the bytes do not depend on the number of
  # processors of the machine that builds them.
  run(${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
    dpkg-deb --root-owner-group -Zxz --threads-max=1 --build ${directory} ${output})
endfunction()

# Moves the debug information of the binaries under DIRECTORY to
# DEBUG_DIRECTORY/usr/lib/debug/.build-id/; gives BUILD_IDS their build-ids.
function(split_debug_information directory debug_directory build_ids_variable)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${directory}/usr/*)
  list(SORT files)
  set(build_ids "")
  foreach(file ${files})
    if(IS_SYMLINK ${file})
      continue()
    endif()
    execute_process(COMMAND readelf --wide --sections --notes ${file}
      RESULT_VARIABLE not_elf OUTPUT_VARIABLE sections ERROR_QUIET)
    if(not_elf OR NOT sections MATCHES "\\.debug_info")
      continue()
    endif()
    if(NOT sections MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "${file} has no build-id")
    endif()
    set(debug_file ${debug_directory}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    list(APPEND build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
    get_filename_component(debug_dir ${debug_file} DIRECTORY)
    file(MAKE_DIRECTORY ${debug_dir})
    run(objcopy --only-keep-debug --compress-debug-sections ${file} ${debug_file})
    file(CHMOD ${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # dh_strip's options: a library keeps the symbols that linking needs.
    if(sections MATCHES "Type: +DYN" AND file MATCHES "\\.so(\\.[0-9]+)*$")
      set(strip --strip-unneeded)
    else()
      set(strip --strip-all)
    endif()
    run(objcopy ${strip} --remove-section=.comment --remove-section=.note
      --add-gnu-debuglink=${debug_file} ${file})
  endforeach()
  set(${build_ids_variable} "${build_ids}" PARENT_SCOPE)
endfunction()

foreach(package ${CPACK_PACKAGE_FILES})
  get_filename_component(name ${package} NAME)
  set(work ${work_root}/${name})
  message(STATUS "finishing ${name}")
  run(dpkg-deb --raw-extract ${package} ${work})
  file(READ ${work}/DEBIAN/control control)
  control_field("${control}" Package package_name)
  control_field("${control}" Version version)
  control_field("${control}" Architecture architecture)

  set(debug_work ${work_root}/${package_name}-dbgsym)
  split_debug_information(${work} ${debug_work} build_ids)
  if(build_ids)
    control_field("${control}" Maintainer maintainer)
    set(debug_control "Package: ${package_name}-dbgsym
Source: ${CPACK_LOGGER_SOURCE_PACKAGE}
Version: ${version}
Auto-Built-Package: debug-symbols
Architecture: ${architecture}
Maintainer: ${maintainer}
Installed-Size: 0
Depends: ${package_name} (= ${version})
Section: debug
Priority: optional
")
    if("${package_name}-dbgsym" IN_LIST CPACK_LOGGER_MULTI_ARCH_SAME)
      string(APPEND debug_control "Multi-Arch: same\n")
    endif()
    list(JOIN build_ids " " build_ids)
    string(APPEND debug_control "Description: debug symbols for ${package_name}
Build-Ids: ${build_ids}
")
    file(MAKE_DIRECTORY ${debug_work}/DEBIAN ${debug_work}/usr/share/doc)
    # Its copyright and changelog are those of the package it belongs to.
    file(CREATE_LINK ${package_name} ${debug_work}/usr/share/doc/${package_name}-dbgsym SYMBOLIC)
    write_file_list(${debug_work} debug_control)
    # Beside the other packages, which cpack copies there after this script.
    build_package(${debug_work} "${debug_control}"
      ${CPACK_PACKAGE_DIRECTORY}/${package_name}-dbgsym_${version}_${architecture}.deb)
  endif()

  if(package_name IN_LIST CPACK_LOGGER_MULTI_ARCH_SAME)
    string(REPLACE "\nDescription:" "\nMulti-Arch: same\nDescription:" control "${control}")
  endif()
  foreach(script postinst postrm)
    if(EXISTS ${work}/DEBIAN/${script})
      file(READ ${work}/DEBIAN/${script} text)
      if(text MATCHES "${ldconfig_script}")
        file(REMOVE ${work}/DEBIAN/${script})
      endif()
    endif()
  endforeach()
  write_file_list(${work} control)
  file(REMOVE ${package})
  build_package(${work} "${control}" ${package})
endforeach()
