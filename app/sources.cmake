# The GUI library and the application are built here once the window exists.
