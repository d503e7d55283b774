#include "core/page_script.h"

namespace vexo {
namespace {

// `abrir` is the page's window.open as it was before the page's scripts ran, so a page that
// replaces window.open later cannot redirect the links handled here. The click listener is on
// the document in the capture phase: it runs before the page's listeners on the document and on
// the link, and it never stops propagation. SVG links, whose href is no address string, are left to
// the engine.
constexpr std::string_view kLinkTargetScript =
    "(function(){"
    "var abrir=window.open.bind(window);"
    "window.open=function(url,nome,recursos){return abrir(url,\"_blank\",recursos);};"
    "document.addEventListener(\"click\",function(e){"
    "var t=e.target;"
    "if(!(t instanceof Element))return;"
    "var a=t.closest(\"a[target]\");"
    "if(!a||typeof a.href!==\"string\"||!a.href)return;"
    "var alvo=a.getAttribute(\"target\");"
    "if(alvo===\"_self\"||alvo===\"_top\"||alvo===\"_parent\"||alvo===\"_blank\")return;"
    "if(e.defaultPrevented||e.button!==0||e.metaKey||e.ctrlKey||e.shiftKey||e.altKey)return;"
    "e.preventDefault();"
    "abrir(a.href,\"_blank\");"
    "},true);"
    "})();";

}  // namespace

std::string_view link_target_script() { return kLinkTargetScript; }

}  // namespace vexo
