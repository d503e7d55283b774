# Rendering policy (the decision table; what the real client draws with on the test desktop), first
# paint, and what closed windows give back.
vexo_add_test(render_policy_test SOURCES render_policy_test.cpp)
vexo_add_test(host_render_test SOURCES host_render_test.cpp DESKTOP)
vexo_add_test(windows_release_test SOURCES windows_release_test.cpp DESKTOP)
