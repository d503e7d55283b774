# The rendering policy: the decision table, and what the real client draws with on the test desktop.
vexo_add_test(render_policy_test SOURCES render_policy_test.cpp)
vexo_add_test(host_render_test SOURCES host_render_test.cpp DESKTOP)
