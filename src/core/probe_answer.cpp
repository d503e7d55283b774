#include "core/probe_answer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/http_failure_text.h"

namespace vexo {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Deeper answers are refused rather than risking the stack of whoever later copies or writes the value.
constexpr std::size_t kMaxDepth = 256;

// Reading the clock at every event would cost more than the reading itself.
constexpr unsigned kEventsBetweenClockReadings = 4096;

using Member = std::pair<std::string, Json>;

// `places` (ascending) hold names with one hash: members of equal names become the first of them,
// with the value of the last.
void merge_equal_names(std::vector<Member>& members, std::vector<std::uint32_t>& places, std::vector<bool>& merged) {
  std::stable_sort(places.begin(), places.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return members[a].first < members[b].first; });
  for (std::size_t first = 0, last = 0; first < places.size(); first = last + 1) {
    last = first;
    while (last + 1 < places.size() && members[places[last + 1]].first == members[places[first]].first) {
      merged[places[++last]] = true;
    }
    if (last != first) members[places[first]].second = std::move(members[places[last]].second);
  }
}

// The members in the order of their first appearance, each with the value of its last: what nlohmann's
// own reader makes of a repeated name. Names are grouped by sorting their hashes with their places,
// which reads the members in order instead of jumping around a table; names that share a hash are
// compared only with each other.
Json::object_t without_repeated_names(std::vector<Member>& members) {
  std::vector<bool> merged(members.size(), false);
  if (members.size() > 1) {
    // Hash in the high half, place in the low one: an answer of at most 10 MiB has far fewer than 2^32
    // members.
    std::vector<std::uint64_t> keys(members.size());
    for (std::size_t place = 0; place < members.size(); ++place) {
      const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(members[place].first));
      keys[place] = (std::uint64_t{hash} << 32) | place;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> places;
    for (std::size_t begin = 0, end = 0; begin < keys.size(); begin = end) {
      end = begin + 1;
      while (end < keys.size() && keys[end] >> 32 == keys[begin] >> 32) ++end;
      if (end - begin == 1) continue;
      places.clear();
      for (std::size_t k = begin; k < end; ++k) places.push_back(static_cast<std::uint32_t>(keys[k]));
      merge_equal_names(members, places, merged);
    }
  }
  Json::object_t object;
  object.reserve(members.size());
  for (std::size_t place = 0; place < members.size(); ++place) {
    // The map's own insertion would look every name up again.
    if (!merged[place]) object.Container::emplace_back(std::move(members[place].first), std::move(members[place].second));
  }
  return object;
}

// One container of the role being built.
struct OpenContainer {
  bool is_object = false;
  Json::array_t elements;
  std::vector<Member> members;  // as they come, repeated names included
  std::string next_name;

  void add(Json value) {
    if (is_object) {
      members.emplace_back(std::move(next_name), std::move(value));
    } else {
      elements.push_back(std::move(value));
    }
  }

  Json take() { return is_object ? Json(without_repeated_names(members)) : Json(std::move(elements)); }
};

// nlohmann's SAX interface: reads the whole text once, builds the value of the answer's `papel` member
// and nothing else. Any false ends the reading and refuses the answer.
class AnswerReader {
 public:
  explicit AnswerReader(Clock::time_point deadline) : deadline_(deadline) {}

  std::optional<Json>& papel() { return papel_; }

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(Json(value)); }
  bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& name) {
    if (!within_depth() || !in_time()) return false;
    if (open_ == 1) {
      naming_papel_ = name == "papel";
    } else if (!building_.empty()) {
      building_.back().next_name = std::move(name);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // The value or member name about to be read has at most kMaxDepth containers around it.
  bool within_depth() const { return open_ <= kMaxDepth; }

  bool in_time() { return ++events_ % kEventsBetweenClockReadings != 0 || Clock::now() <= deadline_; }

  bool scalar(Json value) {
    if (!within_depth() || !in_time() || open_ == 0) return false;  // the answer must be an object
    place(std::move(value));
    return true;
  }

  bool open(bool is_object) {
    if (!within_depth() || !in_time() || (open_ == 0 && !is_object)) return false;
    ++open_;
    if (!building_.empty() || (open_ == 2 && naming_papel_)) building_.emplace_back().is_object = is_object;
    return true;
  }

  bool close() {
    if (!in_time()) return false;
    --open_;
    if (open_ == 0 || building_.empty()) return true;
    Json value = building_.back().take();
    building_.pop_back();
    place(std::move(value));
    return true;
  }

  // A complete value: into the container being built, as the role, or nowhere.
  void place(Json value) {
    if (!building_.empty()) {
      building_.back().add(std::move(value));
    } else if (open_ == 1 && naming_papel_) {
      papel_ = std::move(value);  // a repeated `papel` takes the last value
    }
  }

  Clock::time_point deadline_;
  unsigned events_ = 0;
  std::size_t open_ = 0;          // containers open around the current point of the text
  bool naming_papel_ = false;     // the answer's member being read is `papel`
  std::vector<OpenContainer> building_;  // the role's open containers, outermost first
  std::optional<Json> papel_;
};

// The JSON reader would skip a leading byte-order mark, which is not white space around the value, and
// takes a NUL byte for the end of the text.
bool has_bytes_json_never_holds(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos;
}

}  // namespace

ProbeOutcome read_probe_answer(std::string base, std::string_view text) {
  return read_probe_answer(std::move(base), text, Clock::now() + kAnswerReadTimeLimit);
}

ProbeOutcome read_probe_answer(std::string base, std::string_view text, Clock::time_point deadline) {
  if (has_bytes_json_never_holds(text)) return ProbeFailure{not_a_server_text()};
  AnswerReader reader(deadline);
  try {
    if (!Json::sax_parse(text, &reader) || !reader.papel()) return ProbeFailure{not_a_server_text()};
  } catch (const Json::exception&) {
    return ProbeFailure{not_a_server_text()};
  }
  Json result = Json::object();
  result["base"] = std::move(base);
  result["papel"] = std::move(*reader.papel());
  return ProbeSuccess{std::move(result)};
}

}  // namespace vexo
