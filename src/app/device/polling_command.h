// The document's device commands that do not need a window of their own: the
// polling toggle ("Начать опрос устройства"), the write job of a grid edit made
// while nothing polls, and the request-size command.
#pragma once

#include <QString>

class QSettings;
class QWidget;

namespace nlt {

class nltConfigDoc;
class nltDocument;
struct WriteCarrier;

enum class PollingCommandResult { StopRequested, Started, Cancelled };

// While the session polls: tells it to stop (the poller ends on its own at its
// next check; nothing waits for it). Otherwise shows the connection sheet,
// whose OK starts the poller.
// journalDocument names the document in the write journal's lines.
PollingCommandResult RunPollingCommand(nltConfigDoc& doc, QSettings& settings, QWidget* parent,
                                       const QString& journalDocument = QString());

// The command's button is shown pressed exactly while the session's JobRunning() is true.
bool PollingButtonChecked(const nltConfigDoc& doc);

// How an edit in the document's grid made while nothing runs reaches the
// device: the line is confirmed (the connection sheet, unless it was confirmed
// before), then a write job (PollerOptions::writeOnly) sends the write with its
// read-back and ends. A job that cannot start refuses the edit with a message;
// a line that does not open is told, and the next edit shows the sheet again.
// Boxes are shown over `parent`.
WriteCarrier MakeWriteCarrier(nltDocument& document, QWidget* parent);

// Limits every read request of the next poll to one register and logs
// "Установка параметра: максимальный размер всех запросов: 1" at level 4.
void RunRequestSizeCommand(nltConfigDoc& doc);

}  // namespace nlt
