#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GUri GUri;

namespace vexo {

// An address read by the one URL parser of the client (GLib's GUri). Whatever decides something
// about an address from a page, a server or the operator reads it through this, and acts on the
// parts it read or on `serialised()`, never on the text it was given.
class ParsedUri {
 public:
  // Escapes in the parts are kept as written unless `decode` is set. Nothing for a text holding a NUL
  // byte (the parser would read only its beginning) or one the parser refuses.
  static std::optional<ParsedUri> parse(std::string_view text, bool decode = false);

  std::string_view scheme() const;  // in lower case
  std::string_view host() const;    // "" when there is none; an IPv6 address without brackets
  int port() const;                 // -1 when none is written
  std::string_view path() const;
  bool has_user_information() const;
  std::string serialised() const;

 private:
  struct Unref {
    void operator()(GUri* uri) const;
  };
  explicit ParsedUri(GUri* uri) : uri_(uri) {}
  std::unique_ptr<GUri, Unref> uri_;
};

}  // namespace vexo
