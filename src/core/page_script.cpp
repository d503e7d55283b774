#include "core/page_script.h"

namespace vexo {
namespace {

// `abrir` is the page's window.open as it was before the page's scripts ran, so a page that
// replaces window.open later cannot redirect the links handled here. The click listener is on
// the document in the capture phase: it runs before the page's listeners on the document and on
// the link, and it never stops propagation. SVG links, whose href is no address string, are left to
// the engine.
// `quadro` tells whether a frame of the page bears the name: the frame elements of the document and
// of the documents framed in it that the page can read, a few levels down. A frame's own window
// name is read where the page may read it; a frame of another origin is known by its element's
// name. Named properties of the window (window[name]) are not used, as they also find elements by
// id.
constexpr std::string_view kLinkTargetScript =
    "(function(){"
    "var abrir=window.open.bind(window);"
    "function quadro(d,nome,fundo){"
    "var q=d.querySelectorAll(\"iframe,frame\");"
    "for(var i=0;i<q.length;i++){"
    "var n=q[i].name,c=null;"
    "try{n=q[i].contentWindow.name;c=q[i].contentDocument;}catch(x){}"
    "if(n===nome)return true;"
    "if(c&&fundo<4&&quadro(c,nome,fundo+1))return true;"
    "}"
    "return false;"
    "}"
    "window.open=function(url,nome,recursos){return abrir(url,\"_blank\",recursos);};"
    "document.addEventListener(\"click\",function(e){"
    "var t=e.target;"
    "if(!(t instanceof Element))return;"
    "var a=t.closest(\"a[target]\");"
    "if(!a||typeof a.href!==\"string\"||!a.href)return;"
    "var alvo=a.getAttribute(\"target\");"
    "if(alvo===\"_self\"||alvo===\"_top\"||alvo===\"_parent\"||alvo===\"_blank\")return;"
    "if(e.defaultPrevented||e.button!==0||e.metaKey||e.ctrlKey||e.shiftKey||e.altKey)return;"
    "if(quadro(document,alvo,0))return;"
    "e.preventDefault();"
    "abrir(a.href,\"_blank\");"
    "},true);"
    "})();";

}  // namespace

std::string_view link_target_script() { return kLinkTargetScript; }

}  // namespace vexo
