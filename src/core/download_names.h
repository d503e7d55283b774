#pragma once

#include <string>
#include <string_view>

namespace vexo {

// Whether a server's answer asks to be saved rather than shown. "inline" (or no header) is shown;
// "attachment", and any other disposition type, is saved, as the header's rules say of types a
// recipient does not know.
bool is_attachment(std::string_view content_disposition);

// A page's answer is saved when its server asks for that or when the engine cannot show its type;
// never an answer with nothing to save (204, 205, 304) or an error page (400 and up), which is shown
// as a browser shows it. `status` 0 is an answer that did not come over HTTP.
bool response_is_download(int status, bool engine_can_show, std::string_view content_disposition);

// The name a download is saved under, from the name the server suggests: a single file name (path
// separators and control characters become "_"), no leading dots or spaces (so never hidden, never
// "." or ".."), valid UTF-8, at most kMaxSafeNameBytes bytes with the extension kept, never empty.
inline constexpr std::size_t kMaxSafeNameBytes = 200;
inline constexpr std::string_view kFallbackName = "arquivo";
std::string safe_file_name(std::string_view suggested);

// The n-th name tried for a download: "clipe.mxf", "clipe (1).mxf", "clipe (2).mxf", …; a ".tar.*"
// double extension stays together ("fitas (1).tar.gz").
std::string numbered_name(std::string_view name, int n);

}  // namespace vexo
