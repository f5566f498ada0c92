# The window on a real X display with a window manager, 1024 by 700 pixels at
# an 11-point font (QT_FONT_DPI=120): where a text field's own key bindings
# (Ctrl+E is "end of line" on Linux), the title bar and the screen's
# available area are the platform's. scripts/install-deps installs Xvfb and
# openbox; without them these tests cannot run, and fail saying so.
if(KESTRIN_BUILD_GUI AND UNIX AND NOT APPLE)
  find_program(KESTRIN_XVFB_RUN xvfb-run)
  find_program(KESTRIN_OPENBOX openbox)
  find_program(KESTRIN_XPROP xprop)

  function(kestrin_add_window_manager_test name program filter)
    if(KESTRIN_XVFB_RUN AND KESTRIN_OPENBOX AND KESTRIN_XPROP)
      add_test(NAME ${name}
               COMMAND "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/under_window_manager.sh" 1024x700
                       $<TARGET_FILE:${program}> --gtest_filter=${filter})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_FONT_DPI=120" RUN_SERIAL TRUE)
    else()
      add_test(NAME ${name} COMMAND "${CMAKE_COMMAND}" -E echo
               "xvfb-run, openbox and xprop are needed (scripts/install-deps installs them)")
      set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE)
    endif()
  endfunction()

  kestrin_add_window_manager_test(shortcuts_under_a_window_manager test_menus_shortcuts "Keys/EachKey.*")
  kestrin_add_window_manager_test(window_size_under_a_window_manager test_main_window
                                  "MainWindow.OpensWithinTheScreenAndKeepsThreeRowsOfTheList")
  kestrin_add_window_manager_test(about_title_under_a_window_manager test_help "Help.AboutBoxTitleStaysEmpty")
  kestrin_add_window_manager_test(details_line_under_a_window_manager test_analysis_work
                                  "AnalysisWork.ARowOfAnyLengthNeverWidensTheWindow")
endif()
if(TARGET test_platform_conventions AND TARGET kestrin)
  # It runs the program itself (kestrin --version).
  add_dependencies(test_platform_conventions kestrin)
endif()
