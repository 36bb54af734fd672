// libFuzzer harness: arbitrary bytes through the document file reader (and,
// as a path with ".scf" would, through the OPC-server reader).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nlt::DocumentContent doc;
    if (nlt::fuzz::ReadDocument(bytes, doc)) {
        nlt::fuzz::CheckDocumentRoundTrip(doc);
        nlt::fuzz::CheckExportRoundTrip(doc);
    }
    nlt::DocumentContent other;
    (void)nlt::fuzz::ReadOpc(bytes, other);
    return 0;
}
