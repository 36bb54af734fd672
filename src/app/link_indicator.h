// The status bar's link indicator: what the active document's device job sees
// of its line (waiting for the first answer, answering, no answer for some
// seconds, port lost, line not opened, stopped), with the session's exchange
// counters and the line's statistics from its traffic log in its tooltip.
// For a document polled at several device addresses the tooltip also gives
// each device's counters, and a device that stops answering while the others
// answer is named (SomeSilent). Hidden for a document that has not been polled.
#pragma once

#include <QFrame>
#include <QString>
#include <chrono>
#include <cstdint>

#include "link/link_error.h"

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace nlt {

class nltConfigDoc;

// Why a line could not be opened, in a few words ("порт занят другой
// программой", ...); empty for LinkError::None.
QString LinkErrorCause(LinkError error);

class LinkIndicator : public QFrame {
    Q_OBJECT
public:
    enum class State { Hidden, Waiting, Answering, SomeSilent, Silent, PortLost, NotOpened, Uploading, Stopped };

    explicit LinkIndicator(QWidget* parent = nullptr);

    // The document whose session is shown (nullptr: none, hidden).
    void Follow(const nltConfigDoc* doc);
    // Reads the session again (the main window's command timer calls it).
    void Refresh();
    State CurrentState() const { return state_; }
    QString text() const;

private:
    QLabel* label_;
    const nltConfigDoc* doc_ = nullptr;
    State state_ = State::Hidden;
    bool polled_ = false;  // a job has been seen on this document
    bool running_ = false;
    uint32_t goodReplies_ = 0;
    std::chrono::steady_clock::time_point lastAnswer_{};
};

}  // namespace nlt
