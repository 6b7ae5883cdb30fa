# Regenerates the macro files and fails when one differs from the committed file in res/.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${DESCRIPTION} ${SCRATCH} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mdx-macrogen failed")
endif()
set(files constMacro.dat Macro_EN.dat Macro_CN.dat skins/INI_EN/defMacro.dat
          skins/INI_CN/defMacro.dat)
foreach(name IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name}
                          ${RESOURCES}/${name} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "res/${name} does not match tools/macrogen/macros.txt; regenerate it "
                        "with mdx-macrogen")
  endif()
endforeach()
