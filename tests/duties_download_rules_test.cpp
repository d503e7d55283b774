// Downloads without a window: which answers are saved, the names they are saved under, the texts the
// operator reads, and how a finished file takes its name on a real disk without replacing anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/download_files.h"
#include "core/download_names.h"
#include "core/download_texts.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

// One row of the table: the name as suggested and the exact name expected back. Rows compare for
// equality, so they fix every replaced or dropped character.
struct NameCase {
  std::string suggested;
  std::string safe;
};

// GoogleTest files the rows under Table/SafeName, while the plain TEST further down stays under
// SafeName. A filter for one does not run the other.
class SafeName : public testing::TestWithParam<NameCase> {};

TEST_P(SafeName, IsOneVisibleFileName) { EXPECT_EQ(safe_file_name(GetParam().suggested), GetParam().safe); }

// The order of the steps shows in "../../.bashrc": the separators turn it into ".._.._.bashrc",
// then the leading dots go, which leaves "_.._.bashrc". Leading dots and spaces are dropped in any
// mix, and a name with nothing left becomes "arquivo". One character gives one "_", however many
// bytes it has: U+202E takes three bytes and U+0085 two. Test names may not hold dots or slashes,
// so cases are named by index, and a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeName,
    testing::Values(NameCase{"clipe.mxf", "clipe.mxf"}, NameCase{"Reportagem São João.mxf", "Reportagem São João.mxf"},
                    // Never a path: separators of both kinds become "_", so the name stays in the folder.
                    NameCase{"../../.bashrc", "_.._.bashrc"}, NameCase{"/etc/passwd", "_etc_passwd"},
                    NameCase{"..\\..\\win.ini", "_.._win.ini"}, NameCase{"a/b/c.txt", "a_b_c.txt"},
                    // Never hidden, never "." or "..".
                    NameCase{".bashrc", "bashrc"}, NameCase{"...", "arquivo"}, NameCase{"..", "arquivo"},
                    NameCase{" . oculto.txt", "oculto.txt"}, NameCase{"", "arquivo"}, NameCase{"fim.  ", "fim"},
                    // No control characters or direction marks; broken UTF-8 is repaired.
                    NameCase{"linha\nnova\t.txt", "linha_nova_.txt"}, NameCase{"nul\x01\x7f.bin", "nul__.bin"},
                    NameCase{"clipe\u202Efxm.exe", "clipe_fxm.exe"}, NameCase{"c\xC2\x85.txt", "c_.txt"},
                    NameCase{"lat\xE9.txt", "lat\uFFFD.txt"}),
    [](const testing::TestParamInfo<NameCase>& param) { return "case" + std::to_string(param.index); });

// The limit counts bytes, not characters, and the extension is part of it. Both inputs are 304
// bytes: a 300-byte stem and a 4-byte extension.
TEST(SafeName, LongNamesAreCutKeepingTheExtensionAndWholeCharacters) {
  const std::string long_stem(300, 'a');
  const std::string cut = safe_file_name(long_stem + ".mxf");
  // The stem alone pays for the cut: it gives up 4 bytes to ".mxf", so the whole name fills the
  // limit exactly.
  EXPECT_EQ(cut, std::string(kMaxSafeNameBytes - 4, 'a') + ".mxf");

  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "é";  // two bytes each
  const std::string cut_accents = safe_file_name(accents + ".txt");
  // At most, not exactly, the limit: when only one byte is left for a two-byte "é", the whole
  // character has to go and the name ends a byte short.
  EXPECT_LE(cut_accents.size(), kMaxSafeNameBytes);
  EXPECT_TRUE(cut_accents.ends_with(".txt"));
  // Half a character left by the cut would be broken UTF-8, which a second pass turns into U+FFFD,
  // as in the "lat" row above. An unchanged result shows that the cut fell between characters.
  EXPECT_EQ(safe_file_name(cut_accents), cut_accents) << "a cut never splits a character";
}

// Number 0 is the name itself, so a search for a free name can start there and count up.
TEST(NumberedName, CountsBeforeTheExtension) {
  // The last dot usually starts the extension, so "v1.2.final.mov" keeps its inner dots in the
  // stem. ".tar.gz" counts as one extension. With no extension, or only a final dot, the number
  // goes at the end.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {{"clipe.mxf", 0, "clipe.mxf"},
                                                                        {"clipe.mxf", 1, "clipe (1).mxf"},
                                                                        {"clipe.mxf", 12, "clipe (12).mxf"},
                                                                        {"LEIAME", 2, "LEIAME (2)"},
                                                                        {"fitas.tar.gz", 1, "fitas (1).tar.gz"},
                                                                        {"v1.2.final.mov", 3, "v1.2.final (3).mov"},
                                                                        {"ponto.", 1, "ponto. (1)"}};
  for (const auto& [name, n, expected] : cases) EXPECT_EQ(numbered_name(name, n), expected) << name << " " << n;
}

// The status decides first, then whether the engine can show the type, and last the type named in
// the Content-Disposition header.
TEST(ResponseIsDownload, WhenTheServerAsksOrTheEngineCannotShowIt) {
  struct Case {
    int status;
    bool can_show;
    std::string disposition;
    bool download;
  };
  // The 404 row has two reasons to save, a type that cannot be shown and "attachment", and its
  // status still wins. Status 0 counts as a success like 200 and 206, while 204 does not. The
  // disposition type is compared without regard to case or surrounding spaces, and a header with
  // only a parameter falls back to what the engine can show.
  const std::vector<Case> cases = {
      {200, true, "", false},
      {200, true, "inline", false},
      {200, true, "INLINE; filename=x.pdf", false},
      {200, true, "attachment", true},
      {200, true, "Attachment; filename=\"clipe.mxf\"", true},
      {200, true, "  attachment ;filename*=UTF-8''S%C3%A3o.mxf", true},
      {200, true, "form-data; name=x", true},  // a type the client does not know is saved
      {200, true, "filename=x.pdf", false},    // no type at all
      {200, false, "", true},                  // a .mxf clip
      {0, false, "", true},
      {206, false, "", true},
      {204, false, "", false},
      {304, false, "attachment", false},
      {404, false, "attachment", false},  // an error page is shown, not saved
      {500, true, "attachment", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(response_is_download(c.status, c.can_show, c.disposition), c.download)
        << c.status << " " << c.can_show << " '" << c.disposition << "'";
  }
}

// Only paths are compared here, so the folders need not exist on the machine that runs the test.
TEST(DownloadFolder, TheDesktopsFolderElseDownloadsInTheHomeFolder) {
  const fs::path home = "/home/operador";
  EXPECT_EQ(choose_download_folder("/home/operador/Baixados", home), "/home/operador/Baixados");
  // Null and the empty string both mean that no folder was named.
  EXPECT_EQ(choose_download_folder(nullptr, home), home / "Downloads");
  EXPECT_EQ(choose_download_folder("", home), home / "Downloads");
  EXPECT_EQ(choose_download_folder("/home/operador", home), home / "Downloads") << "the desktop's way of naming none";
  // As paths, "/home/operador/" and "/home/operador" are not equal, because the final slash adds
  // an empty last element. A bare comparison with the home folder would miss this spelling.
  EXPECT_EQ(choose_download_folder("/home/operador/", home), home / "Downloads");
}

// The end-to-end download tests expect several of these texts word for word, so a new wording has
// to be changed there too.
TEST(DownloadTexts, SayWhatHappenedInPortuguese) {
  namespace t = download_texts;
  EXPECT_EQ(t::saved("Downloads", "clipe.mxf"), "Salvo em Downloads: clipe.mxf");
  // A known fraction is shown as a percentage. Without one, as in the next call, the bytes
  // received so far are shown instead.
  EXPECT_EQ(t::downloading("clipe.mxf", 0.421, 0), "Baixando clipe.mxf: 42%");
  EXPECT_EQ(t::downloading("clipe.mxf", std::nullopt, 3'400'000), "Baixando clipe.mxf: 3,4 MB");
  EXPECT_EQ(t::failed("clipe.mxf"), "O download de clipe.mxf falhou: a conexão com o servidor foi interrompida.");
  EXPECT_EQ(t::cancelled("clipe.mxf"), "Download cancelado: clipe.mxf");
  EXPECT_EQ(t::not_saved("clipe.mxf", "Downloads", "disco cheio"),
            "Não foi possível salvar clipe.mxf em Downloads: disco cheio.");
  // Units are decimal, with a Portuguese comma. Bytes and kB have no decimals (12,345 gives 12
  // kB), MB and GB have one.
  EXPECT_EQ(t::size(1), "1 byte");
  EXPECT_EQ(t::size(999), "999 bytes");
  EXPECT_EQ(t::size(12'345), "12 kB");
  // 1.25 is a tie and must go up to 1,3. A plain "%.1f" in glibc gives 1.2, since it rounds exact
  // ties to the even digit.
  EXPECT_EQ(t::size(1'250'000'000), "1,3 GB");
}

// A real folder on the disk, removed afterwards.
class FreeName : public testing::Test {
 protected:
  // mkdtemp writes the final name over the X characters, so it needs a writable string, which then
  // holds the folder's path.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexo-nomes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // remove_all deletes symbolic links themselves and not their targets, so the links made by the
  // tests are cleared as well.
  void TearDown() override { fs::remove_all(folder_); }

  // The temporary stream closes at the end of its statement, so the content is on file before the
  // path is returned. The parent folder must exist already.
  fs::path write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // A missing file also reads as "", so the tests compare with content that is not empty.
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // Hidden entries are listed too, so a private folder left behind shows up as an extra name.
  std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_)) out.insert(entry.path().filename().string());
    return out;
  }

  fs::path folder_;
};

// Numbers 0 to 3 are taken by two files, a folder and a dangling link, so the first free name is
// number 4.
TEST_F(FreeName, AnExistingFileIsNeverReplacedAndTheNextNumberIsTaken) {
  write(folder_ / "clipe.mxf", "editado pelo operador");
  write(folder_ / "clipe (1).mxf", "outro");
  fs::create_directory(folder_ / "clipe (2).mxf");
  fs::create_symlink(folder_ / "nada", folder_ / "clipe (3).mxf");  // a dangling link is a name taken too
  // The private folder lies inside the destination, so the finished file can take its name by a
  // rename within one file system.
  const PrivateFolder private_folder = make_private_folder(folder_);
  ASSERT_TRUE(private_folder.failure.empty()) << private_folder.failure;
  const fs::path partial = write(private_folder.path / "clipe.mxf", "novo");

  const MoveOutcome moved = move_to_free_name(partial, folder_, "clipe.mxf");
  // Must come before the listing below, which would otherwise include the private folder.
  remove_private_folder(private_folder.path);

  EXPECT_EQ(moved.failure, "");
  EXPECT_EQ(moved.name, "clipe (4).mxf");
  EXPECT_EQ(read(folder_ / "clipe.mxf"), "editado pelo operador");
  EXPECT_EQ(read(folder_ / "clipe (1).mxf"), "outro");
  EXPECT_TRUE(fs::is_directory(folder_ / "clipe (2).mxf"));
  EXPECT_FALSE(fs::exists(folder_ / "nada")) << "the link was not followed";
  EXPECT_EQ(read(folder_ / "clipe (4).mxf"), "novo");
  EXPECT_EQ(names(),
            (std::set<std::string>{"clipe.mxf", "clipe (1).mxf", "clipe (2).mxf", "clipe (3).mxf", "clipe (4).mxf"}));
}

// Looking for a free name and then moving to it would let two threads pick the same one. Taking
// the name has to be a single step that fails if the name exists.
TEST_F(FreeName, DownloadsOfOneNameFinishingTogetherKeepEveryFile) {
  write(folder_ / "clipe.mxf", "antes");
  constexpr int kDownloads = 16;
  std::vector<fs::path> partials;
  // Each download gets its own private folder, so sixteen unfinished files can share one name.
  for (int i = 0; i < kDownloads; ++i) {
    const PrivateFolder private_folder = make_private_folder(folder_);
    ASSERT_TRUE(private_folder.failure.empty());
    partials.push_back(write(private_folder.path / "clipe.mxf", "conteúdo " + std::to_string(i)));
  }
  // Sized before the threads start: each thread writes only its own element, so no lock is needed.
  std::vector<MoveOutcome> outcomes(kDownloads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kDownloads; ++i) {
    // The index is captured by value because the loop goes on changing it. The rest may be
    // references, as all threads are joined before those variables end.
    threads.emplace_back([&, i] { outcomes[i] = move_to_free_name(partials[i], folder_, "clipe.mxf"); });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::string> taken;
  for (int i = 0; i < kDownloads; ++i) {
    ASSERT_EQ(outcomes[i].failure, "");
    taken.insert(outcomes[i].name);
    // The content carries the index, so a file reported under another download's name is noticed.
    EXPECT_EQ(read(folder_ / outcomes[i].name), "conteúdo " + std::to_string(i));
    remove_private_folder(partials[i].parent_path());
  }
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(kDownloads)) << "two downloads took one name";
  EXPECT_FALSE(taken.contains("clipe.mxf"));
  EXPECT_EQ(read(folder_ / "clipe.mxf"), "antes");
  // Sixteen downloads and the file that was there before: 17 names, with no private folder left.
  EXPECT_EQ(names().size(), static_cast<std::size_t>(kDownloads + 1));
}

// Each way of taking a name (the rename, and the fallbacks for file systems without it or without
// hard links) refuses a name that exists and leaves both files as they were.
TEST_F(FreeName, EveryWayOfTakingANameRefusesOneThatExists) {
  using Way = int (*)(const fs::path&, const fs::path&);
  // The three functions share one contract, an errno value or 0, so one body checks them all. Each
  // round writes both files afresh.
  for (Way way :
       {&detail::rename_without_replacing, &detail::link_without_replacing, &detail::copy_without_replacing}) {
    const fs::path from = write(folder_ / "novo", "novo");
    const fs::path to = write(folder_ / "antigo", "antigo");
    EXPECT_EQ(way(from, to), EEXIST);
    EXPECT_EQ(read(to), "antigo");
    // The source must survive a refusal, since the same file is then tried under the next number.
    EXPECT_EQ(read(from), "novo");

    fs::remove(to);
    EXPECT_EQ(way(from, to), 0);
    EXPECT_EQ(read(to), "novo");
    // Success means a move for all three ways, so linking and copying must also remove the old
    // name.
    EXPECT_FALSE(fs::exists(from));
    fs::remove(to);
  }
}

// A missing destination is not a taken name: the move has to end with a reason instead of trying
// further numbers.
TEST_F(FreeName, AFolderThatCannotBeWrittenGivesAReasonAndKeepsTheFile) {
  const PrivateFolder private_folder = make_private_folder(folder_);
  const fs::path partial = write(private_folder.path / "clipe.mxf", "novo");
  const MoveOutcome moved = move_to_free_name(partial, folder_ / "nao-existe", "clipe.mxf");
  EXPECT_EQ(moved.name, "");
  EXPECT_EQ(moved.failure, "a pasta não existe");
  EXPECT_EQ(read(partial), "novo");
}

TEST_F(FreeName, MissingFoldersAreCreatedAndPrivateFoldersAreHiddenAndNew) {
  // Two levels are missing, so the parent folder has to be created as well.
  const fs::path downloads = folder_ / "casa" / "Downloads";
  EXPECT_EQ(ensure_folder(downloads), std::nullopt);
  EXPECT_TRUE(fs::is_directory(downloads));
  write(folder_ / "arquivo", "x");
  // The path exists but is a regular file, which gets the same reason as a missing folder.
  EXPECT_EQ(ensure_folder(folder_ / "arquivo"), "a pasta não existe");

  const PrivateFolder first = make_private_folder(downloads);
  const PrivateFolder second = make_private_folder(downloads);
  ASSERT_TRUE(first.failure.empty() && second.failure.empty());
  // Both folders exist at the same moment, as they do when two downloads run together.
  EXPECT_NE(first.path, second.path);
  EXPECT_TRUE(first.path.filename().string().starts_with("."));
  remove_private_folder(first.path);
  remove_private_folder(second.path);
  EXPECT_TRUE(fs::is_empty(downloads));
}

// What a client killed in the middle of downloads left: its private folders go, nothing else does.
TEST_F(FreeName, FoldersLeftByAnEndedClientAreRemovedAndNothingElse) {
  // Never passed to remove_private_folder, just as when a client ends before it can clean up.
  const PrivateFolder left = make_private_folder(folder_);
  ASSERT_TRUE(left.failure.empty());
  // With a file inside, the folder can only go if its contents are removed too.
  write(left.path / "clipe.mxf", "metade");
  write(folder_ / "clipe.mxf", "do operador");
  // The name has the prefix of a private folder, so only its being a regular file protects it.
  write(folder_ / ".vexo-download-nota12", "um arquivo, não uma pasta");
  // This one is a real folder with the prefix but a longer ending, so prefix and type together are
  // not enough to remove it.
  fs::create_directory(folder_ / ".vexo-download-pasta-do-operador");
  fs::create_directory(folder_ / "outra");
  // A check that follows links would take this for a folder. Both the link and its target must
  // stay.
  fs::create_directory_symlink(folder_ / "outra", folder_ / ".vexo-download-link01");

  remove_left_private_folders(folder_);

  EXPECT_FALSE(fs::exists(left.path));
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"clipe.mxf", ".vexo-download-nota12", ".vexo-download-pasta-do-operador",
                                          "outra", ".vexo-download-link01"}));
  EXPECT_EQ(read(folder_ / "clipe.mxf"), "do operador");
}

}  // namespace
}  // namespace vexo
