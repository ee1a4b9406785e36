// The archive resource providers (zip and 7z): lookups, raw buffers, enumeration, passwords.
#include <archive.h>
#include <archive_entry.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <utility>

#include "helpers.h"

using namespace comptest;

namespace {

struct FixtureEntry {
  std::string name;  // a name ending in '/' is a folder entry
  std::string data;
};

// Writes each entry in vector order over any existing file, folders through zip_dir_add and files
// with their data; with aesPassword every file, but no folder, is AES-256 encrypted. An ASSERT
// failure returns from this helper only, so callers then see a missing or partial archive.
void MakeZip(const std::string& path, const std::vector<FixtureEntry>& entries, const char* aesPassword = nullptr) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const FixtureEntry& e : entries) {
    if (!e.name.empty() && e.name.back() == '/') {
      ASSERT_GE(zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    // libzip reads buffer sources only when zip_close writes the archive, and freep 0 leaves the
    // bytes with their owner, so entries must stay alive until then.
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    ASSERT_NE(src, nullptr);
    zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(idx, 0);
    if (aesPassword) ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, aesPassword), 0);
  }
  // zip_close is where the archive is actually written, so its failure is the one that reports
  // write errors.
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// libzip cannot write ZipCrypto, so these archives are written here: stored entries, each
// encrypted with the traditional PKWARE scheme.
class ZipCryptoWriter {
 public:
  // Each entry becomes a local header, its name and a stored body made of a 12-byte encryption
  // header plus the encrypted data; a central record pointing back at that header is collected
  // alongside, and the central directory and end record follow the last body. For 'secret text A',
  // 13 bytes, the recorded packed size is 12 + 13 = 25.
  static std::vector<uint8_t> Build(const std::vector<FixtureEntry>& entries, const std::string& password) {
    std::vector<uint8_t> out, central;
    for (const FixtureEntry& e : entries) {
      uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
      // Every entry is encrypted from a fresh key state set from the password alone, so no entry
      // depends on the one before it.
      ZipCryptoWriter k(password);
      std::vector<uint8_t> body;
      // Eleven filler header bytes (7, 38, 69, ...), then the CRC's top byte, which a reader
      // checks after decrypting the header to tell a wrong password.
      for (int i = 0; i < 11; ++i) body.push_back(k.Encrypt(uint8_t(i * 31 + 7)));
      body.push_back(k.Encrypt(uint8_t(crc >> 24)));
      for (char ch : e.data) body.push_back(k.Encrypt(uint8_t(ch)));
      // Taken before the local header is written, so the central record points at the header's
      // first byte.
      uint32_t offset = uint32_t(out.size());
      Put32(out, 0x04034b50);
      Put16(out, 20), Put16(out, 0x0801), Put16(out, 0), Put16(out, 0), Put16(out, 0x21);
      Put32(out, crc), Put32(out, uint32_t(body.size())), Put32(out, uint32_t(e.data.size()));
      Put16(out, uint16_t(e.name.size())), Put16(out, 0);
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), body.begin(), body.end());

      Put32(central, 0x02014b50);
      Put16(central, 20), Put16(central, 20), Put16(central, 0x0801), Put16(central, 0), Put16(central, 0);
      Put16(central, 0x21), Put32(central, crc), Put32(central, uint32_t(body.size()));
      Put32(central, uint32_t(e.data.size())), Put16(central, uint16_t(e.name.size()));
      Put16(central, 0), Put16(central, 0), Put16(central, 0), Put16(central, 0), Put32(central, 0);
      Put32(central, offset);
      central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // The central directory starts where the last body ended; the end record stores this offset,
    // the directory's size and the entry count twice.
    uint32_t cdOffset = uint32_t(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054b50), Put16(out, 0), Put16(out, 0);
    Put16(out, uint16_t(entries.size())), Put16(out, uint16_t(entries.size()));
    Put32(out, uint32_t(central.size())), Put32(out, cdOffset), Put16(out, 0);
    return out;
  }

 private:
  // Feeding every password byte through Update, UTF-8 bytes as they are, gives the starting state
  // for each entry.
  explicit ZipCryptoWriter(const std::string& password) {
    for (char ch : password) Update(uint8_t(ch));
  }
  // zlib's crc32 inverts the register on entry and on exit; inverting around the call leaves one
  // raw CRC-32 step of byte b on c, which is what the key schedule needs.
  static uint32_t Crc(uint32_t c, uint8_t b) { return ~uint32_t(crc32(~c & 0xFFFFFFFFu, &b, 1)); }
  void Update(uint8_t p) {
    // The three keys change in a fixed order: k1 takes the new k0's low byte, and k2 takes the new
    // k1's top byte.
    k0_ = Crc(k0_, p);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = Crc(k2_, uint8_t(k1_ >> 24));
  }
  uint8_t Encrypt(uint8_t p) {
    // The keystream byte comes from k2 alone, and Update runs with the plaintext after the XOR, so
    // each byte's key depends on every earlier plaintext byte; swapping the two steps would give a
    // different cipher.
    uint32_t t = (k2_ | 2) & 0xFFFF;
    uint8_t c = p ^ uint8_t((t * (t ^ 1)) >> 8);
    Update(p);
    return c;
  }
  // Writes little-endian, low byte first, as the ZIP fields are laid out.
  static void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); }
  static void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, uint16_t(x)), Put16(v, uint16_t(x >> 16)); }
  uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

// Folder entries lose their trailing slash and are written as directories of size 0; only
// non-empty files get data, and closing the writer finishes the archive.
void Make7z(const std::string& path, const std::vector<FixtureEntry>& entries) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_7zip(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const FixtureEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    bool dir = !e.name.empty() && e.name.back() == '/';
    archive_entry_set_pathname_utf8(entry, dir ? e.name.substr(0, e.name.size() - 1).c_str() : e.name.c_str());
    archive_entry_set_filetype(entry, dir ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, dir ? 0755 : 0644);
    archive_entry_set_size(entry, dir ? 0 : la_int64_t(e.data.size()));
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
    if (!dir && !e.data.empty())
      ASSERT_EQ(archive_write_data(a, e.data.data(), e.data.size()), la_ssize_t(e.data.size()));
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

// A 7z archive with one file whose folder is coded with AES-256 (the coder id is what marks it
// encrypted; the packed bytes are never decoded).
std::vector<uint8_t> EncryptedSevenZip() {
  // Sixteen filler bytes stand for the encrypted stream.
  const std::vector<uint8_t> packed(16, 0xA5);
  std::vector<uint8_t> header = {0x01,                                // header
                                 0x04,                                // main streams info
                                 0x06, 0x00, 0x01, 0x09, 0x10, 0x00,  // pack info: at 0, one stream of 16 bytes
                                 0x07, 0x0B, 0x01, 0x00,              // unpack info: one folder, inline
                                 0x01, 0x24, 0x06, 0xF1, 0x07, 0x01,  // one coder: AES-256 + SHA-256, with properties
                                 0x01, 0x13,                          // properties
                                 0x0C, 0x10, 0x00,                    // unpacked size 16, end of coders info
                                 0x08, 0x00,                          // substreams info: one stream per folder
                                 0x00,                                // end of streams info
                                 0x05, 0x01,                          // files info: one file
                                 0x11, 0x0D, 0x00,                    // names, inline
                                 'a',  0,    '.',  0,    't',  0,    'x', 0, 't', 0, 0, 0,
                                 0x00,   // end of files info
                                 0x00};  // end of header
  std::vector<uint8_t> out = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  uint8_t start[20];
  // The start header holds the next header's offset, counted from the end of the start header,
  // then its size and its CRC, little-endian in 8, 8 and 4 bytes; the header follows the packed
  // bytes, so the offset is 16.
  uint64_t off = packed.size(), size = header.size();
  uint32_t hcrc = uint32_t(crc32(0, header.data(), uInt(header.size())));
  for (int i = 0; i < 8; ++i) start[i] = uint8_t(off >> (8 * i)), start[8 + i] = uint8_t(size >> (8 * i));
  for (int i = 0; i < 4; ++i) start[16 + i] = uint8_t(hcrc >> (8 * i));
  // The CRC of those 20 bytes is written ahead of them, right after the signature.
  uint32_t scrc = uint32_t(crc32(0, start, 20));
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(scrc >> (8 * i)));
  out.insert(out.end(), start, start + 20);
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), header.begin(), header.end());
  return out;
}

// Creates the component and opens path as an archive (type 0), returning a reference the caller
// must release, or nullptr, with the component already released, when Init refuses.
KUVO::IResProvider* OpenProvider(const char* component, const std::string& path, const char* password,
                                 KUVO::IRenderFactory* render = nullptr) {
  KUVO::IResProvider* p = CreateComponent<KUVO::IResProvider>(component);
  if (!p) return nullptr;
  KUVO::ArchiveProviderParams params{};
  params.type = 0;
  params.renderFactory = render;
  params.path = path.c_str();
  params.password = password;
  if (!p->Init(WPARAM(&params), 0)) {
    p->Release();
    return nullptr;
  }
  return p;
}

// Asks for the size first and reads into a buffer of exactly that size; a zero size passes
// nullptr, and a failed read returns a marker that no fixture entry holds, so comparisons fail
// visibly.
std::string ReadEntry(KUVO::IResProvider* p, const char* type, const char* name) {
  unsigned long size = p->GetRawBufferSize(type, name);
  std::string buf(size, '\0');
  if (!p->GetRawBuffer(type, name, size ? &buf[0] : nullptr, size)) return "<unreadable>";
  return buf;
}

// Encodes the 6x4 test pixels as PNG with the decoder component and returns the file's bytes, so
// the archives hold a real image.
std::vector<uint8_t> PngBytes() {
  Codecs c;
  std::vector<uint8_t> px = TestPixels(6, 4, false);
  TempDir dir;
  std::string path = dir.File("p.png");
  EXPECT_EQ(c.decoder->SaveImage(px.data(), 6, 4, Wide(path).c_str(), &KUVO::KuvoImageFormatPNG), S_OK);
  return ReadFileBytes(path);
}

struct ArchiveKind {
  const char* component;
  const char* ext;
  std::function<void(const std::string&, const std::vector<FixtureEntry>&)> make;
};

// Lets gtest print a parameter as its extension.
std::ostream& operator<<(std::ostream& os, const ArchiveKind& k) { return os << k.ext; }

class ArchiveProvider : public ::testing::TestWithParam<ArchiveKind> {
 protected:
  void SetUp() override {
    std::vector<uint8_t> png = PngBytes();
    // Six entries: top-level and nested files, a folder, a 70003-byte text, the PNG and an empty
    // file; tests below index entries_ by this order.
    entries_ = {{"readme.txt", "top level text"},
                {"layout/main.xml", "<hostwnd/>"},
                {"Docs/", ""},
                {"Docs/Guide.TXT", std::string(70000, 'g') + "end"},
                {"image/pic.png", std::string(png.begin(), png.end())},
                {"empty.bin", ""}};
    path_ = dir_.File(std::string("fixture.") + GetParam().ext);
    GetParam().make(path_, entries_);
  }

  TempDir dir_;
  std::string path_;
  std::vector<FixtureEntry> entries_;
};

}  // namespace

TEST_P(ArchiveProvider, LooksUpByTypeAndNameOrByFullEntryName) {
  KUVO::SAutoRefPtr<KUVO::IResProvider> p;
  p.Attach(OpenProvider(GetParam().component, path_, nullptr));
  ASSERT_TRUE(p);
  // entries_[3] is the long guide text; it is copied so its c_str() stays valid for the cases.
  const std::string guide = entries_[3].data;
  const struct {
    const char* type;
    const char* name;
    const char* want;  // nullptr: no such resource
  } cases[] = {
      {nullptr, "readme.txt", "top level text"},
      {"", "readme.txt", "top level text"},
      {"layout", "main.xml", "<hostwnd/>"},
      {nullptr, "layout/main.xml", "<hostwnd/>"},
      {nullptr, "layout\\main.xml", "<hostwnd/>"},
      {"LAYOUT", "Main.XML", "<hostwnd/>"},  // case is ignored when there is no exact match
      {"Docs", "Guide.TXT", guide.c_str()},
      {"docs", "guide.txt", guide.c_str()},
      {nullptr, "empty.bin", ""},
      {"layout", "missing.xml", nullptr},
      {"main.xml", "layout", nullptr},
      {nullptr, "Docs/", nullptr},  // folders are no resources
      {nullptr, "Docs", nullptr},
      {nullptr, "", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.type ? tc.type : "(null)") + " | " + (tc.name ? tc.name : "(null)"));
    EXPECT_EQ(p->HasResource(tc.type, tc.name), tc.want != nullptr);
    // A missing resource reports no size and refuses any buffer.
    if (!tc.want) {
      EXPECT_EQ(p->GetRawBufferSize(tc.type, tc.name), 0ul);
      char buf[16];
      EXPECT_FALSE(p->GetRawBuffer(tc.type, tc.name, buf, sizeof buf));
      continue;
    }
    size_t len = strlen(tc.want);
    EXPECT_EQ(p->GetRawBufferSize(tc.type, tc.name), len);
    EXPECT_EQ(ReadEntry(p, tc.type, tc.name), tc.want);
    if (len > 0) {  // a buffer one byte short is refused
      std::string shortBuf(len - 1, '\0');
      EXPECT_FALSE(p->GetRawBuffer(tc.type, tc.name, &shortBuf[0], (unsigned long)(len - 1)));
    }
  }
  // A text entry gives no icon.
  EXPECT_EQ(p->LoadIcon("readme.txt", 16, 16), nullptr);
}

TEST_P(ArchiveProvider, EnumeratesFilesInArchiveOrder) {
  KUVO::SAutoRefPtr<KUVO::IResProvider> p;
  p.Attach(OpenProvider(GetParam().component, path_, nullptr));
  ASSERT_TRUE(p);

  // As the zip extractor does: every entry is read from inside the enumeration.
  struct Seen {
    KUVO::IResProvider* p;
    std::vector<std::pair<std::string, std::string>> files;
  } seen{p, {}};
  p->EnumFile(
      [](const char* name, void* ctx) -> BOOL {
        auto* s = static_cast<Seen*>(ctx);
        s->files.emplace_back(name, ReadEntry(s->p, nullptr, name));
        return TRUE;
      },
      &seen);
  std::vector<std::pair<std::string, std::string>> want;
  for (const FixtureEntry& e : entries_)
    if (e.name.back() != '/') want.emplace_back(e.name, e.data);
  EXPECT_EQ(seen.files, want);

  // Reading backwards works too (the 7z reader has to start over).
  for (auto it = want.rbegin(); it != want.rend(); ++it)
    EXPECT_EQ(ReadEntry(p, nullptr, it->first.c_str()), it->second);

  // A callback that answers FALSE ends the enumeration.
  int calls = 0;
  // The callback answers FALSE on its second call, so exactly two calls are made.
  p->EnumFile([](const char*, void* ctx) -> BOOL { return ++*static_cast<int*>(ctx) >= 2 ? FALSE : TRUE; }, &calls);
  EXPECT_EQ(calls, 2);

  std::vector<std::string> resources;
  p->EnumResource(
      [](const char* type, const char* name, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<std::string>*>(lp)->push_back(std::string(type) + "|" + name);
        return TRUE;
      },
      LPARAM(&resources));
  // Each file is split at its slash into type and name; top-level files have an empty type.
  EXPECT_EQ(resources, (std::vector<std::string>{"|readme.txt", "layout|main.xml", "Docs|Guide.TXT", "image|pic.png",
                                                 "|empty.bin"}));
}

TEST_P(ArchiveProvider, LoadsImagesThroughTheRenderFactory) {
  Codecs c;
  KUVO::SAutoRefPtr<KUVO::IResProvider> p;
  p.Attach(OpenProvider(GetParam().component, path_, nullptr, c.render));
  ASSERT_TRUE(p);
  KUVO::IBitmapS* bmp = p->LoadImage("image", "pic.png");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->Width(), 6u);
  EXPECT_EQ(bmp->Height(), 4u);
  std::vector<uint8_t> px = TestPixels(6, 4, false);
  // The decoded pixel bytes equal the source pixels exactly, as PNG stores them losslessly.
  EXPECT_EQ(memcmp(bmp->GetPixelBits(), px.data(), px.size()), 0);
  bmp->Release();
  KUVO::IImgX* img = p->LoadImgX(nullptr, "image/pic.png");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetFrameCount(), 1u);
  img->Release();
  EXPECT_EQ(p->LoadImage("layout", "main.xml"), nullptr);  // not an image
  EXPECT_EQ(p->LoadImage("image", "none.png"), nullptr);
  // An empty entry is no image either.
  EXPECT_EQ(p->LoadImgX(nullptr, "empty.bin"), nullptr);

  // Without a render factory (and no application) there is nothing to decode with.
  KUVO::SAutoRefPtr<KUVO::IResProvider> bare;
  bare.Attach(OpenProvider(GetParam().component, path_, nullptr));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->LoadImage("image", "pic.png"), nullptr);
}

TEST_P(ArchiveProvider, InitFailsCleanly) {
  std::string junk = dir_.File("junk.bin");
  WriteFileBytes(junk, "definitely not an archive", 25);
  // other is a valid archive of the opposite format, so a provider must check the format, not only
  // that the file opens.
  std::string other = dir_.File(std::string("other.") + (std::string(GetParam().ext) == "zip" ? "7z" : "zip"));
  if (std::string(GetParam().ext) == "zip")
    Make7z(other, entries_);
  else
    MakeZip(other, entries_);
  // A missing file, junk, the other format and an empty path are each refused with nullptr.
  for (const std::string& path : {dir_.File("missing.archive"), junk, other, std::string()}) {
    SCOPED_TRACE(path);
    KUVO::IResProvider* p = OpenProvider(GetParam().component, path, nullptr);
    EXPECT_EQ(p, nullptr);
    if (p) p->Release();
  }
  KUVO::SAutoRefPtr<KUVO::IResProvider> p;
  p.Attach(CreateComponent<KUVO::IResProvider>(GetParam().component));
  ASSERT_TRUE(p);
  // Init with no parameters at all is refused.
  EXPECT_FALSE(p->Init(0, 0));
  KUVO::ArchiveProviderParams params{};
  params.type = 1;  // no other kind of source is known
  params.path = path_.c_str();
  EXPECT_FALSE(p->Init(WPARAM(&params), 0));
  // A provider whose Init failed holds no archive: no resources and no enumeration callbacks.
  EXPECT_FALSE(p->HasResource(nullptr, "readme.txt"));
  int calls = 0;
  p->EnumFile([](const char*, void* ctx) -> BOOL { return ++*static_cast<int*>(ctx), TRUE; }, &calls);
  EXPECT_EQ(calls, 0);

  // Once open, a provider keeps its archive.
  params.type = 0;
  ASSERT_TRUE(p->Init(WPARAM(&params), 0));
  params.path = junk.c_str();
  // A second Init on an open provider is refused, and the archive opened first still answers.
  EXPECT_FALSE(p->Init(WPARAM(&params), 0));
  EXPECT_TRUE(p->HasResource(nullptr, "readme.txt"));
}

// MakeZip goes through a lambda because its defaulted third parameter is still part of its type,
// which a two-argument std::function cannot hold; Make7z fits as it is.
INSTANTIATE_TEST_SUITE_P(Formats, ArchiveProvider,
                         ::testing::Values(ArchiveKind{"libarkfeed-zip.so", "zip",
                                                       [](const std::string& p, const std::vector<FixtureEntry>& e) {
                                                         MakeZip(p, e);
                                                       }},
                                           ArchiveKind{"libarkfeed-7zip.so", "7z", Make7z}),
                         [](const ::testing::TestParamInfo<ArchiveKind>& info) {
                           return std::string(info.param.ext) == "zip" ? "Zip" : "SevenZip";
                         });

TEST(ZipProvider, PasswordProtectedEntriesNeedTheRightPassword) {
  TempDir dir;
  const std::vector<FixtureEntry> entries = {{"a.txt", "secret text A"}, {"d/b.txt", std::string(5000, 'b')}};
  // The password holds non-ASCII UTF-8 bytes, so both encryptions and the provider must use the
  // same bytes.
  const std::string utf8Password = "p\xC3\xA4sswort-\xE2\x82\xAC";
  std::vector<uint8_t> zc = ZipCryptoWriter::Build(entries, utf8Password);
  std::string zipCrypto = dir.File("zipcrypto.zip"), aes = dir.File("aes.zip");
  WriteFileBytes(zipCrypto, zc.data(), zc.size());
  // Guards against a libzip built without AES before the archive below relies on it.
  ASSERT_TRUE(zip_encryption_method_supported(ZIP_EM_AES_256, 1)) << "libzip without AES";
  MakeZip(aes, entries, utf8Password.c_str());

  for (const std::string& path : {zipCrypto, aes}) {
    SCOPED_TRACE(path);
    const struct {
      const char* password;
      bool opens;
    } cases[] = {{utf8Password.c_str(), true}, {"wrong", false}, {"", false}, {nullptr, false}};
    for (const auto& tc : cases) {
      SCOPED_TRACE(tc.password ? tc.password : "(null)");
      KUVO::SAutoRefPtr<KUVO::IResProvider> p;
      p.Attach(OpenProvider("libarkfeed-zip.so", path, tc.password));
      // Only the right password opens the archive, so a wrong, empty or null one is caught at
      // Init, not at the first read.
      ASSERT_EQ(bool(p), tc.opens);
      if (!p) continue;
      EXPECT_EQ(ReadEntry(p, nullptr, "a.txt"), entries[0].data);
      EXPECT_EQ(ReadEntry(p, "d", "b.txt"), entries[1].data);
    }
  }
}

TEST(SevenZipProvider, EncryptedArchiveIsRefused) {
  TempDir dir;
  std::vector<uint8_t> bytes = EncryptedSevenZip();
  std::string path = dir.File("enc.7z");
  WriteFileBytes(path, bytes.data(), bytes.size());
  // The hand-made archive is a 7z libarchive reads: its one entry is reported as encrypted.
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  ASSERT_EQ(archive_read_open_filename(a, path.c_str(), 4096), ARCHIVE_OK);
  archive_entry* entry = nullptr;
  ASSERT_EQ(archive_read_next_header(a, &entry), ARCHIVE_OK) << archive_error_string(a);
  EXPECT_TRUE(archive_entry_is_data_encrypted(entry));
  archive_read_free(a);

  // With or without a password, the encrypted archive is refused at open.
  for (const char* password : {static_cast<const char*>(nullptr), "any"}) {
    KUVO::IResProvider* p = OpenProvider("libarkfeed-7zip.so", path, password);
    EXPECT_EQ(p, nullptr);
    if (p) p->Release();
  }
}

TEST(SystemResources, TheBuiltArchiveOpensWithTheZipProvider) {
  char exe[1000] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  std::string path = exe;
  // The built archive lies next to the test executable, found by cutting the executable's path at
  // its last slash.
  path = path.substr(0, path.rfind('/')) + "/kuvo-sys-resource.zip";
  Codecs c;
  KUVO::SAutoRefPtr<KUVO::IResProvider> p;
  p.Attach(OpenProvider("libarkfeed-zip.so", path, nullptr, c.render));
  ASSERT_TRUE(p) << path;
  EXPECT_TRUE(p->HasResource("layout", "sys_msgbox.xml"));
  EXPECT_TRUE(p->HasResource("uidef", "xml_init.xml"));
  // Reads by full entry name to check the file's content, not only its presence.
  EXPECT_NE(ReadEntry(p, nullptr, "uidef/xml_init.xml").find("<uidef>"), std::string::npos);
  KUVO::IBitmapS* icon = p->LoadImage("image", "sys_icon.png");
  ASSERT_NE(icon, nullptr);
  // The system icon decodes through the render factory as 16 by 16.
  EXPECT_EQ(icon->Width(), 16u);
  EXPECT_EQ(icon->Height(), 16u);
  icon->Release();
}
