// An open configuration document: its content (model/document.h) paired with
// the live connection to its device: the running job, the queued write, the
// counters and the link state. The content knows nothing of the connection;
// whatever reads or writes files takes the content alone.
#pragma once

#include "model/document.h"
#include "session/device_session.h"

namespace nlt {

class nltConfigDoc;
// Puts the parameter of a write the session dropped back as it was before the
// edit, and logs the drop (session/write_handover.cpp).
void RestoreDroppedWrite(nltConfigDoc& doc, const DroppedWrite& dropped);

class nltConfigDoc : public DocumentContent {
public:
    nltConfigDoc() {
        session_.ResetLive();
        session_.SetWriteDropHandler([this](const DroppedWrite& dropped) { RestoreDroppedWrite(*this, dropped); });
    }
    ~nltConfigDoc() override { session_.StopAndWait(); }  // stops and joins the session's job

    // Resets the content and the session's live state together, under the
    // document's lock.
    void Reset() override {
        std::lock_guard lock(Mutex());
        ClearRecords();
        session_.ResetLive();
    }

    // The live connection: its job, polling state, write mailbox, counters,
    // link state and generation.
    DeviceSession& Session() const { return session_; }

private:
    // Destroyed (and its job joined) before the content.
    mutable DeviceSession session_;
};

}  // namespace nlt
