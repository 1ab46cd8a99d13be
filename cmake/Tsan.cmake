# ThreadSanitizer's suppressions travel inside each program (its __tsan_default_options), so a
# suite and every program it starts carry what they need without an environment to pass on.
# Every program gets the external libraries' lines; programs that build widgets (they link
# dravik_ui) or drive the credential store (dravik_base) get Qt's too, because Debian's Qt
# hides its locks. The others run without Qt's lines, so a race of ours that passes through
# Qt fails there.
function(dravik_tsan_suppressions)
  set(dir ${CMAKE_BINARY_DIR}/tsan_supresiones)
  file(READ ${PROJECT_SOURCE_DIR}/tests/tsan.supp base)
  file(READ ${PROJECT_SOURCE_DIR}/tests/tsan_widgets.supp widgets)
  file(WRITE ${dir}/base.supp "${base}")
  file(WRITE ${dir}/widgets.supp "${base}${widgets}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/tests/tsan.supp ${PROJECT_SOURCE_DIR}/tests/tsan_widgets.supp)
  foreach(kind base widgets)
    set(DRAVIK_SUPRESIONES ${dir}/${kind}.supp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/tsan_opciones.cpp.in ${dir}/${kind}.cpp @ONLY)
  endforeach()

  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending d)
    get_property(subdirs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      get_target_property(libs ${t} LINK_LIBRARIES)
      set(kind base)
      # dravik_base holds the credential store, which hands its jobs to a Qt event loop on a
      # thread of its own: that queue's locks are inside Qt too.
      if(libs AND ("dravik_ui" IN_LIST libs OR "dravik_base" IN_LIST libs))
        set(kind widgets)
      endif()
      target_sources(${t} PRIVATE ${dir}/${kind}.cpp)
    endforeach()
  endwhile()
endfunction()
