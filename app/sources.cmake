# kestrin_gui: the window, its workflow, menus and dialogs. The application
# itself is main.cpp alone.
target_sources(kestrin_gui PRIVATE
  app/user_dialogs.h
  app/qt_user_dialogs.h
  app/qt_user_dialogs.cpp
  app/launcher.h
  app/launcher.cpp
  app/input_file.h
  app/input_file.cpp
  app/command_line.h
  app/command_line.cpp
  app/summary_label.h
  app/summary_label.cpp
  app/wait_cursor.h
  app/wait_cursor.cpp
  app/kestrin_app.h
  app/kestrin_app.cpp
  app/kestrin_app_workflow.cpp
  app/kestrin_app_menus.cpp
  app/kestrin_app_rows.cpp
  app/kestrin_app_preferences.cpp
  app/kestrin_app_help.cpp)
set_target_properties(kestrin_gui PROPERTIES AUTOMOC ON)
target_compile_definitions(kestrin_gui PRIVATE BUG_REPORT_URL="${BUG_REPORT_URL}")

qt_add_executable(kestrin MACOSX_BUNDLE app/main.cpp)
set_target_properties(kestrin PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_libraries(kestrin PRIVATE kestrin_gui kestrin_warnings)
