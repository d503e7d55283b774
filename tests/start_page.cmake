# The start page end to end: the real client and engine in a private X server, driven with the
# operator's pointer and keyboard, against servers that the tests start on 127.0.0.1.
foreach(area chooser add saved screenshot addresses)
  vexo_add_test(start_page_${area}_test SOURCES start_page_${area}_test.cpp start_page_support.cpp DESKTOP)
endforeach()
# Saved servers against damaged storage, full and read-only disks, and a killed client.
vexo_add_test(saved_servers_safety_test SOURCES saved_servers_safety_test.cpp start_page_support.cpp DESKTOP)
# The host copy of the saved servers, with no window.
vexo_add_test(saved_servers_copy_test SOURCES saved_servers_copy_test.cpp)
vexo_add_test(start_page_focus_undo_test SOURCES start_page_focus_undo_test.cpp start_page_support.cpp DESKTOP)
