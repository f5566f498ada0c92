# What ships beside the program: the icon (Apple .icns for the About box and
# the macOS bundle, a PNG for Linux desktops) and the manual as a PDF. Both are
# made from their sources by two small Qt programs at build time and land in
# the build folder beside the program, where the resource lookup finds them.
find_package(Qt6 REQUIRED COMPONENTS Svg)

add_executable(svg_to_icns tools/svg_to_icns.cpp)
target_link_libraries(svg_to_icns PRIVATE Qt6::Gui Qt6::Svg kestrin_warnings)

add_executable(manual_to_pdf tools/manual_to_pdf.cpp)
target_link_libraries(manual_to_pdf PRIVATE Qt6::Gui kestrin_warnings)

set(KESTRIN_ICON_ICNS "${CMAKE_BINARY_DIR}/icon.icns")
set(KESTRIN_ICON_PNG "${CMAKE_BINARY_DIR}/kestrin.png")
set(KESTRIN_MANUAL_PDF "${CMAKE_BINARY_DIR}/Kestrin - Documentation.pdf")

add_custom_command(
  OUTPUT "${KESTRIN_ICON_ICNS}" "${KESTRIN_ICON_PNG}"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:svg_to_icns> "${CMAKE_SOURCE_DIR}/resources/icon.svg"
          "${KESTRIN_ICON_ICNS}" "${KESTRIN_ICON_PNG}" 256
  DEPENDS svg_to_icns "${CMAKE_SOURCE_DIR}/resources/icon.svg"
  COMMENT "Rendering the application icon"
  VERBATIM)

add_custom_command(
  OUTPUT "${KESTRIN_MANUAL_PDF}"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:manual_to_pdf> "${CMAKE_SOURCE_DIR}/resources/manual.md"
          "${KESTRIN_MANUAL_PDF}" "${PROJECT_VERSION}"
  DEPENDS manual_to_pdf "${CMAKE_SOURCE_DIR}/resources/manual.md"
  COMMENT "Typesetting the manual"
  VERBATIM)

add_custom_target(kestrin_resources ALL
  DEPENDS "${KESTRIN_ICON_ICNS}" "${KESTRIN_ICON_PNG}" "${KESTRIN_MANUAL_PDF}")
