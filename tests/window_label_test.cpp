#include "core/window_label.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LabelCase {
  const char* url;
  const char* label;
};

class SecondaryWindowLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(SecondaryWindowLabel, FollowsThePathOnly) {
  EXPECT_EQ(vexo::secondary_window_label(GetParam().url), GetParam().label) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecondaryWindowLabel,
    testing::Values(
        // The documented examples.
        LabelCase{"http://srv:8080/ingest/clips/42", "jingest-clips-42"},
        LabelCase{"http://srv:8080/", "j"},
        LabelCase{"http://srv:8080", "j"},
        LabelCase{"http://srv:8080/a//b/", "ja--b"},
        LabelCase{"http://srv:8080/a/b/", "ja-b"},
        LabelCase{"http://srv:8080/v%C3%ADdeo", "jv-C3-ADdeo"},
        // Host, port, user, query and fragment play no part.
        LabelCase{"https://user:senha@outro.example:9/ingest/clips/42?x=1#topo", "jingest-clips-42"},
        LabelCase{"http://srv:8080/ingest?a=/b/c", "jingest"},
        LabelCase{"http://srv:8080/ingest#/b/c", "jingest"},
        LabelCase{"http://srv:8080/ingest#frag?q", "jingest"},
        LabelCase{"http://srv:8080?q=/a", "j"},
        LabelCase{"http://srv:8080#/a", "j"},
        LabelCase{"http://srv@host:1", "j"},
        // Paths differing only in other characters share a label; inner runs stay.
        LabelCase{"http://h/a/b", "ja-b"},
        LabelCase{"http://h/a-b", "ja-b"},
        LabelCase{"http://h/a.b", "ja-b"},
        LabelCase{"http://h/a_b~c", "ja-b-c"},
        LabelCase{"http://h/--/..//", "j"},
        LabelCase{"http://h/%20", "j20"},
        LabelCase{"http://h/ABC/xyz/09", "jABC-xyz-09"},
        // Other schemes: an opaque path, an empty authority.
        LabelCase{"about:blank", "jblank"},
        LabelCase{"file:///tmp/a.html", "jtmp-a-html"},
        LabelCase{"vexo://localhost/index.html?escolher=1", "jindex-html"},
        LabelCase{"data:text/html,<b>x</b>", "jtext-html--b-x--b"},
        // Bare paths and nothing at all.
        LabelCase{"/ingest/clips/42", "jingest-clips-42"},
        LabelCase{"/", "j"},
        LabelCase{"", "j"},
        // Raw UTF-8 (not percent-encoded): one character, one "-".
        LabelCase{"http://h/v\xC3\xAD" "deo", "jv-deo"}));

TEST(SecondaryWindowLabelShape, NeverTheMainWindowLabel) {
  for (const char* url : {"http://h/principal", "principal", "http://h/rincipal", "p:rincipal"}) {
    const std::string label = vexo::secondary_window_label(url);
    EXPECT_NE(label, "principal") << url;
    EXPECT_EQ(label.front(), 'j') << url;
  }
}

}  // namespace
