// File helpers shared by the tests of every folder: byte strings, whole-file
// reads and writes, and scratch folders removed when the run ends.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace nlt::test {

// Bytes given as numbers, e.g. Bytes({0x72, 0, 0xFF}).
std::string Bytes(std::initializer_list<int> values);

// The whole file; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

// Replaces the file's contents with `bytes`.
void WriteAll(const std::filesystem::path& path, const std::string& bytes);

// A new, empty folder for the running test, named after the process and the
// test; it is removed with all it holds once every test has run.
std::string TempDir();

}  // namespace nlt::test
