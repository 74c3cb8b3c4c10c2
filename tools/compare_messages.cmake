# Run by the test page_messages_current: the page's checked-in copies of the
# message format must equal what corvana_gen_messages wrote from the C++.
foreach(file generated/workbench_messages.ts fixtures/daily_empty.json generated/opinion_messages.ts
             fixtures/opinions_empty.json generated/update_panel_messages.ts fixtures/update_panel_empty.json)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${GENERATED}/${file}" "${CHECKED_IN}/${file}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "page/${file} differs from the C++ declarations of the messages; "
                        "run build/native/corvana_gen_messages page from the repository's root")
  endif()
endforeach()
