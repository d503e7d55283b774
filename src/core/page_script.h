#pragma once

#include <string_view>

namespace vexo {

// The script run at the start of every top-level document of every window, before the page's own
// scripts. The client's windows have no tabs or named windows, so it turns every request for a
// named window into a request for a new one ("_blank"), which the new-window handler turns into a
// secondary window:
// - window.open(url, name, features) opens `url` with the target "_blank", whatever `name` is;
// - a plain primary-button click on a link whose target is a name of the page's own (anything but
//   exactly "_self", "_top", "_parent" or "_blank") is cancelled and its address opened the same
//   way, unless a frame of the page bears that name: then the link loads in that frame, as in a
//   browser. Other clicks, and the page's own listeners, are left alone.
// Plain ASCII, one self-invoking function: it leaves no global name behind.
std::string_view link_target_script();

}  // namespace vexo
