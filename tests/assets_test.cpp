// Requests at the local origin: which embedded file answers each, and with which type.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/assets.h"

namespace vexo {
namespace {

// These are character lists, not string literals, so no terminating NUL becomes part of an array.
const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 'i', 'n', 'g'};
const unsigned char kPage[] = {'<', 'p', 'a', 'g', 'e', '>'};
const unsigned char kGuide[] = {'g', 'u', 'i', 'a'};
const unsigned char kFolderPage[] = {'f', 'o', 'l', 'd', 'e', 'r'};
const unsigned char kAccents[] = {'a', 'c', 'e', 'n', 't', 'o'};

// Requests below depend on what is absent as well: with no "/ajuda.html", "/ajuda" can only be
// answered by the folder's page. Both logos share `kPng`, so only the returned key tells them
// apart.
const AssetEntry kTable[] = {
    {"/ajuda/index.html", kFolderPage},
    {"/guia.html", kGuide},
    {"/index.html", kPage},
    {"/marcas/logo-gc.png", kPng},
    {"/marcas/logo-ingest.png", kPng},
    {"/vídeo.txt", kAccents},
};

// Copies by range, so a zero byte would not cut the text short.
std::string text_of(const ServedAsset& asset) { return {asset.content.begin(), asset.content.end()}; }

struct Request {
  std::string target;
  std::string key;
  std::string type;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `Request`; without it a failing row would be shown as raw bytes.
void PrintTo(const Request& request, std::ostream* out) { *out << "\"" << request.target << "\""; }

class LocalOriginRequest : public testing::TestWithParam<Request> {};

// The key names the entry that answered, not the path asked for: "/guia" must report "/guia.html".
TEST_P(LocalOriginRequest, IsAnsweredFromTheTable) {
  const ServedAsset asset = serve_asset(kTable, GetParam().target);
  EXPECT_EQ(asset.key, GetParam().key);
  EXPECT_EQ(asset.content_type, GetParam().type);
}

// Key and type are decided separately: "/marcas/logo-mam.png" reports the start page's key but
// keeps "image/png". "/MARCAS/LOGO-GC.PNG" misses its key, yet its upper-case extension still
// gives "image/png". With two final slashes, one remains after the drop, so no key matches.
INSTANTIATE_TEST_SUITE_P(
    Paths, LocalOriginRequest,
    testing::Values(Request{"", "/index.html", "text/html"},                   // bare origin
                    Request{"/", "/index.html", "text/html"},
                    Request{"/index.html?escolher=1", "/index.html", "text/html"},
                    Request{"/index.html#topo", "/index.html", "text/html"},
                    Request{"/?escolher=1", "/index.html", "text/html"},
                    Request{"/index", "/index.html", "text/html"},              // the ".html" rule
                    Request{"/guia", "/guia.html", "text/html"},
                    Request{"/ajuda", "/ajuda/index.html", "text/html"},        // the folder rule
                    Request{"/ajuda/", "/ajuda/index.html", "text/html"},
                    Request{"/marcas/logo-ingest.png", "/marcas/logo-ingest.png", "image/png"},
                    Request{"/marcas/logo-ingest.png/", "/marcas/logo-ingest.png", "image/png"},  // one slash dropped
                    Request{"/marcas/logo-ingest.png//", "/index.html", "text/html"},  // only one
                    Request{"/marcas%2Flogo-gc.png", "/marcas/logo-gc.png", "image/png"},  // percent-decoded
                    Request{"/v%C3%ADdeo.txt", "/vídeo.txt", "text/plain"},
                    // Missing files get the start page; their own extension still names the type.
                    Request{"/marcas/logo-mam.png", "/index.html", "image/png"},
                    Request{"/MARCAS/LOGO-GC.PNG", "/index.html", "image/png"},  // keys are case-sensitive
                    Request{"/%FF%FE", "/index.html", "text/html"},              // not UTF-8
                    Request{"/nada/aqui", "/index.html", "text/html"}));

// An empty table would let the loop pass without checking anything, hence the assertion first.
TEST(LocalOrigin, ServesEveryEmbeddedFileByteForByte) {
  const auto assets = embedded_assets();
  ASSERT_FALSE(assets.empty());
  for (const AssetEntry& entry : assets) {
    const ServedAsset served = serve_asset(assets, entry.key);
    EXPECT_EQ(served.key, entry.key);
    // The four-iterator form also compares lengths, so truncated content fails too.
    EXPECT_TRUE(std::equal(served.content.begin(), served.content.end(), entry.content.begin(), entry.content.end()))
        << entry.key;
  }
}

// The comparison is exact, order included: embedding, removing or renaming a file fails here until
// this list is updated.
TEST(LocalOrigin, EmbedsTheStartPageAndTheThreeLogosOnly) {
  std::vector<std::string> keys;
  for (const AssetEntry& entry : embedded_assets()) keys.emplace_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/index.html", "/marcas/logo-gc.png", "/marcas/logo-ingest.png",
                                            "/marcas/logo-playout.png"}));
  // The key list says nothing about content, so the page's opening tag is looked for as well.
  const ServedAsset page = serve_asset(embedded_assets(), "/index.html");
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_NE(text_of(page).find("<html lang=\"pt-BR\">"), std::string::npos);
}

}  // namespace
}  // namespace vexo
