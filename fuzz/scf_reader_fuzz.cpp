// libFuzzer harness: arbitrary bytes through the OPC-server configuration
// reader (and through the document reader).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nlt::DocumentContent doc;
    if (nlt::fuzz::ReadOpc(bytes, doc)) {
        nlt::fuzz::CheckDocumentRoundTrip(doc);
        nlt::fuzz::CheckExportRoundTrip(doc);
    }
    nlt::DocumentContent other;
    (void)nlt::fuzz::ReadDocument(bytes, other);
    return 0;
}
