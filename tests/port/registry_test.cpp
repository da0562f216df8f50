/*
 * Exercises the registry calls on top of a text file. Values go in through key handles and are
 * checked in the file's text, or text is planted by hand and read back through handles, so both
 * the writer and the parser are covered. Which file is used depends on environment variables,
 * which the whole process shares; the fixture therefore gives each of its tests a path in a new
 * directory. Handle errors, damaged or oversized files and the choice of path are tested too.
 */
#include "port/win32/registry.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace port::win32;

namespace {

// Points the registry at a fresh file for one test and restores the path afterwards.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::getenv("VESKER_REGISTRY") ? std::getenv("VESKER_REGISTRY") : "";
        // The "sub" directory is not made here, so the first write through the registry has to
        // create it.
        path_ = testsupport::MakeTempDir("registry") + "/sub/registry.reg";
        setenv("VESKER_REGISTRY", path_.c_str(), 1);
    }
    void TearDown() override { setenv("VESKER_REGISTRY", saved_.c_str(), 1); }

    // Gives an empty string when the file does not exist, so a search in the text then fails
    // instead of the read itself.
    std::string ReadFile() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the whole file. It makes the directory itself because the registry may not have
    // written anything yet, and binary mode keeps the line ends exactly as given. The stream
    // closes on return, so a following registry call sees the complete text.
    void WriteFile(const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        std::ofstream out(path_, std::ios::binary);
        out << text;
    }

    std::string saved_;
    std::string path_;
};

// Opens the key, or creates it if absent, with full access; the caller closes the handle. EXPECT
// is used because ASSERT can only return from a void function, so after a failure the test carries
// on.
HKEY Create(const char* sub) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    return key;
}

} // namespace

TEST_F(RegistryFile, ValuesOfEveryTypeSurviveTheFile) {
    HKEY key = Create("Software\\Halvane\\Tarnwick\\1.0");
    // Holds both characters that need escaping in the file, the backslash and the quote. The size
    // passed below is sizeof, so the terminating zero is stored and counted as well.
    const char root[] = "C:\\Games\\\"Tarn\"";
    DWORD type42 = 42;
    const BYTE blob[] = {0xcd, 0xcc, 0xcc, 0x3e, 0x00};
    ASSERT_EQ(RegSetValueEx(key, "Root directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(root),
                            sizeof root),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Installation type", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&type42), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Music volume", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    RegCloseKey(key);

    std::string text = ReadFile();
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Halvane\\Tarnwick\\1.0]"),
              std::string::npos);
    // 42 is 0x2a, written as eight hex digits.
    EXPECT_NE(text.find("\"Installation type\"=dword:0000002a"), std::string::npos);
    EXPECT_NE(text.find("\"Music volume\"=hex:cd,cc,cc,3e,00"), std::string::npos);
    // The temporary name carries the process id; no such file may remain beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp" + std::to_string(getpid())));

    // Rewrite the file by hand (as an editor would) and read it back: names in any case.
    WriteFile(text + "\n");
    HKEY again = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\HALVANE\\tarnwick\\1.0", 0, KEY_READ, &again),
        ERROR_SUCCESS);
    char buffer[64];
    // The size goes in as the room in the buffer and comes out as the bytes of the value, so it
    // has to be set again before each query.
    DWORD size = sizeof buffer, type = 0;
    ASSERT_EQ(RegQueryValueEx(again, "ROOT DIRECTORY", nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof root);
    EXPECT_STREQ(buffer, root);
    DWORD number = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueEx(again, "Installation type", nullptr, &type,
                              reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 42u);
    // Two bytes of room for a value of five: the call reports ERROR_MORE_DATA and sets the size to
    // the 5 that are needed.
    BYTE small[2];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(again, "Music volume", nullptr, &type, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof blob);
    EXPECT_EQ(RegQueryValueEx(again, "Absent", nullptr, &type, small, &size), ERROR_FILE_NOT_FOUND);
    // A key opened for reading refuses writes.
    EXPECT_EQ(RegSetValueEx(again, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_ACCESS_DENIED);
    RegCloseKey(again);
}

TEST_F(RegistryFile, ControlCharactersInStringsSurviveTheFile) {
    HKEY key = Create("Software\\Halvane");
    // Ends in a backslash on purpose: written singly, it would escape the closing quote in the
    // file.
    const char text[] = "tab\there\x01\nend\\";
    ASSERT_EQ(
        RegSetValueEx(key, "Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
        ERROR_SUCCESS);
    RegCloseKey(key);
    std::string file = ReadFile();
    // The value has to stay on one line, so tab, newline and byte 1 appear as \t, \n and \x01, and
    // the last backslash is doubled.
    EXPECT_NE(file.find("\"Odd\"=\"tab\\there\\x01\\nend\\\\\""), std::string::npos) << file;
    WriteFile(file + "\n"); // read back from the file itself
    HKEY again = Create("Software\\Halvane");
    char buffer[32];
    DWORD size = sizeof buffer, type = 0;
    ASSERT_EQ(RegQueryValueEx(again, "odd", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(buffer, text);
    RegCloseKey(again);
}

TEST_F(RegistryFile, MissingKeysAndBadHandles) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Nothing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path_)); // reading never creates the file
    // A made-up value that no call returned; both query and close must recognise that it is not an
    // open key.
    HKEY bogus = reinterpret_cast<HKEY>(std::uintptr_t{0x1234});
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueEx(bogus, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    HKEY made = Create("Software\\Halvane");
    DWORD disposition = 0;
    HKEY second = nullptr;
    // The same key in other letter case must be found, not made a second time, and the disposition
    // tells which of the two happened.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\halvane", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &second, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(made);
    RegCloseKey(second);
    EXPECT_EQ(RegCloseKey(second), ERROR_INVALID_HANDLE); // closed twice
}

TEST_F(RegistryFile, GarbledLinesAreSkippedAndTheRestLoads) {
    // Mixes both kinds of line end with several sorts of damage. "Half" is sound: the backslash at
    // the end of its line continues the list on the next one, and single hex digits are accepted.
    // "Laps" comes after the broken lines to show that parsing goes on past them.
    WriteFile("[HKEY_LOCAL_MACHINE\\Software\\Halvane\\Tarnwick\\1.0]\r\n"
              "\"Full screen\"=dword:zz\r\n"
              "\"Half\"=hex:1,2,3\\\n"
              "  ,4\r\n"
              "garbage without quotes\n"
              "\"Unterminated=\"oops\n"
              "\"Laps\"=dword:00000005\n"
              "\"Name\"=\"abc\n");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvane\\Tarnwick\\1.0", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    DWORD value = 0, size = 4, type = 0;
    // A number that does not parse leaves the value absent; it must not turn up as zero.
    EXPECT_EQ(
        RegQueryValueEx(key, "Full screen", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_FILE_NOT_FOUND);
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "Laps", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    BYTE half[8];
    size = sizeof half;
    ASSERT_EQ(RegQueryValueEx(key, "Half", nullptr, &type, half, &size), ERROR_SUCCESS);
    // 1, 2 and 3 from the first line and 4 from the continuation make four bytes.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(half[3], 4);
    size = 4;
    // Without its closing quote the string is dropped whole, not loaded as "abc".
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, half, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryFile, AnOversizedFileIsNeitherReadNorOverwritten) {
    // 17 MiB of semicolons, more than the registry agrees to load.
    WriteFile(std::string(17u * 1024u * 1024u, ';'));
    HKEY key = nullptr;
    // Creating a key would mean saving the file, and saving without having loaded it would lose
    // its contents. So the call must fail, and the unchanged size shows that nothing was written.
    EXPECT_NE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvane", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::filesystem::file_size(path_), 17u * 1024u * 1024u);
}

TEST(RegistryPath, OverrideThenConfigHomeThenHome) {
    // Copied into strings because a pointer from getenv may go stale once the variable is changed.
    // After that, xdg only tells whether the variable was set at all.
    std::string saved = std::getenv("VESKER_REGISTRY") ? std::getenv("VESKER_REGISTRY") : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string savedXdg = xdg ? xdg : "";
    setenv("VESKER_REGISTRY", "/tmp/chosen.reg", 1);
    EXPECT_EQ(RegistryFilePath(), "/tmp/chosen.reg");
    unsetenv("VESKER_REGISTRY");
    setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    EXPECT_EQ(RegistryFilePath(), "/tmp/config/vesker/registry.reg");
    unsetenv("XDG_CONFIG_HOME");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // With no HOME there is no expected path to compare with, so the last step is skipped.
    if (!home.empty()) {
        EXPECT_EQ(RegistryFilePath(), home + "/.config/vesker/registry.reg");
    }
    // If it was not set before, it simply stays unset from the step above.
    if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    setenv("VESKER_REGISTRY", saved.c_str(), 1);
}
