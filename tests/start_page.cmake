# The start page end to end: the real client and engine in a private X server, driven with the
# operator's pointer and keyboard, against servers that the tests start on 127.0.0.1.
foreach(area chooser add saved screenshot)
  vexo_add_test(start_page_${area}_test SOURCES start_page_${area}_test.cpp start_page_support.cpp DESKTOP)
endforeach()
vexo_add_test(start_page_focus_undo_test SOURCES start_page_focus_undo_test.cpp start_page_support.cpp DESKTOP)
