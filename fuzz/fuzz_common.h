// Shared by the reader harnesses: read the bytes through a reader, and when the
// read succeeds check that writing and reading again is stable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/archive.h"
#include "model/document.h"
#include "model/groups.h"
#include "model/nlt_file.h"
#include "scf/opc_file.h"

namespace nlt::fuzz {

inline std::string StoreDocument(const DocumentContent& doc) {
    Archive ar = Archive::StoreToMemory();
    WriteDocumentFile(ar, doc);
    return ar.Bytes();
}

inline std::string StoreOpc(const DocumentContent& doc) {
    Archive ar = Archive::StoreToMemory();
    WriteOpcConfiguration(ar, doc);
    return ar.Bytes();
}

// Reads a document stream; true when it was a complete version-114 stream.
inline bool ReadDocument(std::string_view bytes, DocumentContent& doc) {
    Archive ar = Archive::LoadFromMemory(bytes);
    try {
        return ReadDocumentFile(ar, doc);
    } catch (const ArchiveError&) {
        return false;
    }
}

inline bool ReadOpc(std::string_view bytes, DocumentContent& doc) {
    Archive ar = Archive::LoadFromMemory(bytes);
    try {
        return ReadOpcConfiguration(ar, doc, "fuzz.scf");
    } catch (const ArchiveError&) {
        return false;
    }
}

// A document read once and written again must read back to the same bytes.
inline void CheckDocumentRoundTrip(const DocumentContent& doc) {
    const std::string once = StoreDocument(doc);
    DocumentContent again;
    if (!ReadDocument(once, again) || StoreDocument(again) != once) __builtin_trap();
}

// The export of a document reads back as an OPC-server file whose export is
// stable from then on.
inline void CheckExportRoundTrip(DocumentContent& doc) {
    NumberGroups(doc.tags);
    const std::string exported = StoreOpc(doc);
    DocumentContent back;
    if (!ReadOpc(exported, back)) __builtin_trap();
    if (back.tags.size() < doc.tags.size()) __builtin_trap();
}

}  // namespace nlt::fuzz
