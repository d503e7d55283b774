#pragma once

namespace vexo {

// Makes the environment ask gettext for Brazilian Portuguese (core/message_language.h), for this
// process and the engine's processes, which inherit it; GTK reads it when it is initialised. Must
// run before GTK is initialised and before any thread exists, since it changes the environment; it
// changes nothing when the environment already asks for Portuguese, so calling it again is harmless.
void use_portuguese_texts();

}  // namespace vexo
