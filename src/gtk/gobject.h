#pragma once

// Owners for GLib/GObject references, so that no code outside this file calls unref by hand.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace vexo {

// One strong reference to a GObject.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already owns (a "transfer full" return value).
  static GObjectPtr adopt(T* object) {
    GObjectPtr ptr;
    ptr.object_ = object;
    return ptr;
  }
  // Takes a new reference of its own; a floating reference is sunk.
  static GObjectPtr share(T* object) {
    if (object) g_object_ref_sink(object);
    return adopt(object);
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  T* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A weak reference to a GObject: lock() gives nothing once the object is gone.
template <typename T>
class GWeakPtr {
 public:
  GWeakPtr() { g_weak_ref_init(&ref_, nullptr); }
  explicit GWeakPtr(T* object) { g_weak_ref_init(&ref_, object); }
  GWeakPtr(const GWeakPtr& other) {
    g_weak_ref_init(&ref_, nullptr);
    g_weak_ref_set(&ref_, other.lock().get());
  }
  GWeakPtr& operator=(const GWeakPtr& other) {
    g_weak_ref_set(&ref_, other.lock().get());
    return *this;
  }
  ~GWeakPtr() { g_weak_ref_clear(&ref_); }

  GObjectPtr<T> lock() const { return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref_))); }

 private:
  mutable GWeakRef ref_;
};

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Hands a heap-allocated C++ object to a GLib callback as user data, and frees it from the
// matching GDestroyNotify.
template <typename T>
void delete_user_data(gpointer data) {
  delete static_cast<T*>(data);
}

}  // namespace vexo
