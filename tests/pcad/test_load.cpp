// Loading a ".sch" file and choosing the reader by its first bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "pcad/load.h"
#include "support/pcad_binary_builder.h"

using kgtest::PcadBinaryBuilder;

namespace {

// Copies the characters as bytes, so text fixtures can be given to parse as raw file contents.
std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Returns the exact exception message, or "no failure" when parse returns. Tests compare whole
// messages, so any change to a message in parse must be made here too. An empty vector may hand
// parse a null pointer with size zero.
std::string parseFailure(const std::vector<std::uint8_t>& b) {
    try {
        pcad::parse(b.data(), b.size());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

// Places the builder's signature after offset spaces and pads with spaces up to total bytes. This
// lets a test put the signature at a chosen byte: signatureAt(96, 300) starts it at byte 96 of a
// 300-byte buffer.
std::vector<std::uint8_t> signatureAt(std::size_t offset, std::size_t total) {
    PcadBinaryBuilder b;
    b.fill(offset, ' ').magic().padTo(total, ' ');
    return b.bytes;
}

// A fresh folder for one test, removed afterwards; file() gives UTF-8 paths inside it.
struct TempFolder {
    // Named after the running test, so each test that makes a TempFolder gets a folder of its own.
    // current_test_info() only refers to a test inside a test body, so construct this only there.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        (std::string("kg_pcad_load_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The throwing overload is used, so a folder that cannot be made stops the test at once. An
    // existing folder is kept as it is.
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing. A folder that cannot be
        // removed is simply left behind.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // The result holds the UTF-8 bytes of the joined path in a plain std::string, the form
    // loadFile takes. Tests rebuild a std::u8string from those bytes whenever they open the file
    // directly.
    std::string file(const std::u8string& name) const {
        const std::u8string p = (path / name).u8string();
        return std::string(p.begin(), p.end());
    }
};

}  // namespace

TEST(PcadParse, TooShortInputFails) {
    EXPECT_EQ(parseFailure({}), "Empty or truncated file");
    EXPECT_THROW(pcad::parse(nullptr, 100), std::runtime_error);
    // Fourteen bytes are reported as truncated before any header check, while the fifteen-byte
    // input on the next line reaches the format check.
    EXPECT_EQ(parseFailure(bytesOf("ACCEL_ASCII 12")), "Empty or truncated file");  // 14 bytes
    EXPECT_EQ(parseFailure(bytesOf("no schematic 15")), "Unsupported P-CAD format");
    EXPECT_EQ(parseFailure(bytesOf("Schematic Binary (Rev 5")), "Unsupported P-CAD format");  // 23 bytes
}

TEST(PcadParse, SignatureMustEndInsideTheFirst120Bytes) {
    // The signature fills the whole 24-byte buffer here, and the reader still yields one default
    // page.
    EXPECT_EQ(pcad::parse(signatureAt(0, 24).data(), 24).size(), 1u);
    const auto at96 = signatureAt(96, 300);
    EXPECT_EQ(pcad::parse(at96.data(), at96.size()).at(0).name, "Sheet 1");
    EXPECT_EQ(parseFailure(signatureAt(97, 300)), "Unsupported P-CAD format");
    // In a short file the window is the file itself.
    EXPECT_EQ(pcad::parse(signatureAt(5, 29).data(), 29).size(), 1u);
}

TEST(PcadParse, AsciiHeaderIsTestedFirstAndCaseSensitively) {
    // The binary reader accepts anything with its signature, so a failure here shows that
    // the text reader was chosen.
    const auto ascii = bytesOf("ACCEL_ASCII Schematic Binary (Rev 5) and no design at all");
    EXPECT_NE(parseFailure(ascii), "no failure");
    const auto lower = bytesOf("accel_ascii Schematic Binary (Rev 5) and no design at all");
    // The lowercase header is not taken as ASCII, so the binary reader sees its signature and
    // succeeds.
    EXPECT_EQ(parseFailure(lower), "no failure");
    const auto later = bytesOf(" ACCEL_ASCII Schematic Binary (Rev 5)");
    // The header must start at byte 0; one leading space sends the input to the binary reader.
    EXPECT_EQ(parseFailure(later), "no failure");
}

TEST(PcadLoad, ReadsTheFileNamedByItsUtf8Path) {
    TempFolder dir;
    // Cyrillic and Greek characters in the name exercise the UTF-8 path conversion inside
    // loadFile.
    const std::string path = dir.file(u8"схема Ω.sch");
    PcadBinaryBuilder b = kgtest::pcadBinaryFile();
    b.sheet(1, "Main1").sheet(2, "Second").fill(100);
    std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.bytes.data()), static_cast<std::streamsize>(b.bytes.size()));
    const auto pages = pcad::loadFile(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].name, "Second");

    const std::string empty = dir.file(u8"empty.sch");
    // Writes a zero-length file. Loading it must give the same message as an empty buffer.
    std::ofstream(std::filesystem::path(std::u8string(empty.begin(), empty.end())), std::ios::binary).flush();
    try {
        pcad::loadFile(empty);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Empty or truncated file");
    }
}

TEST(PcadLoad, MissingFileAndBadPathFail) {
    TempFolder dir;
    const std::string missing = dir.file(u8"нет файла.sch");
    try {
        pcad::loadFile(missing);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The message repeats the path exactly as the caller passed it.
        EXPECT_EQ(std::string(e.what()), "Cannot open file: " + missing);
    }
    // Paths that are not well-formed UTF-8 fail during path conversion with system_error, not with
    // the runtime_error of a missing file.
    EXPECT_THROW(pcad::loadFile(dir.file(u8"x") + "\xC3\x28.sch"), std::system_error);
    EXPECT_THROW(pcad::loadFile(std::string("\xFF", 1)), std::system_error);
}

TEST(PcadLoad, RealAsciiFile) {
    const std::string path = std::string(KG_TESTDATA) + "/pcad-ascii/pcad_feature_test.sch";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample file not present";
    const auto pages = pcad::loadFile(path);
    EXPECT_EQ(pages.size(), 2u);
}

// Refused by its size alone: the oversized file is sparse, and no byte past the few that the
// small buffer holds is ever read.
TEST(PcadLoad, FilesOverTheSizeLimitAreRefused) {
    // Only runtime_error is caught. Any other exception escapes and fails the test.
    const auto failure = [](auto open) {
        try {
            open();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    TempFolder dir;
    const std::string path = dir.file(u8"huge.sch");
    const std::filesystem::path native(std::u8string(path.begin(), path.end()));
    std::ofstream(native, std::ios::binary) << "ACCEL_ASCII \"huge.sch\"";
    std::filesystem::resize_file(native, pcad::kMaxFileSize + 1);
    EXPECT_EQ(failure([&] { pcad::loadFile(path); }), "P-CAD file too large");

    const auto bytes = bytesOf("ACCEL_ASCII \"small.sch\"");
    EXPECT_EQ(failure([&] { pcad::parse(bytes.data(), pcad::kMaxFileSize + 1); }), "P-CAD file too large");
    // The same bytes given with their true size get past the size check and fail only in the ASCII
    // reader. This shows that the call above was refused by its size alone.
    EXPECT_EQ(failure([&] { pcad::parse(bytes.data(), bytes.size()); }), "Missing schematicDesign");
}
