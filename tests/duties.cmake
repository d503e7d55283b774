# The browser's duties for the servers' pages: logins that last, downloads, permission requests,
# script dialogs and HTTP logins. The rules without a window, then the real client end to end.
vexo_add_test(duties_download_rules_test SOURCES duties_download_rules_test.cpp)
vexo_add_test(duties_permission_rules_test SOURCES duties_permission_rules_test.cpp)

set(duties_desktop_support duties/duty_support.cpp)
foreach(area cookies downloads saved_files permissions dialogs)
  vexo_add_test(duties_${area}_test SOURCES duties_${area}_test.cpp ${duties_desktop_support} DESKTOP)
endforeach()
