#pragma once

// One download from the moment the engine starts it until its file has its final name (or is gone):
// the engine writes into a private folder inside the download folder; once it finishes, the file
// takes the first free numbered name there ("clipe (1).mxf"); a failed or cancelled download leaves
// nothing. Its notices go to the window of the web view it came from (or, once that closed, to the
// window the operator is in): progress with "Cancelar", then where it was saved with "Abrir" and
// "Mostrar na pasta", or why it was not.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gtk/gobject.h"

namespace vexo {

class DownloadJob : public std::enable_shared_from_this<DownloadJob> {
 public:
  DownloadJob(GtkApplication* app, WebKitDownload* download, WebKitWebView* source, std::filesystem::path folder);
  // A download still running when the application ends is cancelled and its partial file removed.
  ~DownloadJob();
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  // Connects to the download; call once, right after the job is owned by a shared pointer.
  void start();
  bool over() const { return state_ == State::kOver; }
  // Cancels the download and removes its partial file, without a notice: the application is ending.
  void abandon();

 private:
  enum class State { kNaming, kRunning, kFinishing, kOver };

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void on_received_data(WebKitDownload* download, guint64 length, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  void prepare_destination();
  void use_private_folder(const std::filesystem::path& private_folder, const std::string& failure);
  void show_progress();
  void finish();
  void saved(const std::string& final_name, const std::string& failure);
  void end_with(const std::string& text);
  GtkWindow* notice_window() const;

  GtkApplication* app_;
  GObjectPtr<WebKitDownload> download_;
  GWeakPtr<WebKitWebView> source_;
  std::filesystem::path folder_;          // the download folder
  std::string folder_name_;               // its own name, as the operator reads it
  std::filesystem::path private_folder_;  // where the engine writes; empty until made
  std::string name_;                      // the safe name the file is meant to get
  State state_ = State::kNaming;
  std::optional<gint> error_code_;  // why the engine failed it
  std::string failure_text_;        // set when the client itself ended it
  GObjectPtr<GtkWidget> progress_;
  long shown_percent_ = -1;
  guint64 shown_bytes_ = 0;
};

}  // namespace vexo
