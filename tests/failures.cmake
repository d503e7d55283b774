# Failure screens, automatic return, renderer deaths, schemes handed to the desktop, the start
# page coming back from the back-forward cache, and the progress line.
vexo_add_test(failure_screen_test SOURCES failure_screen_test.cpp)

set(failures_desktop_support failures/failure_support.cpp)
vexo_add_test(failures_screen_test SOURCES failures_screen_test.cpp ${failures_desktop_support} DESKTOP)
vexo_add_test(failures_renderer_test SOURCES failures_renderer_test.cpp ${failures_desktop_support} DESKTOP)
vexo_add_test(failures_schemes_test SOURCES failures_schemes_test.cpp ${failures_desktop_support} DESKTOP)
vexo_add_test(start_page_back_test SOURCES start_page_back_test.cpp start_page_support.cpp DESKTOP)
vexo_add_test(progress_line_test SOURCES progress_line_test.cpp DESKTOP)
