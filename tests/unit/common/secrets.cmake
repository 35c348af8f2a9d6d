# The secrets and operator tests change HKLM\SOFTWARE\Velmora\KIVO of the shared prefix.
foreach(t common_secrets common_oper)
  if(TEST ${t})
    set_tests_properties(${t} PROPERTIES RESOURCE_LOCK registry)
  endif()
endforeach()
# The secrets test also runs the command that writes them.
if(TARGET common_secrets AND TARGET kivosecret)
  add_dependencies(common_secrets kivosecret)
endif()
