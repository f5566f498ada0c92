# The window on a real X display with a window manager, 1024 by 700 pixels at
# an 11-point font (QT_FONT_DPI=120): where a text field's own key bindings
# (Ctrl+E is "end of line" on Linux), the title bar and the screen's
# available area are the platform's. scripts/install-deps installs Xvfb and
# openbox; without them these tests cannot run, and fail saying so.
if(KESTRIN_BUILD_GUI AND UNIX AND NOT APPLE)
  find_program(KESTRIN_XVFB_RUN xvfb-run)
  find_program(KESTRIN_OPENBOX openbox)
  find_program(KESTRIN_XPROP xprop)

  # SIZE and DPI: another screen than 1024x700 at 120 dpi.
  function(kestrin_add_window_manager_test name program filter)
    cmake_parse_arguments(ARG "" "SIZE;DPI" "" ${ARGN})
    if(NOT ARG_SIZE)
      set(ARG_SIZE 1024x700)
    endif()
    if(NOT ARG_DPI)
      set(ARG_DPI 120)
    endif()
    if(KESTRIN_XVFB_RUN AND KESTRIN_OPENBOX AND KESTRIN_XPROP)
      add_test(NAME ${name}
               COMMAND "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/under_window_manager.sh" ${ARG_SIZE}
                       $<TARGET_FILE:${program}> --gtest_filter=${filter})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_FONT_DPI=${ARG_DPI}" RUN_SERIAL TRUE)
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
  # The list at the screens editors use, and the place kept between runs,
  # with the title bar and the placement a window manager gives.
  foreach(size 1024x700 1280x800)
    foreach(dpi 96 120)
      kestrin_add_window_manager_test(window_place_under_a_window_manager_${size}_${dpi} test_window_place
                                      "WindowSize.*:WindowPlaceKept.*" SIZE ${size} DPI ${dpi})
    endforeach()
  endforeach()
  kestrin_add_window_manager_test(menu_keys_under_a_window_manager test_menus_shortcuts "Focus/MenuKeys.*")
endif()
# The window's size and place on the screens editors use, offscreen: a
# screen of that size at that dpi (the offscreen platform's configuration
# gives its size in pixels of the scale, 1.25 at 120 dpi, as X11 scales),
# one at 120 dpi that scales the fonts alone, and two screens side by side.
if(TARGET test_window_place)
  foreach(screens 1024x700_96 1024x700_120 1280x800_96 1280x800_120 1280x800_120_unscaled two_screens)
    add_test(NAME window_place_on_${screens} COMMAND test_window_place)
    set_tests_properties(window_place_on_${screens} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${KESTRIN_TEST_DATA_DIR}/gui/screens/${screens}.json")
  endforeach()
endif()
if(TARGET test_platform_conventions AND TARGET kestrin)
  # It runs the program itself (kestrin --version).
  add_dependencies(test_platform_conventions kestrin)
endif()
