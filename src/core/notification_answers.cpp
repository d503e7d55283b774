/*
 * Remembers one answer per origin in a list ordered from oldest to newest, and turns it into JSON
 * and back. Both reading a file and recording a new answer go through remember(), which keeps
 * origins unique and the list within its limit.
 */
#include "core/notification_answers.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/web_origin.h"

namespace vexo {
namespace {

constexpr char kAllow[] = "allow";
constexpr char kBlock[] = "block";

// Only an origin written exactly as it is remembered is taken back.
bool is_origin_key(const std::string& text) {
  const auto origin = web_origin_of(text);
  // find() compares origins as plain strings, so an origin spelt differently would be stored but
  // not matched.
  return origin && origin->serialised() == text;
}

}  // namespace

NotificationAnswers NotificationAnswers::parse(std::string_view json) {
  NotificationAnswers answers;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so ends in no answers.
  const auto document = nlohmann::json::parse(json, nullptr, false);
  if (!document.is_object() || !document.contains("notifications") || !document["notifications"].is_array()) {
    return answers;
  }
  for (const auto& item : document["notifications"]) {
    // A bad entry is skipped alone; the rest of the list is still read.
    if (!item.is_object() || !item.contains("origin") || !item.contains("answer")) continue;
    if (!item["origin"].is_string() || !item["answer"].is_string()) continue;
    const auto origin = item["origin"].get<std::string>();
    const auto answer = item["answer"].get<std::string>();
    if (!is_origin_key(origin) || (answer != kAllow && answer != kBlock)) continue;
    // If the file repeats an origin, the later entry wins and takes the newer place.
    answers.remember(origin, answer == kAllow ? NotificationAnswer::kAllow : NotificationAnswer::kBlock);
  }
  return answers;
}

std::string NotificationAnswers::serialise() const {
  auto list = nlohmann::json::array();
  for (const Entry& entry : entries_) {
    list.push_back(
        {{"origin", entry.origin}, {"answer", entry.answer == NotificationAnswer::kAllow ? kAllow : kBlock}});
  }
  return nlohmann::json{{"version", 1}, {"notifications", list}}.dump(2) + "\n";
}

std::optional<NotificationAnswer> NotificationAnswers::find(std::string_view origin) const {
  for (const Entry& entry : entries_) {
    if (entry.origin == origin) return entry.answer;
  }
  return std::nullopt;
}

void NotificationAnswers::remember(std::string_view origin, NotificationAnswer answer) {
  // Removing before appending moves a repeated origin to the end, so its age counts from the
  // latest answer.
  std::erase_if(entries_, [&](const Entry& entry) { return entry.origin == origin; });
  entries_.push_back({std::string(origin), answer});
  // One call adds at most one entry, so dropping the first is enough: the 201st origin pushes out
  // the oldest.
  if (entries_.size() > kMaxOrigins) entries_.erase(entries_.begin());
}

std::vector<std::string> NotificationAnswers::origins_with(NotificationAnswer answer) const {
  std::vector<std::string> out;
  for (const Entry& entry : entries_) {
    if (entry.answer == answer) out.push_back(entry.origin);
  }
  return out;
}

}  // namespace vexo
